// A user's folder as the start finds it after a change was cut short: a restore that can only
// be put back from its safety copy, and a user folder or a user's file that is a symbolic link.
#include "TestMain.h"

#include "admin/uBackup.h"
#include "platform/Messages.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TPlanDeletion.h"
#include "store/TSqlConnection.h"
#include "store/TUserBackup.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/uRecovery.h"
#include "tests/mainwin/MainwinFixture.h"
#include "tests/store/TPlanUserFixture.h"

#include <QDir>
#include <QDirIterator>

#include <csignal>

namespace {

const QString kBackup = QStringLiteral("20240101_000000");
const QString kSafety = QStringLiteral("20240101_000100");

// Kills the process at the n-th step point of one name.
const char *g_killName = nullptr;
int g_killAt = 0;
int g_reached = 0;
void KillAtNthNamedPoint(const char *name)
{
    if (g_killName && qstrcmp(name, g_killName) == 0 && ++g_reached == g_killAt)
        std::raise(SIGKILL);
}

// "name:hash" of every file of a folder (not its subfolders), the records of unfinished changes
// and the records set aside by their kind alone.
QStringList FolderState(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (name.startsWith(QLatin1String(".mojue-intent-")))
            out << name.left(name.indexOf(QLatin1String(".json")) + 5)
                    + (name.contains(TIntent::SetAsideMarker()) ? QStringLiteral(" set aside") : QString());
        else
            out << name + QLatin1Char(':') + QString::fromLatin1(TestEnv::fileHash(QDir(folder).filePath(name)));
    }
    return out;
}

QString IntegrityOf(const QString &db)
{
    TSqlConnection c;
    c.open(db);
    return c.select(QStringLiteral("pragma integrity_check"))->text(0, 0);
}

} // namespace

using Fixture::CopyTreeOver;
using Fixture::SetAside;

class TestUserFolders : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture::TPlanUserFolder> m_fixture;
    QString T;
    QString U;

    QString BakFile() const { return T + "config/bakfile.ini"; }
    QStringList Listed() const { return UserBackup::ListedFiles(BakFile()); }

    // Every listed file of the user changed, so that the backup and the live files differ in each.
    void ChangeEveryFile(const QString &mark)
    {
        for (const QString &name : Listed()) {
            if (name == QLatin1String("zi.vudeva")) {
                TSqlConnection c;
                c.open(U + name);
                c.execute("insert into shouzhi (date, note) values ('2024-02-01', ?)", {mark});
            } else {
                WriteIniString(U + name, "mark", "mark", mark);
            }
        }
    }

    // A restore of the backup, killed after `renamed` of its files were renamed into place.
    void RestoreKilledMidCommit(int renamed)
    {
        const int end = TestEnv::runInChild([&] {
            g_killName = "restore file renamed";
            g_killAt = renamed;
            g_reached = 0;
            StepPoint::setHook(KillAtNthNamedPoint);
            UserBackup::RestoreFiles(U + kBackup, U, BakFile(), "zi.vudeva", U + kSafety).Finish();
            return 0;
        });
        QCOMPARE(end, 1000 + SIGKILL);
        QCOMPARE(TIntent::Pending(U).size(), 1);
    }

    // The deletion of plan1, killed after its database step.
    void PlanDeletionKilledAfterTheDatabase()
    {
        const int end = TestEnv::runInChild([&] {
            g_killName = "plan deletion: database";
            g_killAt = 1;
            g_reached = 0;
            StepPoint::setHook(KillAtNthNamedPoint);
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            TPlanDeletion d = Fixture::TPlanUserFolder::PlanDeletion();
            const TIntent intent = TIntent::Begin(U, "plan-delete", d.ToData());
            d.ApplyToDatabase(&c);
            d.ApplyToIni(U + "my.ini");
            intent.Finish();
            return 0;
        });
        QCOMPARE(end, 1000 + SIGKILL);
        QCOMPARE(TIntent::Pending(U).size(), 1);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<Fixture::TPlanUserFolder>();
        T = m_fixture->T;
        U = m_fixture->U;
        {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            c.execute("insert into plan20240101000000 (sz_id) values (1)");
        }
        WriteIniString(U + "my.ini", "user", "NickName", "Alpha");
        Recovery::RegisterAll();
    }
    void cleanup() { m_fixture.reset(); }

    // A restore killed after three of its six files were renamed into place, then one prepared
    // file lost, so that it can only be put back from its safety copy, and that copy lacking or
    // holding damaged one file. The start puts back each file whose copy is there and reads as
    // that file must; any other file stays exactly as it is, never deleted nor replaced by an
    // empty or damaged one; the record is then set aside and the user told which files could
    // not be put back and why.
    void aRestorePutBackOnlyFromCopiesThatCheckOut_data()
    {
        QTest::addColumn<QString>("safetyFile"); // the file the safety copy lacks or holds damaged
        QTest::addColumn<QString>("how");        // "missing", "damaged", "" (the copy is whole)
        QTest::addColumn<QString>("lost");       // the prepared file lost after the kill
        QTest::addColumn<QString>("why");        // what the user is told of it ("" when all is put back)
        QTest::newRow("the copy whole") << ""
                                        << ""
                                        << "chart.ini"
                                        << "";
        QTest::newRow("the database missing from the copy") << "zi.vudeva"
                                                            << "missing"
                                                            << "chart.ini"
                                                            << "恢复前的数据备份中没有这个文件";
        QTest::newRow("my.ini missing from the copy") << "my.ini"
                                                      << "missing"
                                                      << "plan.ini"
                                                      << "恢复前的数据备份中没有这个文件";
        QTest::newRow("the database in the copy not a database") << "zi.vudeva"
                                                                 << "damaged"
                                                                 << "chart.ini"
                                                                 << "数据库";
        QTest::newRow("list.ini in the copy empty") << "list.ini"
                                                    << "damaged"
                                                    << "chart.ini"
                                                    << "空的";
        // The file whose prepared copy was lost was never replaced: it needs nothing.
        QTest::newRow("the never replaced file missing from the copy") << "chart.ini"
                                                                       << "missing"
                                                                       << "chart.ini"
                                                                       << "";
        QTest::newRow("no safety copy at all") << "*"
                                               << "missing"
                                               << "chart.ini"
                                               << "找不到恢复前的数据备份";
    }
    void aRestorePutBackOnlyFromCopiesThatCheckOut()
    {
        QFETCH(QString, safetyFile);
        QFETCH(QString, how);
        QFETCH(QString, lost);
        QFETCH(QString, why);
        QCOMPARE(Listed(), (QStringList{"zi.vudeva", "my.ini", "list.ini", "chart.ini", "plan.ini", "db.ini"}));
        QCOMPARE(UserBackup::Backup(U, BakFile(), U + kBackup), UserBackup::brOk);
        ChangeEveryFile("备份之后");
        QCOMPARE(UserBackup::Backup(U, BakFile(), U + kSafety, true), UserBackup::brOk);
        QMap<QString, QByteArray> old;
        for (const QString &name : Listed())
            old.insert(name, TestEnv::fileHash(U + name));
        RestoreKilledMidCommit(3);
        for (const QString &name : Listed())
            QCOMPARE(QFileInfo::exists(U + name + ".mojue-new"), Listed().indexOf(name) >= 3);
        QVERIFY(QFile::remove(U + lost + ".mojue-new"));
        if (safetyFile == QLatin1String("*"))
            QVERIFY(QDir(U + kSafety).removeRecursively());
        else if (how == QLatin1String("missing"))
            QVERIFY(QFile::remove(U + kSafety + "/" + safetyFile));
        else if (how == QLatin1String("damaged"))
            QVERIFY(TestEnv::writeFile(U + kSafety + "/" + safetyFile,
                                       safetyFile == QLatin1String("zi.vudeva") ? QByteArray("not a database")
                                                                                : QByteArray()));
        QMap<QString, QByteArray> atStart;
        for (const QString &name : Listed())
            atStart.insert(name, TestEnv::fileHash(U + name));

        const QStringList told = TIntent::RecoverAll(T);

        QCOMPARE(told.size(), 1);
        const QString text = told.first();
        QStringList left;
        for (const QString &name : Listed()) {
            const bool copyOk = safetyFile.isEmpty() || (safetyFile != QLatin1String("*") && safetyFile != name);
            // The file as it was before the restore when its copy is good or it never changed,
            // else exactly as the start found it.
            const QByteArray expected =
                copyOk || atStart.value(name) == old.value(name) ? old.value(name) : atStart.value(name);
            QVERIFY2(QFileInfo(U + name).isFile(), qPrintable(name + ": " + text));
            QVERIFY2(TestEnv::fileHash(U + name) == expected, qPrintable(name + ": " + text));
            if (expected != old.value(name))
                left << name;
        }
        QCOMPARE(IntegrityOf(U + "zi.vudeva"), QStringLiteral("ok"));
        QVERIFY(TIntent::Pending(U).isEmpty());
        if (why.isEmpty()) {
            QVERIFY(left.isEmpty());
            QVERIFY2(text.contains(QStringLiteral("已用恢复前的数据备份还原了用户数据文件")), qPrintable(text));
            QCOMPARE(SetAside(U).size(), 0);
        } else {
            QVERIFY(!left.isEmpty());
            QCOMPARE(SetAside(U).size(), 1);
            QVERIFY2(!text.contains(QStringLiteral("还原了用户数据文件")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("以下文件无法还原")), qPrintable(text));
            QVERIFY2(text.contains(why), qPrintable(text));
            QVERIFY2(text.contains(SetAside(U).first()), qPrintable(text));
            for (const QString &name : left)
                QVERIFY2(text.contains(QDir::toNativeSeparators(U + name)), qPrintable(text));
        }
        // The next start has nothing left to do.
        QCOMPARE(TIntent::RecoverAll(T), QStringList());
    }

    // The user folder made a symbolic link to the same folder kept elsewhere (the data moved to
    // another disk) after a change was cut short: the start finishes or undoes the change in the
    // folder the link leads to exactly as it does without the link, and tells the same.
    void aLinkedUserFolderIsRecoveredAsAPlainOne_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("restore killed mid-commit") << "restore";
        QTest::newRow("plan deletion killed after its database step") << "plan deletion";
        QTest::newRow("pending restore killed mid-commit") << "pending restore";
    }
    void aLinkedUserFolderIsRecoveredAsAPlainOne()
    {
        QFETCH(QString, change);
        if (change == QLatin1String("restore")) {
            QCOMPARE(UserBackup::Backup(U, BakFile(), U + kBackup), UserBackup::brOk);
            ChangeEveryFile("备份之后");
            QCOMPARE(UserBackup::Backup(U, BakFile(), U + kSafety, true), UserBackup::brOk);
            RestoreKilledMidCommit(3);
        } else if (change == QLatin1String("plan deletion")) {
            PlanDeletionKilledAfterTheDatabase();
        } else {
            CopyTreeOver(T + "config", T + "tempRestore/config");
            CopyTreeOver(T + "users", T + "tempRestore/users");
            for (const QString &name : QStringList{"list.ini", "chart.ini", "plan.ini"})
                WriteIniString(T + "tempRestore/users/user1/" + name, "mark", "mark", "恢复的");
            WriteIniString(T + "main.ini", "Restore", "NeedRestore", "1");
            const int end = TestEnv::runInChild([&] {
                g_killName = "restore file renamed";
                g_killAt = 2;
                g_reached = 0;
                StepPoint::setHook(KillAtNthNamedPoint);
                TfrmBackup::ApplyPendingRestore();
                return 0;
            });
            QCOMPARE(end, 1000 + SIGKILL);
            QCOMPARE(TIntent::Pending(T).size(), 1);
        }
        // The user folder (wherever it is), config/ and the program folder's own state.
        const auto state = [&](const QString &user) {
            return FolderState(user) + FolderState(T + "config")
                + QStringList{"NeedRestore=" + ReadIniString(T + "main.ini", "Restore", "NeedRestore", ""),
                              "staging=" + QString::number(QFileInfo::exists(T + "tempRestore")),
                              "records=" + QString::number(TIntent::Pending(T).size())};
        };
        QTemporaryDir saved;
        CopyTreeOver(T, saved.filePath("killed"));
        const QStringList killed = state(U);

        const QStringList toldPlain = TIntent::RecoverAll(T);
        const QStringList plain = state(U);
        QVERIFY(plain != killed);
        QVERIFY(TIntent::Pending(U).isEmpty());
        QVERIFY(TIntent::Pending(T).isEmpty());
        QCOMPARE(toldPlain.size(), 1);
        QVERIFY2(!toldPlain.first().contains(QStringLiteral("没有按记录")), qPrintable(toldPlain.first()));

        // The same killed program folder, users/user1 a link to the same folder kept elsewhere.
        CopyTreeOver(saved.filePath("killed"), T);
        QTemporaryDir elsewhere;
        const QString real = elsewhere.filePath("user1");
        CopyTreeOver(U, real);
        QVERIFY(QDir(U).removeRecursively());
        QVERIFY(QFile::link(real, QDir::cleanPath(U)));
        QCOMPARE(state(real), killed);
        const QStringList toldLinked = TIntent::RecoverAll(T);
        QCOMPARE(toldLinked, toldPlain);
        QCOMPARE(state(real), plain);
        QVERIFY(QFileInfo(QDir::cleanPath(U)).isSymLink());
        QVERIFY(TIntent::Pending(real).isEmpty());
        QCOMPARE(SetAside(real).size() + SetAside(T).size(), 0);
    }

    // A staged whole-program restore reaches a user folder that is a link as the sign-in does:
    // applied at the sign-in, it replaces the user's files in the folder the link leads to and
    // leaves the link in place.
    void aStagedRestoreReachesALinkedUserFolder()
    {
        CopyTreeOver(T + "config", T + "tempRestore/config");
        CopyTreeOver(T + "users", T + "tempRestore/users");
        WriteIniString(T + "tempRestore/users/user1/list.ini", "mark", "mark", "恢复的");
        WriteIniString(T + "main.ini", "Restore", "NeedRestore", "1");
        QTemporaryDir elsewhere;
        const QString real = elsewhere.filePath("user1");
        CopyTreeOver(U, real);
        QVERIFY(QDir(U).removeRecursively());
        QVERIFY(QFile::link(real, QDir::cleanPath(U)));
        Msg::clearShown();
        TfrmBackup::ApplyPendingRestore();
        QCOMPARE(Msg::shownTexts(), QStringList{"restore ok"});
        QCOMPARE(ReadIniString(real + "/list.ini", "mark", "mark", ""), QStringLiteral("恢复的"));
        QVERIFY(QFileInfo(QDir::cleanPath(U)).isSymLink());
        QVERIFY(!QFileInfo::exists(T + "tempRestore"));
        QVERIFY(TIntent::Pending(T).isEmpty());
    }

    // A user's own file made a link after a change was cut short: the start acts through it no
    // more than the sign-in does; the folder's record waits, nothing changes, and the user is
    // told which file is a link. Once it is a file again, the next start finishes the change.
    void aLinkedUserFileKeepsTheRecordWaiting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("the database") << "zi.vudeva";
        QTest::newRow("my.ini") << "my.ini";
    }
    void aLinkedUserFileKeepsTheRecordWaiting()
    {
        QFETCH(QString, file);
        PlanDeletionKilledAfterTheDatabase();
        QTemporaryDir saved;
        CopyTreeOver(U, saved.filePath("killed"));
        const QStringList toldPlain = TIntent::RecoverAll(T);
        const QStringList plain = FolderState(U);
        CopyTreeOver(saved.filePath("killed"), U);

        QTemporaryDir elsewhere;
        const QString real = elsewhere.filePath(file);
        QVERIFY(QFile::rename(U + file, real));
        QVERIFY(QFile::link(real, U + file));
        const QStringList before = FolderState(U);
        const QByteArray realBefore = TestEnv::fileHash(real);
        const QStringList told = TIntent::RecoverAll(T);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("符号链接")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(file), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(QDir::cleanPath(U))), qPrintable(told.first()));
        QCOMPARE(FolderState(U), before);
        QCOMPARE(TestEnv::fileHash(real), realBefore);
        QCOMPARE(TIntent::Pending(U).size(), 1);
        QCOMPARE(SetAside(U).size(), 0);

        // The file put back in place: the change is finished as without the link.
        QVERIFY(QFile::remove(U + file));
        QVERIFY(QFile::rename(real, U + file));
        QCOMPARE(TIntent::RecoverAll(T), toldPlain);
        QCOMPARE(FolderState(U), plain);
    }
};

MOJUE_TEST_MAIN(TestUserFolders)
#include "tst_userfolders.moc"
