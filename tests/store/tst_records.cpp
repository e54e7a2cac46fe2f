// Records of unfinished changes as the next start reads them back. What is read back may be
// damaged, stale or crafted: a record that cannot be trusted changes nothing, is kept beside
// its folder for inspection, and the user is told which kind of change may be unfinished.
#include "TestMain.h"

#include "admin/uBackup.h"
#include "platform/GbkCodec.h"
#include "platform/Messages.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TCsvImport.h"
#include "store/TIntent.h"
#include "store/TPlanDeletion.h"
#include "store/TSqlConnection.h"
#include "store/TTransRename.h"
#include "store/TUserBackup.h"
#include "store/Tools.h"
#include "store/uRecovery.h"
#include "tests/mainwin/MainwinFixture.h"
#include "tests/setup/TSetupFixture.h"
#include "tests/store/TPlanUserFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

using Fixture::CopyTreeOver;
using Fixture::ReadBytes;
using Fixture::SetAside;
using Fixture::WriteBytes;

namespace {

// "relative path:hash" of every file under root but the records of unfinished changes.
QStringList TreeState(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1String(".mojue-intent-")))
            continue;
        out << path.mid(root.size()) + QLatin1Char(':') + QString::fromLatin1(TestEnv::fileHash(path));
    }
    out.sort();
    return out;
}

// What the user is told a kind of change is called.
QString Title(const QString &kind)
{
    static const QMap<QString, QString> titles{
        {"restore", "数据恢复"},          {"backup", "数据备份"},          {"pendingrestore", "恢复暂存的备份"},
        {"trans-rename", "转账项目改名"}, {"plan-delete", "收支方案删除"}, {"import", "数据导入"},
        {"user-register", "新建用户"}};
    return titles.value(kind);
}

// A record of each kind as its change writes it.
QVariantMap WholeData(const QString &kind)
{
    const QString sha(64, QLatin1Char('a'));
    if (kind == "restore")
        return {{"phase", "commit"},
                {"safety", "20240305_070909"},
                {"files", QVariantList{QVariantMap{{"path", "list.ini"}, {"db", false}, {"sha", sha}, {"old", ""}}}}};
    if (kind == "backup")
        return {{"temp", ".mojue-backup-20240305_070809"}, {"target", "20240305_070809"}};
    if (kind == "pendingrestore")
        return {
            {"phase", "commit"},
            {"files",
             QVariantList{QVariantMap{{"path", "users/user1/list.ini"}, {"db", false}, {"sha", sha}, {"old", ""}}}}};
    if (kind == "trans-rename")
        return {{"old", "工行卡"},      {"new", "建行卡"},  {"renameTransfers", true},
                {"writeOpening", true}, {"opening", 100.0}, {"list", QStringList{"建行卡", "现金"}},
                {"myIniSha", ""},       {"listIniSha", ""}, {"lastTransId", "1"}};
    if (kind == "plan-delete")
        return {
            {"section", "plan1"}, {"planName", "装修"}, {"table", "plan20240101000000"}, {"drop", true}, {"copies", 1}};
    if (kind == "user-register")
        return {{"number", 2}};
    return {{"lastId", "0"}, {"lastIdAfter", "1"}, {"listSha", ""}, {"file", "/tmp/旧账.csv"}};
}

// The key whose absence leaves a handler without what it works on.
QString EssentialKey(const QString &kind)
{
    static const QMap<QString, QString> keys{
        {"restore", "safety"},       {"backup", "target"}, {"pendingrestore", "phase"}, {"trans-rename", "new"},
        {"plan-delete", "planName"}, {"import", "lastId"}, {"user-register", "number"}};
    return keys.value(kind);
}

QByteArray RecordBytes(const QString &kind, const QVariantMap &data)
{
    QJsonObject json;
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

// The rows of the ledger, the transfers and the tables of a database, as text.
QStringList DatabaseState(const QString &db)
{
    TSqlConnection c;
    c.open(db);
    QStringList out;
    for (const char *sql : {"select name from sqlite_master where type = 'table' order by name",
                            "select id, date, kind, subkind, money, applyto, note, source from shouzhi order by id",
                            "select id, fromkind, tokind, money from trans order by id"})
        out << TestEnv::rowLines(*c.select(QString::fromLatin1(sql)));
    return out;
}

// The kill hook: the process kills itself at the first step point of this name.
const char *g_killName = nullptr;
void KillAtNamedPoint(const char *name)
{
    if (g_killName && qstrcmp(name, g_killName) == 0)
        std::raise(SIGKILL);
}

const char *const kKinds[] = {"restore",     "backup", "pendingrestore", "trans-rename",
                              "plan-delete", "import", "user-register"};

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture::TPlanUserFolder> m_fixture;
    QString T;
    QString U;

    QString FolderOf(const QString &kind) const { return kind == "pendingrestore" || kind == "user-register" ? T : U; }

    // What a change of the kind starts from, made in the fixture's folders; *csv: the file an
    // import reads.
    void PrepareChange(const QString &kind, QString *csv)
    {
        const QString bakFile = T + "config/bakfile.ini";
        if (kind == "restore") {
            QCOMPARE(UserBackup::Backup(U, bakFile, U + "20240101_000000"), UserBackup::brOk);
            WriteIniString(U + "list.ini", "trans_fromkind", "s3", "备份之后");
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            c.execute("insert into shouzhi (date, note) values ('2024-02-01', '备份之后')");
            c.close();
            QCOMPARE(UserBackup::Backup(U, bakFile, U + "20240101_000100", true), UserBackup::brOk);
        } else if (kind == "pendingrestore") {
            CopyTreeOver(T + "config", T + "tempRestore/config");
            CopyTreeOver(T + "users", T + "tempRestore/users");
            WriteIniString(T + "tempRestore/users/user1/list.ini", "trans_fromkind", "s3", "恢复的");
            WriteIniString(T + "main.ini", "Restore", "NeedRestore", "1");
        } else if (kind == "import") {
            QStringList lines{"日期;类别;大类;小类;金额;支付方式;分配到;说明"};
            for (int i = 0; i < 20; ++i)
                lines
                    << QStringLiteral("2009-12-%1;支出;饮食;小类%2;%3;现金;人%2;无").arg(10 + i).arg(i % 5).arg(i + 1);
            *csv = T + "import.csv";
            WriteBytes(*csv, GbkCodec::encode(lines.join("\r\n") + "\r\n"));
        } else if (kind == "plan-delete-source") {
            // The plan's table gone: only their source ties the copies to it.
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            c.execute("drop table plan20240101000000");
        }
    }

    // The change of the kind run in a child process killed at the first step point of that name;
    // its record is left.
    void KillChangeAt(const QString &kind, const QString &csv, const QString &killedAt)
    {
        const QByteArray killName = killedAt.toLatin1();
        const int killed = TestEnv::runInChild([&] {
            g_killName = killName.constData();
            StepPoint::setHook(KillAtNamedPoint);
            RunChange(kind, csv);
            return 0;
        });
        QCOMPARE(killed, 1000 + SIGKILL);
        QCOMPARE(TIntent::Pending(FolderOf(kind.startsWith("plan-delete") ? "plan-delete" : kind)).size(), 1);
    }

    // The whole change of the kind, as the program makes it.
    void RunChange(const QString &kind, const QString &csv)
    {
        const QString bakFile = T + "config/bakfile.ini";
        if (kind == "restore") {
            UserBackup::RestoreFiles(U + "20240101_000000", U, bakFile, "zi.vudeva", U + "20240101_000100").Finish();
        } else if (kind == "backup") {
            UserBackup::Backup(U, bakFile, U + "20240101_000200");
        } else if (kind == "pendingrestore") {
            TfrmBackup::ApplyPendingRestore();
        } else if (kind == "trans-rename") {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            TTransRename r;
            r.OldName = "工行卡";
            r.NewName = "建行卡";
            r.RenameTransfers = true;
            r.List = {"建行卡", "现金"};
            r.PlanOpening(U + "my.ini");
            const TIntent intent = r.Begin(U, &c);
            r.ApplyToDatabase(&c);
            r.ApplyToFiles(U + "my.ini", U + "list.ini");
            intent.Finish();
        } else if (kind == "plan-delete" || kind == "plan-delete-source") {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            TPlanDeletion d = Fixture::TPlanUserFolder::PlanDeletion();
            if (kind == "plan-delete-source") {
                d.Table.clear();
                d.Drop = false;
                d.BySource = true;
            }
            const TIntent intent = d.Begin(U, &c, U + "my.ini");
            d.ApplyToDatabase(&c);
            d.ApplyToIni(U + "my.ini");
            intent.Finish();
        } else {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            CsvImport::TCsvImportRun run(csv, &c, U, true);
            while (run.Step(0)) {
            }
            run.Finish();
        }
    }

    // The database's rows and the user folder's files, with the restore's marks.
    QStringList UserState() const
    {
        QStringList out = DatabaseState(U + "zi.vudeva");
        for (const QString &name :
             QDir(U).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (name == "zi.vudeva" || name.startsWith(".mojue-intent-") || QFileInfo(U + name).isDir())
                out << name;
            else
                out << name + ":" + QString::fromLatin1(TestEnv::fileHash(U + name));
        }
        out << "NeedRestore=" + ReadIniString(T + "main.ini", "Restore", "NeedRestore", "")
            << "staging=" + QString::number(QFileInfo::exists(T + "tempRestore"));
        return out;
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
            c.execute("create table trans (id integer primary key autoincrement, fromkind varchar(40), tokind "
                      "varchar(40), money float)");
            c.execute("insert into trans (fromkind, tokind, money) values ('工行卡', '现金', 10)");
        }
        WriteIniInteger(U + "list.ini", "trans_fromkind", "count", 2);
        WriteIniString(U + "list.ini", "trans_fromkind", "s1", "工行卡");
        WriteIniString(U + "list.ini", "trans_fromkind", "s2", "现金");
        WriteIniString(U + "my.ini", "trans_firstmoney", "工行卡", "100");
        Recovery::RegisterAll();
        Msg::clearShown();
    }
    void cleanup() { m_fixture.reset(); }

    // A record of every kind, damaged in each way, is never acted on: every file stays byte for
    // byte, the record is kept under a name no start looks for, and the user is told which
    // change may be unfinished and where the record is.
    void aRecordThatCannotBeTrustedChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("damage");
        for (const char *kind : kKinds) {
            for (const char *damage : {"0-byte", "cut off", "{}", "kind only", "no keys", "essential key missing",
                                       "a key of another type", "another kind's record", "a link"})
                QTest::addRow("%s, %s", kind, damage) << QString::fromLatin1(kind) << QString::fromLatin1(damage);
        }
    }
    void aRecordThatCannotBeTrustedChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, damage);
        const QString folder = FolderOf(kind);
        const QString record = TIntent::RecordPath(folder, kind);
        const QVariantMap whole = WholeData(kind);
        QByteArray bytes;
        if (damage == "cut off") {
            const QByteArray all = RecordBytes(kind, whole);
            bytes = all.left(all.size() / 2);
        } else if (damage == "{}") {
            bytes = "{}";
        } else if (damage == "kind only") {
            bytes = "{\"kind\": \"" + kind.toUtf8() + "\"}";
        } else if (damage == "no keys") {
            bytes = RecordBytes(kind, {});
        } else if (damage == "essential key missing") {
            QVariantMap data = whole;
            data.remove(EssentialKey(kind));
            bytes = RecordBytes(kind, data);
        } else if (damage == "a key of another type") {
            QVariantMap data = whole;
            data.insert(EssentialKey(kind), QVariantList{1, 2});
            bytes = RecordBytes(kind, data);
        } else if (damage == "another kind's record") {
            bytes = RecordBytes(kind == "backup" ? "restore" : "backup", whole);
        }
        if (damage == "a link") {
            // A whole record, but reached through a link in the record's place.
            const QString elsewhere = T + "elsewhere.json";
            WriteBytes(elsewhere, RecordBytes(kind, whole));
            QVERIFY(QFile::link(elsewhere, record));
        } else {
            WriteBytes(record, bytes);
        }
        const QStringList before = TreeState(T);

        const QStringList told = TIntent::RecoverAll(T); // the next start

        QCOMPARE(TreeState(T), before);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("上次的%1可能没有完成").arg(Title(kind))),
                 qPrintable(told.first()));
        QVERIFY(TIntent::Pending(folder).isEmpty());
        const QStringList aside = SetAside(folder);
        QCOMPARE(aside.size(), 1);
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(folder + aside.first())), qPrintable(told.first()));
        if (damage != "a link")
            QCOMPARE(ReadBytes(folder + aside.first()), bytes); // kept as it was found
        // The next start has nothing more to tell.
        QCOMPARE(TIntent::RecoverAll(T), QStringList());
        QCOMPARE(SetAside(folder), aside);
    }

    // A record reaches only its own files: every path it names is relative, without "..", leads
    // through no link, and is one its kind may touch; the safety copy a restore reads is a dated
    // folder of the same user. A crafted record is refused whole before anything changes.
    void aCraftedRecordReachesOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("path"); // <outside> for the outside folder's name
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("safety");
        QTest::addColumn<QString>("reason");
        const QString listed = "这类操作不会改动的文件";
        QTest::newRow("pending restore, a link on the way, commit") << "pendingrestore"
                                                                    << "commit"
                                                                    << "users/user1/lnk/victim.txt" << true << ""
                                                                    << "经过符号链接";
        QTest::newRow("pending restore, a link on the way, prepare") << "pendingrestore"
                                                                     << "prepare"
                                                                     << "users/user1/lnk/victim.txt" << false << ""
                                                                     << "经过符号链接";
        QTest::newRow("pending restore, ..") << "pendingrestore"
                                             << "commit"
                                             << "../<outside>/victim.txt" << true << ""
                                             << "不能使用的路径";
        QTest::newRow("pending restore, .. inside") << "pendingrestore"
                                                    << "commit"
                                                    << "users/../main.ini" << true << ""
                                                    << "不能使用的路径";
        QTest::newRow("pending restore, a file it may not touch") << "pendingrestore"
                                                                  << "commit"
                                                                  << "main.ini" << true << "" << listed;
        QTest::newRow("pending restore, a working file of the program")
            << "pendingrestore"
            << "commit"
            << "users/user1/.mojue-intent-import.json" << true << "" << listed;
        QTest::newRow("restore, a link on the way") << "restore"
                                                    << "commit"
                                                    << "lnk/victim.txt" << true << "20240305_070909" << listed;
        QTest::newRow("restore, ..") << "restore"
                                     << "commit"
                                     << "../user2/list.ini" << true << "20240305_070909"
                                     << "不能使用的路径";
        QTest::newRow("restore, a file bakfile.ini does not list")
            << "restore"
            << "commit"
            << "secret.txt" << true << "20240305_070909" << listed;
        QTest::newRow("restore, a safety copy outside the user folder") << "restore"
                                                                        << "commit"
                                                                        << "list.ini" << false << "../../ab_/x/yyy"
                                                                        << "不是这个用户的备份文件夹";
        QTest::newRow("restore, a safety copy named by the name rule only") << "restore"
                                                                            << "commit"
                                                                            << "list.ini" << false << "abcdefgh_ijklmn"
                                                                            << "不是这个用户的备份文件夹";
    }
    void aCraftedRecordReachesOnlyItsOwnFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, phase);
        QFETCH(QString, path);
        QFETCH(bool, remove);
        QFETCH(QString, safety);
        QFETCH(QString, reason);
        QTemporaryDir outside;
        const QString O = outside.path() + "/";
        WriteBytes(O + "victim.txt", "the user's file elsewhere");
        WriteBytes(O + "victim.txt.mojue-new", "prepared elsewhere");
        QVERIFY(QFile::link(outside.path(), U + "lnk"));
        WriteBytes(T + "main.ini", "[Restore]\r\nNeedRestore=0\r\n");
        WriteBytes(T + "users/user2/list.ini", "[trans_fromkind]\r\ncount=0\r\n");
        WriteBytes(U + "secret.txt", "not listed");
        WriteBytes(U + ".mojue-intent-import.json.keep", "");
        WriteBytes(T + "ab_/x/yyy/list.ini", "[planted]\r\nx=1\r\n");
        WriteBytes(U + "abcdefgh_ijklmn/list.ini", "[planted]\r\nx=1\r\n");
        path.replace("<outside>", QFileInfo(outside.path()).fileName());
        QVariantMap file{{"path", path}};
        if (remove)
            file.insert("remove", true);
        else if (phase == "commit")
            file.insert("sha", QString(64, QLatin1Char('0')));
        if (phase == "commit")
            file.insert("old", QString());
        QVariantMap data{{"phase", phase}, {"files", QVariantList{file}}};
        if (kind == "restore")
            data.insert("safety", safety);
        const QString folder = FolderOf(kind);
        WriteBytes(TIntent::RecordPath(folder, kind), RecordBytes(kind, data));
        const QStringList before = TreeState(T);
        const QStringList outsideBefore = TreeState(O);

        const QStringList told = TIntent::RecoverAll(T); // the next start

        QCOMPARE(TreeState(O), outsideBefore);
        QCOMPARE(TreeState(T), before);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("上次的%1可能没有完成").arg(Title(kind))),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(reason), qPrintable(told.first()));
        QVERIFY(TIntent::Pending(folder).isEmpty());
        QCOMPARE(SetAside(folder).size(), 1);
    }

    // A replacement whose record stayed while the program went on (a step failed): a file
    // changed since by later work is neither the new one nor as the record found it, and the
    // record is not replayed over it (no file put back from the safety copy, no restore marked
    // pending again). The user is told.
    void aStaleReplacementIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("restore") << "restore";
        QTest::newRow("pending restore") << "pendingrestore";
    }
    void aStaleReplacementIsSetAside()
    {
        QFETCH(QString, kind);
        const QString relative = kind == "restore" ? "list.ini" : "users/user1/list.ini";
        const QByteArray found = ReadBytes(U + "list.ini");
        // Where the old code would take the file back from: the safety copy, the staging.
        WriteBytes(U + "20240305_070909/list.ini", found);
        WriteBytes(T + "tempRestore/users/user1/list.ini", "[trans_fromkind]\r\ncount=0\r\n");
        WriteBytes(T + "tempRestore/config/users.ini", ReadBytes(T + "config/users.ini"));
        WriteBytes(T + "main.ini", "[Restore]\r\nNeedRestore=0\r\n");
        // The replacement went through; then the user went on and changed the file.
        const QByteArray replaced = "[trans_fromkind]\r\ncount=1\r\ns1=恢复的\r\n";
        WriteBytes(U + "list.ini", replaced);
        QVariantMap data{{"phase", "commit"},
                         {"files",
                          QVariantList{QVariantMap{
                              {"path", relative},
                              {"db", false},
                              {"sha", QString::fromLatin1(TestEnv::fileHash(U + "list.ini"))},
                              {"old", QString::fromLatin1(TestEnv::fileHash(U + "20240305_070909/list.ini"))}}}}};
        if (kind == "restore")
            data.insert("safety", "20240305_070909");
        TIntent::Begin(FolderOf(kind), kind, data);
        WriteIniString(U + "list.ini", "trans_fromkind", "s2", "后来的");
        const QStringList before = TreeState(T);

        const QStringList told = TIntent::RecoverAll(T); // the next start

        QCOMPARE(TreeState(T), before);
        QCOMPARE(ReadIniString(U + "list.ini", "trans_fromkind", "s2", ""), QStringLiteral("后来的"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("上次的%1可能没有完成").arg(Title(kind))),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("在那之后又被修改过")), qPrintable(told.first()));
        QVERIFY(TIntent::Pending(FolderOf(kind)).isEmpty());
        QCOMPARE(SetAside(FolderOf(kind)).size(), 1);
    }

    // A plan deletion whose record stayed while the program went on: its table is gone (the
    // database part was done) and a plan of the same name was made since. The record never
    // deletes that plan's ledger copies nor its section.
    void aStalePlanDeletionLeavesAPlanMadeSince_data()
    {
        QTest::addColumn<QString>("section"); // of the plan made since
        QTest::addColumn<bool>("setAside");
        QTest::newRow("in the deleted plan's section") << "plan1" << true;
        QTest::newRow("in another section") << "plan2" << false;
    }
    void aStalePlanDeletionLeavesAPlanMadeSince()
    {
        QFETCH(QString, section);
        QFETCH(bool, setAside);
        {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            c.execute("drop table plan20240101000000"); // with its copies, in the deletion's transaction
            c.execute("delete from shouzhi where source = '装修'");
            c.execute("create table plan20250101000000 (id integer primary key autoincrement, sz_id integer)");
            c.execute(
                "insert into shouzhi (date, subkind, note, source) values ('2025-01-01', '建材', '新方案', '装修')");
        }
        EraseIniSection(U + "my.ini", "plan1");
        WriteIniString(U + "my.ini", section, "PlanName", "装修");
        WriteIniString(U + "my.ini", section, "TableName", "plan20250101000000");
        TIntent::Begin(U, "plan-delete",
                       {{"section", "plan1"},
                        {"planName", "装修"},
                        {"table", "plan20240101000000"},
                        {"drop", true},
                        {"copies", 1}});
        const QStringList before = TreeState(T);

        const QStringList told = TIntent::RecoverAll(T); // the next start

        QCOMPARE(TreeState(T), before);
        {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            QCOMPARE(c.select("select count(*) from shouzhi where source = '装修'")->text(0, 0), QStringLiteral("1"));
        }
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().startsWith(QStringLiteral("上次的收支方案删除可能没有完成")), setAside);
        QVERIFY(TIntent::Pending(U).isEmpty());
        QCOMPARE(SetAside(U).size(), setAside ? 1 : 0);
    }

    // A rename of a transfer account whose list.ini could not be written (twice, at once): the
    // record stays while the user goes on. At the next start the record never writes over what
    // the user changed since, never renames a transfer entered after the rename, and is not
    // finished over such a transfer entered under the old name (the list would lose that name).
    void aRenameWhoseFileStepFailedIsNotReplayedOverLaterWork_data()
    {
        QTest::addColumn<bool>("listChangedSince");
        QTest::newRow("list.ini changed since") << true;
        QTest::newRow("list.ini as it was") << false;
    }
    void aRenameWhoseFileStepFailedIsNotReplayedOverLaterWork()
    {
        QFETCH(bool, listChangedSince);
        m_fixture.reset(); // the fixture has a program folder of its own
        TSetupFixture f;
        const QString listIni = CurrentUser->ListIni;
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        WriteIniFloat(CurrentUser->MyIni, section, QStringLiteral("现金"), 5);
        f.AddTransfer(QStringLiteral("2026-03-01"), QStringLiteral("现金"), QStringLiteral("信用卡"), 10);
        const QByteArray listBefore = ReadBytes(listIni);
        // list.ini cannot be written: a link stands in its place.
        const QString elsewhere = CurrentUser->UserDir + "elsewhere.ini";
        QVERIFY(QFile::rename(listIni, elsewhere));
        QVERIFY(QFile::link(elsewhere, listIni));
        f.Choose(TfrmSetup::TransList);
        Msg::clearShown();
        Msg::queueAnswer(Msg::Yes);
        f.EditRow(0, QStringLiteral("银行存款"));
        QVERIFY2(Msg::shownTexts().join("|").contains(QStringLiteral("Unable to write to ") + listIni),
                 qPrintable(Msg::shownTexts().join("|")));
        QCOMPARE(TIntent::Pending(CurrentUser->UserDir).size(), 1);
        // The user goes on: list.ini is a file again, and a transfer from 现金 is entered.
        QVERIFY(QFile::remove(listIni));
        QVERIFY(QFile::rename(elsewhere, listIni));
        if (listChangedSince)
            TSetupFixture::SetList(TfrmSetup::TransList,
                                   {QStringLiteral("现金"), QStringLiteral("信用卡"), QStringLiteral("新账户")});
        else
            QCOMPARE(ReadBytes(listIni), listBefore);
        const QByteArray listNow = ReadBytes(listIni);
        f.AddTransfer(QStringLiteral("2026-03-05"), QStringLiteral("现金"), QStringLiteral("新账户"), 7);

        Recovery::RegisterAll();
        const QStringList told = TIntent::RecoverAll(GetAppDir()); // the next start

        QCOMPARE(told.size(), 1);
        // The transfer entered before the rename follows it; the one entered after keeps its name.
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind, tokind")),
                 (QStringList{"银行存款|信用卡", "现金|新账户"}));
        // Either way the record is not replayed over the later work: a list changed since, or a
        // transfer entered since under the old name, which the list still showed.
        QVERIFY2(told.first().startsWith(QStringLiteral("上次的转账项目改名可能没有完成")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(listChangedSince ? QStringLiteral("list.ini 在那之后又被修改过")
                                                        : QStringLiteral("使用原名称“现金”的转账记录")),
                 qPrintable(told.first()));
        QCOMPARE(ReadBytes(listIni), listNow);
        QVERIFY(TIntent::Pending(CurrentUser->UserDir).isEmpty());
    }

    // A change of each kind is killed where it leaves a record with work left; then the start
    // that recovers it is killed at every step of the recovery, and the start after that brings
    // everything to the same whole end: the files as the finished change leaves them (as before
    // it for a backup, which is undone), no record left, none set aside, no working file left.
    void aKillDuringTheRecoveryOfEveryKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("killedAt"); // the step point of the change that is not passed
        QTest::newRow("restore") << "restore"
                                 << "restore file renamed";
        QTest::newRow("backup") << "backup"
                                << "backup file copied";
        QTest::newRow("pending restore") << "pendingrestore"
                                         << "restore file renamed";
        QTest::newRow("transfer rename") << "trans-rename"
                                         << "transfer rename: database";
        QTest::newRow("plan deletion") << "plan-delete"
                                       << "plan deletion: database";
        QTest::newRow("import") << "import"
                                << "import committed";
    }
    void aKillDuringTheRecoveryOfEveryKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, killedAt);
        QString csv;
        PrepareChange(kind, &csv);
        auto change = [&] { RunChange(kind, csv); };
        auto state = [&] { return UserState(); };
        QTemporaryDir saved;
        const QString S = saved.path() + "/";
        CopyTreeOver(T, S + "before");
        const QStringList before = state();
        // The whole change, for the state it leaves.
        QCOMPARE(TestEnv::runInChild([&] {
                     change();
                     return 0;
                 }),
                 0);
        const QStringList after = state();
        QVERIFY(after != before);
        // The change killed where it leaves its record.
        CopyTreeOver(S + "before", T);
        const QByteArray killName = killedAt.toLatin1();
        const int killed = TestEnv::runInChild([&] {
            g_killName = killName.constData();
            StepPoint::setHook(KillAtNamedPoint);
            change();
            return 0;
        });
        QCOMPARE(killed, 1000 + SIGKILL);
        QCOMPARE(TIntent::Pending(FolderOf(kind)).size(), 1);
        CopyTreeOver(T, S + "record");
        const QStringList whole = kind == "backup" ? before : after;

        int recoveriesKilled = 0;
        for (int point = 1;; ++point) {
            QVERIFY(point < 200);
            CopyTreeOver(S + "record", T);
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(point);
                TIntent::RecoverAll(T); // the start that recovers, killed
                return 0;
            });
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const QStringList told = TIntent::RecoverAll(T); // the start after it
            const QString at = QStringLiteral("recovery killed at point %1: %2").arg(point).arg(told.join(" | "));
            QVERIFY2(state() == whole, qPrintable(at + "\n" + state().join(", ") + "\n" + whole.join(", ")));
            QVERIFY2(TIntent::Pending(FolderOf(kind)).isEmpty(), qPrintable(at));
            QVERIFY2(SetAside(FolderOf(kind)).isEmpty(), qPrintable(at));
            for (const QString &folder : QStringList{U, T, T + "config"})
                QVERIFY2(QDir(folder).entryList({"*.mojue-*", ".mojue-*"}, QDir::AllEntries | QDir::Hidden).isEmpty(),
                         qPrintable(at + " " + folder));
            if (end == 0)
                break;
            ++recoveriesKilled;
        }
        qInfo("%d kills during the recovery", recoveriesKilled);
        QVERIFY(recoveriesKilled >= 2);
    }

    // A change of each kind is killed at one of its steps, leaving its record. The start tells a
    // change it finished now from one that had nothing left to do (every step was done before
    // the kill, or nothing had begun) and says which: "nothing left" is never told as "completed",
    // and then no file changes.
    void aRecordSaysWhetherItsChangeWasFinishedNowOrHadNothingLeft_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("killedAt");   // "" for a registration: its record is written here
        QTest::addColumn<bool>("lastStepsDone"); // a pending restore: its flags reset, staging gone
        QTest::addColumn<bool>("nothingLeft");
        QTest::addColumn<QString>("told"); // a part of what the user is told
        QTest::newRow("restore, a file left to rename")
            << "restore"
            << "restore file renamed" << false << false << "现已完成：用户数据文件已全部恢复";
        QTest::newRow("restore, every file renamed")
            << "restore"
            << "restore companions removed" << false << true << "恢复在中断之前已经完成";
        QTest::newRow("backup, the copy unfinished")
            << "backup"
            << "backup file copied" << false << false << "没有完成的备份已经删除";
        QTest::newRow("backup, the copy in place") << "backup"
                                                   << "backup folder renamed" << false << true << "被中断之前已经完成";
        QTest::newRow("backup, nothing begun") << "backup"
                                               << "intent written" << false << true << "没有留下需要清理的文件";
        QTest::newRow("pending restore, a file left to rename")
            << "pendingrestore"
            << "restore file renamed" << false << false << "现已完成恢复";
        QTest::newRow("pending restore, its flags left to reset")
            << "pendingrestore"
            << "restore companions removed" << false << false << "现已完成恢复";
        QTest::newRow("pending restore, every step done")
            << "pendingrestore"
            << "restore companions removed" << true << true << "恢复在中断之前已经完成";
        QTest::newRow("transfer rename, the files left")
            << "trans-rename"
            << "transfer rename: database" << false << false << "改名已在本次启动时完成";
        QTest::newRow("transfer rename, every step done")
            << "trans-rename"
            << "transfer rename: list.ini" << false << true << "改名在中断之前已经全部完成";
        QTest::newRow("plan deletion, my.ini left")
            << "plan-delete"
            << "plan deletion: database" << false << false << "删除已在本次启动时完成";
        QTest::newRow("plan deletion, the plan gone already")
            << "plan-delete"
            << "plan deletion: my.ini" << false << true << "删除在中断之前已经完成";
        QTest::newRow("import, the list items left")
            << "import"
            << "import committed" << false << false << "列表项目已在本次启动时补全";
        QTest::newRow("import, every step done") << "import"
                                                 << "import items merged" << false << true << "导入在中断之前已经完成";
        QTest::newRow("import, nothing committed") << "import"
                                                   << "intent written" << false << true << "没有导入任何数据";
        QTest::newRow("registration, users.ini left") << "user-register"
                                                      << "" << false << false << "登记已在本次启动时完成";
        QTest::newRow("registration, the user listed already")
            << "user-register"
            << "users.ini saved" << false << true << "在中断之前已经登记完毕";
    }
    void aRecordSaysWhetherItsChangeWasFinishedNowOrHadNothingLeft()
    {
        QFETCH(QString, kind);
        QFETCH(QString, killedAt);
        QFETCH(bool, lastStepsDone);
        QFETCH(bool, nothingLeft);
        QFETCH(QString, told);
        QString csv;
        PrepareChange(kind, &csv);
        if (kind == "user-register") {
            // The second user's folder in place; listed in users.ini too when that save was done.
            CopyTreeOver(U, T + "users/user2");
            WriteIniString(T + "users/user2/my.ini", "user", "UserID", "2");
            WriteIniString(T + "users/user2/my.ini", "user", "NickName", "Beta");
            WriteIniString(T + "users/user2/my.ini", "user", "PwdMD5", QString(32, QLatin1Char('b')));
            if (!killedAt.isEmpty()) {
                WriteIniString(T + "config/users.ini", "user2", "NickName", "Beta");
                WriteIniString(T + "config/users.ini", "user2", "PwdMD5", QString(32, QLatin1Char('b')));
                WriteIniString(T + "config/users.ini", "user", "UserCount", "2");
            }
            TIntent::Begin(T, "user-register", {{"number", 2}});
        } else {
            KillChangeAt(kind, csv, killedAt);
        }
        if (lastStepsDone) {
            Recovery::ResetRestoreFlags(T + "main.ini");
            RemoveTree(T + "tempRestore");
        }
        QCOMPARE(TIntent::Pending(FolderOf(kind)).size(), 1);
        // The files (a database by its rows: a start rolls back what a kill left in its journal).
        const auto state = [&] {
            QStringList out = DatabaseState(U + "zi.vudeva");
            for (const QString &file : TreeState(T))
                if (!file.contains("zi.vudeva"))
                    out << file;
            QDirIterator it(T, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                out << it.next().mid(T.size()) + "/";
            return out;
        };
        const QStringList before = state();

        const QStringList all = TIntent::RecoverAll(T); // the next start

        QCOMPARE(all.size(), 1);
        const QString text = all.first();
        QVERIFY2(text.contains(told), qPrintable(text));
        if (nothingLeft) {
            for (const char *completed : {"本次启动时完成", "现已完成", "补全", "已经删除"})
                QVERIFY2(!text.contains(QString::fromUtf8(completed)), qPrintable(text));
            QCOMPARE(state(), before);
        } else {
            QVERIFY(state() != before);
        }
        QVERIFY(TIntent::Pending(FolderOf(kind)).isEmpty());
        QVERIFY(SetAside(FolderOf(kind)).isEmpty());
    }

    // A change killed half-way whose completion then failed at a start (the disk full, the
    // database unreadable): its record stays, and the program goes on. Work done since on what
    // the record covers (records added to the plan, its settings edited, transfers under the old
    // account name, ledger rows under the import's ids) is never undone or relabelled at the
    // next start: the record is set aside and the user told, every file as the later work left
    // it. Without such work the start finishes the change.
    void aChangeTheStartCouldNotFinishIsNeverReplayedOverLaterWork_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("killedAt");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QString>("told"); // a part of what the next start tells
        QTest::newRow("plan deletion, records added to the plan") << "plan-delete"
                                                                  << "plan deletion: database"
                                                                  << "plan records"
                                                                  << "方案表中的记录";
        QTest::newRow("plan deletion, the plan's settings edited") << "plan-delete"
                                                                   << "plan deletion: database"
                                                                   << "plan settings"
                                                                   << "方案设置";
        QTest::newRow("plan deletion, nothing since") << "plan-delete"
                                                      << "plan deletion: database"
                                                      << ""
                                                      << "删除已在本次启动时完成";
        QTest::newRow("plan deletion by source, a row of the plan's name added") << "plan-delete-source"
                                                                                 << "plan deletion: database"
                                                                                 << "source row"
                                                                                 << "来源为该方案的收支记录";
        QTest::newRow("transfer rename, a transfer under the old name") << "trans-rename"
                                                                        << "transfer rename: database"
                                                                        << "old-name transfer"
                                                                        << "使用原名称“工行卡”的转账记录";
        QTest::newRow("transfer rename, a transfer between other accounts") << "trans-rename"
                                                                            << "transfer rename: database"
                                                                            << "other transfer"
                                                                            << "改名已在本次启动时完成";
        QTest::newRow("import, ledger rows entered under its ids") << "import"
                                                                   << "intent written"
                                                                   << "ledger rows"
                                                                   << "不是导入的";
        QTest::newRow("import, nothing since") << "import"
                                               << "intent written"
                                               << ""
                                               << "没有导入任何数据";
    }
    void aChangeTheStartCouldNotFinishIsNeverReplayedOverLaterWork()
    {
        QFETCH(QString, kind);
        QFETCH(QString, killedAt);
        QFETCH(QString, later);
        QFETCH(QString, told);
        QString csv;
        PrepareChange(kind, &csv);
        KillChangeAt(kind, csv, killedAt);
        const QString db = U + "zi.vudeva";

        // The start cannot finish the change.
        if (kind == "import") {
            // The database cannot be read (its journal kept aside with it).
            QTemporaryDir aside;
            for (const char *name : {"zi.vudeva", "zi.vudeva-journal"})
                if (QFileInfo::exists(U + name))
                    QVERIFY(QFile::rename(U + name, aside.filePath(name)));
            WriteBytes(db, QByteArray(4096, 'x'));
            const QStringList failed = TIntent::RecoverAll(T);
            QCOMPARE(failed.size(), 1);
            QVERIFY(QFile::remove(db));
            for (const char *name : {"zi.vudeva", "zi.vudeva-journal"})
                if (QFileInfo::exists(aside.filePath(name)))
                    QVERIFY(QFile::rename(aside.filePath(name), U + name));
        } else {
            // The disk is full: my.ini cannot be written.
            const int end = TestEnv::runOnSmallDisk(U, 0, [&] {
                const QStringList failed = TIntent::RecoverAll(T);
                return failed.size() == 1 && failed.first().contains(QStringLiteral("磁盘空间不足"))
                        && TIntent::Pending(U).size() == 1
                    ? 0
                    : 1;
            });
            qInfo("the start on a full disk: %d", end);
            if (end == -1) {
                // No small file system here: a link in place of my.ini cannot be written either.
                QVERIFY(QFile::rename(U + "my.ini", U + "my.ini.kept"));
                QVERIFY(QFile::link(U + "my.ini.kept", U + "my.ini"));
                QCOMPARE(TIntent::RecoverAll(T).size(), 1);
                QVERIFY(QFile::remove(U + "my.ini"));
                QVERIFY(QFile::rename(U + "my.ini.kept", U + "my.ini"));
            } else {
                QCOMPARE(end, 0);
            }
        }
        QCOMPARE(TIntent::Pending(U).size(), 1);

        // The program goes on.
        {
            TSqlConnection c;
            c.open(db);
            if (later == "plan records") {
                c.execute("create table if not exists plan20240101000000 (id integer primary key autoincrement, "
                          "sz_id integer)");
                for (const char *note : {"后来的甲", "后来的乙"}) {
                    c.execute("insert into shouzhi (date, subkind, note, source) values ('2024-03-01', '建材', ?, "
                              "'装修')",
                              {QString::fromUtf8(note)});
                    c.execute("insert into plan20240101000000 (sz_id) values (?)", {c.lastInsertId()});
                }
            } else if (later == "source row") {
                c.execute("insert into shouzhi (date, subkind, note, source) values ('2024-03-01', '建材', '后来的', "
                          "'装修')");
            } else if (later == "old-name transfer") {
                c.execute("insert into trans (fromkind, tokind, money) values ('工行卡', '现金', 7)");
            } else if (later == "other transfer") {
                c.execute("insert into trans (fromkind, tokind, money) values ('现金', '支付宝', 3)");
            } else if (later == "ledger rows") {
                for (int i = 0; i < 20; ++i)
                    c.execute("insert into shouzhi (date, subkind, note) values ('2024-03-02', '餐饮', '自己记的')");
            }
        }
        if (later == "plan settings")
            WriteIniString(U + "my.ini", "plan1", "FirstMoney", "500");
        const QStringList database = DatabaseState(db);
        const QStringList files = TreeState(T);

        const QStringList all = TIntent::RecoverAll(T); // the next start

        QCOMPARE(all.size(), 1);
        QVERIFY2(all.first().contains(told), qPrintable(all.first()));
        QVERIFY(TIntent::Pending(U).isEmpty());
        if (!later.isEmpty() && later != "other transfer") {
            QVERIFY2(
                all.first().startsWith(
                    QStringLiteral("上次的%1可能没有完成").arg(Title(kind.startsWith("plan") ? "plan-delete" : kind))),
                qPrintable(all.first()));
            QCOMPARE(DatabaseState(db), database);
            QCOMPARE(TreeState(T), files);
            QCOMPARE(SetAside(U).size(), 1);
            return;
        }
        QVERIFY(SetAside(U).isEmpty());
        if (kind == "plan-delete")
            QVERIFY(!IniSectionExists(U + "my.ini", "plan1"));
        if (kind == "trans-rename") {
            // The transfer entered since keeps its accounts; the list and the balance follow the rename.
            TSqlConnection c;
            c.open(db);
            QCOMPARE(TestEnv::rowLines(*c.select("select fromkind, tokind from trans order by id")),
                     (QStringList{"建行卡|现金", "现金|支付宝"}));
            QCOMPARE(ReadIniString(U + "list.ini", "trans_fromkind", "s1", ""), QStringLiteral("建行卡"));
            QCOMPARE(ReadIniString(U + "my.ini", "trans_firstmoney", "建行卡", ""), QStringLiteral("100"));
            QVERIFY(!IniValueExists(U + "my.ini", "trans_firstmoney", "工行卡"));
        }
        if (kind == "import")
            QCOMPARE(DatabaseState(db), database);
    }

    // A whole record of each kind passes its check and goes to its handler.
    void aWholeRecordGoesToItsHandler_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : kKinds)
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void aWholeRecordGoesToItsHandler()
    {
        QFETCH(QString, kind);
        if (kind == "user-register") {
            // The second user's folder in place, not yet named in users.ini.
            CopyTreeOver(U, T + "users/user2");
            WriteIniString(T + "users/user2/my.ini", "user", "UserID", "2");
            WriteIniString(T + "users/user2/my.ini", "user", "NickName", "Beta");
            WriteIniString(T + "users/user2/my.ini", "user", "PwdMD5", QString(32, QLatin1Char('b')));
        }
        WriteBytes(TIntent::RecordPath(FolderOf(kind), kind), RecordBytes(kind, WholeData(kind)));
        const QStringList told = TIntent::RecoverAll(T);
        QCOMPARE(told.size(), 1);
        QVERIFY2(!told.first().contains(QStringLiteral("已损坏"))
                     && !told.first().contains(QStringLiteral("必需的内容")),
                 qPrintable(told.first()));
    }
};

MOJUE_TEST_MAIN(TestRecords)
#include "tst_records.moc"
