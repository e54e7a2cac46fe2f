// The settings window's backups of the user's files: dated backup folders, all-or-nothing
// restore with an undo, the open database connections released while the file is replaced,
// and the deletion of old backups.
#include "TestMain.h"

#include "TSetupFixture.h"

#include "platform/Shell.h"
#include "platform/StepPoint.h"
#include "platform/TDirListBox.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TUserBackup.h"
#include "store/uRecovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStorageInfo>

#include <csignal>
#include <sys/resource.h>
#include <sqlite3.h>

namespace {

const QString kBackedUp = QStringLiteral("用户数据文件备份成功。");
const QString kCannotCreate = QStringLiteral("创建备份路径时候发生错误。请重试。");
const QString kRestoreQuestion = QStringLiteral("数据恢复将覆盖当前数据文件，请点击\"确认\"继续进行。");
const QString kRestored = QStringLiteral("用户数据文件恢复成功。");
const QString kMissing = QStringLiteral("没有找到需要恢复的文件，请重新选择恢复的文件夹。");
const QString kNotBackup = QStringLiteral("您选择的文件夹不是墨蕨账簿备份文件夹。\r\n请鼠标双击正确的备份文件夹。");
const QString kDeleted = QStringLiteral("删除选定备份文件夹完成。");

const QDateTime kMoment(QDate(2024, 3, 5), QTime(7, 8, 9));

// "name:hash" of every listed file of a folder ("name:-" for a missing one).
QStringList ListedState(const QString &folder)
{
    QStringList out;
    for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni)) {
        const QString path = QDir(folder).filePath(name);
        out << name + QLatin1Char(':') + (QFileInfo::exists(path) ? QString::fromLatin1(TestEnv::fileHash(path)) : "-");
    }
    return out;
}

QString IntegrityOf(const QString &db)
{
    TSqlConnection c;
    c.open(db);
    return c.select(QStringLiteral("pragma integrity_check"))->text(0, 0);
}

// What the next start does before any window opens.
QStringList NextStart()
{
    Recovery::RegisterAll();
    return TIntent::RecoverAll(AppMain->AppDir);
}

// Names in a folder that a change of the program leaves only while it runs.
QStringList Leftovers(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.contains(QStringLiteral(".mojue-")))
            out << name;
    }
    return out;
}

// Leaves a hot journal beside the database, as a program killed inside a transaction does:
// the file holds half the transaction's pages and the journal the pages it replaced.
void LeaveHotJournal(const QString &db)
{
    const int end = TestEnv::runInChild([&] {
        sqlite3 *h = nullptr;
        if (sqlite3_open(QFile::encodeName(db).constData(), &h) != SQLITE_OK)
            return 1;
        sqlite3_exec(h, "pragma cache_size = 1; begin; create table filler (x); ", nullptr, nullptr, nullptr);
        for (int i = 0; i < 400; ++i)
            sqlite3_exec(
                h, "insert into filler values (randomblob(3000)); update shouzhi set note = hex(randomblob(500));",
                nullptr, nullptr, nullptr);
        std::raise(SIGKILL);
        return 0;
    });
    QCOMPARE(end, 1000 + SIGKILL);
    QVERIFY(QFileInfo(db + "-journal").size() > 0);
}

// A kill at the n-th step point, as TestEnv::killAtStepPoint, that first leaves a mark in a
// file when the user had already been told that the restore succeeded.
int g_killAt = 0;
int g_reached = 0;
QString g_toldMark;
void KillNotingTheSuccessBox(const char *)
{
    if (++g_reached != g_killAt)
        return;
    if (Msg::shownTexts().value(1).startsWith(kRestored))
        TestEnv::writeFile(g_toldMark, "told");
    std::raise(SIGKILL);
}

class TBackupFixture : public TSetupFixture {
public:
    TBackupFixture() { Shell::installTestRecorder(true); }

    static void SetBakFiles(const QStringList &names)
    {
        const QString ini = AppMain->BakFileIni;
        EraseIniSection(ini, QStringLiteral("bak_file"));
        WriteIniInteger(ini, QStringLiteral("bak_file"), QStringLiteral("filecount"), int(names.size()));
        for (int i = 0; i < names.size(); ++i)
            WriteIniString(ini, QStringLiteral("bak_file"), QStringLiteral("file%1").arg(i + 1), names[i]);
    }
    static QString User(const QString &name = QString()) { return CurrentUser->UserDir + name; }

    QString BackUpAt(const QDateTime &moment)
    {
        Clock::setFixed(moment);
        Msg::clearShown();
        QTest::mouseClick(w->btnBackup, Qt::LeftButton);
        return User(moment.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    }
    // Chooses the folder in the folder list as a double click does, then presses 数据恢复.
    void RestoreFrom(const QString &folder, Msg::Button answer = Msg::Ok)
    {
        QVERIFY(w->lstRestoreDir->setDirectory(folder));
        Msg::clearShown();
        Msg::queueAnswer(answer);
        QTest::mouseClick(w->btnRestore, Qt::LeftButton);
    }
    QStringList BackupFolders() const { return QDir(User()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    static int LedgerRows(TMoney *engine) { return engine->CountRows(QStringLiteral("shouzhi")); }
};

} // namespace

class TestSetupBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Msg::clearShown(); }

    void backupFolderLayout()
    {
        TBackupFixture f;
        TBackupFixture::SetBakFiles({"zi.vudeva", "my.ini", "missing.ini", "../x.ini", "/etc/passwd"});
        QVERIFY(TestEnv::writeFile(AppMain->UsersDir + QStringLiteral("x.ini"), "outside"));
        f.w->pageSetup->setCurrentWidget(f.w->tabBackup);
        const QString folder = f.BackUpAt(kMoment);
        QCOMPARE(Msg::shownTexts(), QStringList{kBackedUp});
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 (QStringList{"my.ini", "zi.vudeva"}));
        for (const char *name : {"my.ini", "zi.vudeva"})
            QCOMPARE(TestEnv::readFile(folder + "/" + name),
                     TestEnv::readFile(TBackupFixture::User(QLatin1String(name))));
        const QString shown = f.w->lblBackupDir->text();
        QVERIFY(shown.startsWith(QStringLiteral("备份路径：")));
        const QString path = shown.mid(5);
        QVERIFY2(path.size() <= 49, qPrintable(path));
        QVERIFY2(path.endsWith(QStringLiteral("/20240305_070809/")), qPrintable(path));
        // The new folder is in the list.
        QVERIFY(!f.w->lstRestoreDir->findItems(QStringLiteral("20240305_070809"), Qt::MatchEndsWith).isEmpty());

        // A second backup in the same second: refused, the first one untouched.
        QVERIFY(TestEnv::writeFile(TBackupFixture::User("my.ini"), "changed"));
        const QByteArray first = TestEnv::readFile(folder + "/my.ini");
        f.BackUpAt(kMoment);
        QCOMPARE(Msg::shownTexts(), QStringList{kCannotCreate});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
        QCOMPARE(TestEnv::readFile(folder + "/my.ini"), first);
        QCOMPARE(f.BackupFolders(), QStringList{"20240305_070809"});
    }

    void compactPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "/home/a/users/user1/20240305_070809/"
                               << "/home/a/users/user1/20240305_070809/";
        QTest::newRow("long") << "/tmp/mojue-test-abcdef/program/users/user1/20240305_070809/"
                              << "/tmp/.../20240305_070809/";
        QTest::newRow("long first folder") << "/a-very-long-first-folder-name-of-forty-chars/x/y/20240305_070809/"
                                           << "...older-name-of-forty-chars/x/y/20240305_070809/";
    }
    void compactPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        const QString compact = UserBackup::CompactPath(path);
        QCOMPARE(compact, shown);
        QVERIFY(compact.size() <= 49);
    }

    // Back up, write, restore with the pages open: the earlier state is back for every engine,
    // a later write lands in the file on disk, and the restore can be undone from the list.
    void restoreWithThePagesOpen()
    {
        TBackupFixture f;
        f.OpenTrans();
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrice")));
        f.Open();
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QStringLiteral("备份前"));
        TSetupFixture::SetList(0, {QStringLiteral("餐饮")});
        const QString backup = f.BackUpAt(kMoment);
        QCOMPARE(Msg::shownTexts(), QStringList{kBackedUp});

        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        TSetupFixture::SetList(0, {QStringLiteral("餐饮"), QStringLiteral("交通")});
        f.w->PrepareShow();
        QCOMPARE(f.Items().size(), 2);
        const int openBefore = int(TSqlConnection::OpenConnections().size());

        Clock::setFixed(kMoment.addSecs(60));
        AppMain->NeedReload = false;
        f.RestoreFrom(backup);
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, kRestoreQuestion);
        QCOMPARE(shown[0].icon, Msg::Warning);
        QCOMPARE(shown[0].buttons, int(Msg::Ok | Msg::Cancel));
        QCOMPARE(shown[0].defaultButton, Msg::Cancel);
        // The success names the safety copy, the dated folder of the restore's moment.
        const QString safety = TBackupFixture::User(QStringLiteral("20240305_070909"));
        QCOMPARE(shown[1].text,
                 kRestored + QStringLiteral("\r\n恢复前的数据已另存为备份，可以从这里恢复：\r\n")
                     + QDir::toNativeSeparators(QDir::cleanPath(safety)));
        QVERIFY(AppMain->NeedReload);
        QVERIFY(f.w->Restored);
        QCOMPARE(int(TSqlConnection::OpenConnections().size()), openBefore);

        // Every engine that was connected sees the restored file.
        for (TMoney *engine : {MoneyShouZhi, MoneyTrans, MoneyPrice})
            QCOMPARE(TBackupFixture::LedgerRows(engine), 1);
        QCOMPARE(f.Stored(QStringLiteral("note")), QStringList{QStringLiteral("备份前")});
        // The window's working copy follows the restored list.ini.
        QCOMPARE(f.Items(), QStringList{QStringLiteral("餐饮")});

        // A write after the restore is in the file on disk.
        ExecSql(MoneyPrice,
                QStringLiteral("insert into price (date, goodsname, unitname, price, note) values (?, ?, ?, ?, ?)"),
                {QStringLiteral("2026-03-03"), QStringLiteral("大米"), QStringLiteral("斤"), 3.5, QString()});
        f.AddRow(QStringLiteral("2026-03-03"), QStringLiteral("支出"), 30, QStringLiteral("恢复后"));
        {
            TSqlConnection fresh;
            fresh.open(TBackupFixture::User("zi.vudeva"));
            QCOMPARE(fresh.select(QStringLiteral("select count(*) from price"))->text(0, 0), QStringLiteral("1"));
            QCOMPARE(
                fresh.select(QStringLiteral("select note from shouzhi where note = ?"), {QStringLiteral("恢复后")})
                    ->rowCount(),
                1);
            QCOMPARE(fresh.select(QStringLiteral("pragma integrity_check"))->text(0, 0), QStringLiteral("ok"));
        }
        f.Restart();
        QCOMPARE(f.Stored(QStringLiteral("note")), (QStringList{QStringLiteral("备份前"), QStringLiteral("恢复后")}));

        // The files replaced were backed up first.
        QVERIFY(QFileInfo(safety).isDir());
        f.w = Program::InstallSetup(f.main.get());
        f.w->PrepareShow();
        f.RestoreFrom(safety);
        QVERIFY(Msg::shownTexts().last().startsWith(kRestored));
        QCOMPARE(f.Stored(QStringLiteral("note")), (QStringList{QStringLiteral("备份前"), QStringLiteral("备份后")}));
        QCOMPARE(TSetupFixture::Saved(0), (QStringList{QStringLiteral("餐饮"), QStringLiteral("交通")}));
    }

    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("source"); // "user", "backup", "incomplete"
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("the user folder itself")
            << "user" << int(Msg::Ok)
            << QStringList{QStringLiteral(
                   "数据恢复路径不能是当前使用的路径，\r\n请点击\"确定\"后重新选择合适的路径，\r\n然后双击确认路径。")};
        QTest::newRow("cancel") << "backup" << int(Msg::Cancel) << QStringList{kRestoreQuestion};
        QTest::newRow("closed box") << "backup" << int(Msg::None) << QStringList{kRestoreQuestion};
        QTest::newRow("a listed file missing")
            << "incomplete" << int(Msg::Ok)
            << QStringList{kRestoreQuestion, kMissing + QStringLiteral("\r\n缺少文件：%1/plan.ini")};
    }
    void restoreRefusals()
    {
        QFETCH(QString, source);
        QFETCH(int, answer);
        QFETCH(QStringList, texts);
        TBackupFixture f;
        const QString backup = f.BackUpAt(kMoment);
        if (source == QLatin1String("incomplete"))
            QVERIFY(QFile::remove(backup + "/plan.ini")); // listed after zi.vudeva, my.ini, list.ini
        for (QString &text : texts)
            text = text.replace(QStringLiteral("%1"), QDir::toNativeSeparators(backup));
        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        WriteIniString(CurrentUser->MyIni, QStringLiteral("test"), QStringLiteral("after"), QStringLiteral("1"));
        QStringList files;
        for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni))
            files << name + ":" + QString::number(qHash(TestEnv::readFile(TBackupFixture::User(name))));
        const QStringList foldersBefore = f.BackupFolders();

        AppMain->NeedReload = false;
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(source == QLatin1String("user") ? TBackupFixture::User() : backup, Msg::Button(answer));
        QCOMPARE(Msg::shownTexts(), texts);
        QCOMPARE(Msg::shownMessages().last().icon, Msg::Warning);
        QStringList after;
        for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni))
            after << name + ":" + QString::number(qHash(TestEnv::readFile(TBackupFixture::User(name))));
        QCOMPARE(after, files);
        QCOMPARE(f.BackupFolders(), foldersBefore); // no safety copy either
        QVERIFY(!AppMain->NeedReload);
        QVERIFY(!f.w->Restored);
        QCOMPARE(f.Count(), 1);
    }

    // A copy failing half way: the error is shown, and the files already replaced are put
    // back from the copy made before, so nothing is left half restored.
    void aFailedCopyPutsTheFilesBack()
    {
        TBackupFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QStringLiteral("备份前"));
        const QString backup = f.BackUpAt(kMoment);
        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        WriteIniString(CurrentUser->MyIni, QStringLiteral("test"), QStringLiteral("after"), QStringLiteral("1"));
        // plan.ini, listed after zi.vudeva, my.ini, list.ini and chart.ini, cannot be written.
        QVERIFY(QFile::remove(TBackupFixture::User("plan.ini")));
        QVERIFY(QDir().mkdir(TBackupFixture::User("plan.ini")));
        AppMain->NeedReload = false;
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(backup);
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, kRestoreQuestion);
        QCOMPARE(shown[1].icon, Msg::Critical);
        QVERIFY2(shown[1].text.contains(QStringLiteral("plan.ini")), qPrintable(shown[1].text));
        QVERIFY(!AppMain->NeedReload);
        QVERIFY(!f.w->Restored);
        QVERIFY(MoneyShouZhi->IsConnected());
        QCOMPARE(f.Stored(QStringLiteral("note")), (QStringList{QStringLiteral("备份前"), QStringLiteral("备份后")}));
        QCOMPARE(ReadIniString(CurrentUser->MyIni, QStringLiteral("test"), QStringLiteral("after"), QString()),
                 QStringLiteral("1"));
    }

    // A backup that lists an unsafe name neither copies it out nor back.
    void namesOutsideTheUserFolderAreIgnored()
    {
        TBackupFixture f;
        TBackupFixture::SetBakFiles({"my.ini", "../x.ini"});
        const QString outside = AppMain->UsersDir + QStringLiteral("x.ini");
        QVERIFY(TestEnv::writeFile(outside, "outside"));
        const QString backup = f.BackUpAt(kMoment);
        QVERIFY(TestEnv::writeFile(backup + "/../../x.ini", "planted"));
        QCOMPARE(TestEnv::readFile(outside), QByteArray("planted"));
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(backup);
        QVERIFY(Msg::shownTexts().last().startsWith(kRestored));
        QCOMPARE(TestEnv::readFile(outside), QByteArray("planted")); // nothing written there
        QCOMPARE(QDir(backup).entryList(QDir::Files), QStringList{"my.ini"});
    }

    // The program's own working files are never backed up nor restored, even where bakfile.ini
    // lists them: a record of an unfinished change brought back would be acted on at the next
    // start.
    void workingFilesAreNeverBackedUpNorRestored()
    {
        TBackupFixture f;
        const QStringList working{".mojue-intent-restore.json", "list.ini.mojue-new", "my.ini.mojue-tmp-AbC123",
                                  ".mojue-backup-20240101_000000"};
        TBackupFixture::SetBakFiles(QStringList{"my.ini"} + working);
        for (const QString &name : working)
            QVERIFY(TestEnv::writeFile(TBackupFixture::User(name), "[x]\r\na=1\r\n"));
        const QString backup = f.BackUpAt(kMoment);
        QCOMPARE(Msg::shownTexts(), QStringList{kBackedUp});
        QCOMPARE(QDir(backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"my.ini"});
        // A backup that holds them (copied by hand) restores my.ini only.
        for (const QString &name : working) {
            QVERIFY(QFile::remove(TBackupFixture::User(name)));
            QVERIFY(TestEnv::writeFile(backup + "/" + name, "[x]\r\na=1\r\n"));
        }
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(backup);
        QVERIFY2(Msg::shownTexts().last().startsWith(kRestored), qPrintable(Msg::shownTexts().join("|")));
        for (const QString &name : working)
            QVERIFY2(!QFileInfo::exists(TBackupFixture::User(name)), qPrintable(name));
        QVERIFY(TIntent::Pending(TBackupFixture::User()).isEmpty());
    }

    // A backup that is not whole is refused before anything changes, with the file and why.
    void badBackupsAreRefused_data()
    {
        QTest::addColumn<QString>("file");   // the listed file damaged
        QTest::addColumn<QString>("damage"); // "remove", "empty", "cut", "page", "bytes:<text>", "tables"
        QTest::addColumn<QString>("reason"); // a part of the message ("" for a missing file)
        QTest::newRow("0-byte zi.vudeva") << "zi.vudeva"
                                          << "empty"
                                          << "文件是空的（0 字节）";
        QTest::newRow("cut-off zi.vudeva") << "zi.vudeva"
                                           << "cut"
                                           << "数据库";
        QTest::newRow("zi.vudeva cut to its first page") << "zi.vudeva"
                                                         << "page"
                                                         << "数据库";
        QTest::newRow("a database without the ledger") << "zi.vudeva"
                                                       << "tables"
                                                       << "数据库中没有数据表 shouzhi";
        QTest::newRow("missing db.ini") << "db.ini"
                                        << "remove"
                                        << "";
        QTest::newRow("missing my.ini") << "my.ini"
                                        << "remove"
                                        << "";
        QTest::newRow("0-byte list.ini") << "list.ini"
                                         << "empty"
                                         << "文件是空的（0 字节）";
        QTest::newRow("binary my.ini") << "my.ini"
                                       << "bytes:[user]\nName=a<NUL>"
                                       << "二进制";
        QTest::newRow("text without sections") << "chart.ini"
                                               << "bytes:garbage"
                                               << "没有任何设置小节";
        QTest::newRow("db.ini without the ledger") << "db.ini"
                                                   << "bytes:[version]\nver=1\n"
                                                   << "没有数据表 shouzhi 的定义";
    }
    void badBackupsAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        TBackupFixture f;
        for (int i = 0; i < 30; ++i)
            f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10 + i, QStringLiteral("备份前"));
        const QString backup = f.BackUpAt(kMoment);
        const QString damaged = backup + "/" + file;
        const QByteArray bytes = TestEnv::readFile(damaged);
        if (damage == "remove") {
            QVERIFY(QFile::remove(damaged));
        } else if (damage == "empty") {
            QVERIFY(TestEnv::writeFile(damaged, ""));
        } else if (damage == "cut") {
            QVERIFY(bytes.size() > 8192);
            QVERIFY(TestEnv::writeFile(damaged, bytes.left(bytes.size() / 2)));
        } else if (damage == "page") {
            QVERIFY(TestEnv::writeFile(damaged, bytes.left(4096)));
        } else if (damage == "tables") {
            QVERIFY(QFile::remove(damaged));
            TSqlConnection other;
            other.open(damaged);
            other.execute(QStringLiteral("create table other (x)"));
        } else {
            QVERIFY(TestEnv::writeFile(damaged, damage.mid(6).toUtf8().replace("<NUL>", QByteArray(1, 0))));
        }
        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        const QStringList before = ListedState(TBackupFixture::User());
        const QStringList foldersBefore = f.BackupFolders();
        AppMain->NeedReload = false;
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(backup);
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, kRestoreQuestion);
        QCOMPARE(shown[1].icon, Msg::Warning);
        QVERIFY2(!shown[1].text.contains(QStringLiteral("恢复成功")), qPrintable(shown[1].text));
        QVERIFY2(shown[1].text.contains(QDir::toNativeSeparators(damaged)), qPrintable(shown[1].text));
        if (reason.isEmpty())
            QVERIFY(shown[1].text.startsWith(kMissing));
        else
            QVERIFY2(shown[1].text.contains(reason), qPrintable(shown[1].text));
        // Nothing changed: the files, the list of backups (no safety copy), the pages.
        QCOMPARE(ListedState(TBackupFixture::User()), before);
        QCOMPARE(f.BackupFolders(), foldersBefore);
        QCOMPARE(Leftovers(TBackupFixture::User()), QStringList());
        QVERIFY(!AppMain->NeedReload);
        QVERIFY(!f.w->Restored);
        QCOMPARE(f.Count(), 31);
    }

    // A hot journal left beside the live database by a program killed inside a transaction is
    // not played into the restored file; the safety copy holds the database as SQLite reads it.
    void aHotJournalBesideTheLiveDatabase()
    {
        TBackupFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QStringLiteral("备份前"));
        const QString backup = f.BackUpAt(kMoment);
        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        const QString db = TBackupFixture::User("zi.vudeva");
        LeaveHotJournal(db);
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(backup);
        QVERIFY2(Msg::shownTexts().last().startsWith(kRestored), qPrintable(Msg::shownTexts().join("|")));
        QVERIFY(!QFileInfo::exists(db + "-journal"));
        QCOMPARE(IntegrityOf(db), QStringLiteral("ok"));
        QCOMPARE(f.Stored(QStringLiteral("note")), QStringList{QStringLiteral("备份前")});
        f.Restart();
        QCOMPARE(f.Stored(QStringLiteral("note")), QStringList{QStringLiteral("备份前")});
        const QString safety = TBackupFixture::User(QStringLiteral("20240305_070909/zi.vudeva"));
        QCOMPARE(IntegrityOf(safety), QStringLiteral("ok"));
        TSqlConnection saved;
        saved.open(safety);
        QCOMPARE(saved.select(QStringLiteral("select count(*) from shouzhi"))->text(0, 0), QStringLiteral("2"));
    }

    // A kill at every step of a restore, then the next start: the user's files are wholly the
    // old ones or wholly the backup's, the database is sound, and the user is told which.
    void aKillAtEveryStepOfARestore()
    {
        TBackupFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QStringLiteral("备份前"));
        TSetupFixture::SetList(0, {QStringLiteral("餐饮")});
        const QString backup = f.BackUpAt(kMoment);
        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        TSetupFixture::SetList(0, {QStringLiteral("餐饮"), QStringLiteral("交通")});
        const QString user = TBackupFixture::User();
        const QString safety = TBackupFixture::User(QStringLiteral("20240305_070909"));
        QTemporaryDir pristine;
        for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni))
            QVERIFY(QFile::copy(user + name, pristine.filePath(name)));
        const QStringList oldState = ListedState(user);
        const QStringList newState = ListedState(backup);
        QVERIFY(oldState != newState);

        int killed = 0;
        QSet<QString> told;
        for (int point = 1;; ++point) {
            for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni)) {
                QFile::remove(user + name);
                QVERIFY(QFile::copy(pristine.filePath(name), user + name));
            }
            for (const QString &left : Leftovers(user)) {
                QFile::remove(user + left);
                QDir(user + left).removeRecursively();
            }
            QDir(safety).removeRecursively();
            Clock::setFixed(kMoment.addSecs(60));
            g_toldMark = pristine.filePath(QStringLiteral("told"));
            QFile::remove(g_toldMark);
            const int end = TestEnv::runInChild([&] {
                g_killAt = point;
                g_reached = 0;
                StepPoint::setHook(KillNotingTheSuccessBox);
                f.RestoreFrom(backup);
                return Msg::shownTexts().value(1).startsWith(kRestored) ? 0 : 3;
            });
            const bool toldOfIt = QFileInfo::exists(g_toldMark);
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const bool restoring = !TIntent::Pending(user).isEmpty();
            const QStringList texts = NextStart();
            const QStringList state = ListedState(user);
            const QString at = QStringLiteral("killed at point %1: %2").arg(point).arg(texts.join(" | "));
            QVERIFY2(state == oldState || state == newState, qPrintable(at));
            QCOMPARE(IntegrityOf(user + "zi.vudeva"), QStringLiteral("ok"));
            QVERIFY2(Leftovers(user).isEmpty(), qPrintable(at + Leftovers(user).join(",")));
            QVERIFY(TIntent::Pending(user).isEmpty());
            if (restoring) {
                QCOMPARE(texts.size(), 1);
                told.insert(texts.first());
                // Every kill is told as a restore: while the safety copy was made, nothing had
                // changed and there is no safety copy to name; from then on it is named.
                QVERIFY2(texts.first().startsWith(QStringLiteral("上次的数据恢复")), qPrintable(at));
                if (texts.first().contains(QStringLiteral("在备份当前数据时被中断"))) {
                    QVERIFY2(state == oldState, qPrintable(at));
                    QVERIFY2(!QFileInfo::exists(safety), qPrintable(at));
                } else {
                    QVERIFY2(texts.first().contains(QDir::toNativeSeparators(safety)), qPrintable(at));
                    // Finished now, or every file was in place before the kill.
                    QVERIFY2((texts.first().contains(QStringLiteral("现已完成"))
                              || texts.first().contains(QStringLiteral("恢复在中断之前已经完成")))
                                 == (state == newState),
                             qPrintable(at));
                }
            } else {
                QVERIFY2(texts.isEmpty(), qPrintable(at));
            }
            // Files replaced by a restore the user was not told of: the next start tells where
            // the files before it are.
            if (end != 0 && !toldOfIt && state == newState)
                QVERIFY2(restoring && texts.first().contains(QDir::toNativeSeparators(safety)), qPrintable(at));
            if (end == 0) {
                QCOMPARE(state, newState);
                break;
            }
            ++killed;
            QVERIFY(point < 200);
        }
        QVERIFY2(killed >= 20, qPrintable(QString::number(killed)));
        // Killed while the safety copy was made, while the new files were prepared, and after.
        const QStringList all(told.begin(), told.end());
        QVERIFY2(all.join("|").contains(QStringLiteral("在备份当前数据时被中断")), qPrintable(all.join("|")));
        QVERIFY2(all.join("|").contains(QStringLiteral("用户数据文件没有改变")), qPrintable(all.join("|")));
        QVERIFY2(all.join("|").contains(QStringLiteral("现已完成")), qPrintable(all.join("|")));
    }

    // A restore record whose files can be neither finished nor found (changed from outside
    // after the kill): the next start puts the user's files back from the safety copy and says so.
    void aRestoreThatCannotBeFinishedIsPutBackFromTheSafetyCopy()
    {
        TBackupFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QStringLiteral("备份前"));
        const QString backup = f.BackUpAt(kMoment);
        f.AddRow(QStringLiteral("2026-03-02"), QStringLiteral("支出"), 20, QStringLiteral("备份后"));
        const QString user = TBackupFixture::User();
        const QStringList before = ListedState(user);
        const QString safety = TBackupFixture::User(QStringLiteral("20240305_070909"));
        Clock::setFixed(kMoment.addSecs(60));
        f.RestoreFrom(backup);
        QVERIFY(Msg::shownTexts().last().startsWith(kRestored));
        QCOMPARE(ListedState(safety), before);
        // The new files lost, the live ones as the record found them.
        QVariantList files;
        for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni))
            files << QVariantMap{{"path", name},
                                 {"db", name == "zi.vudeva"},
                                 {"sha", QString(64, QLatin1Char('0'))},
                                 {"old", QString::fromLatin1(TestEnv::fileHash(user + name))}};
        TIntent::Begin(user, QStringLiteral("restore"),
                       {{"phase", "commit"}, {"safety", "20240305_070909"}, {"files", files}});
        QVERIFY(TestEnv::writeFile(user + "zi.vudeva-journal", "stale"));
        const QStringList texts = NextStart();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("已用恢复前的数据备份还原了用户数据文件")),
                 qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(QDir::toNativeSeparators(safety)), qPrintable(texts.first()));
        QCOMPARE(ListedState(user), before);
        QVERIFY(!QFileInfo::exists(user + "zi.vudeva-journal"));
        QCOMPARE(IntegrityOf(user + "zi.vudeva"), QStringLiteral("ok"));
        QCOMPARE(Leftovers(user), QStringList());
        QVERIFY(TIntent::Pending(user).isEmpty());
    }

    // A kill at every step of a backup: afterwards there is no backup folder or a whole one.
    void aKillAtEveryStepOfABackup()
    {
        TBackupFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10, QStringLiteral("一"));
        const QString user = TBackupFixture::User();
        const QString folder = TBackupFixture::User(QStringLiteral("20240305_070809"));
        const QStringList live = ListedState(user);
        int killed = 0;
        for (int point = 1;; ++point) {
            QDir(folder).removeRecursively();
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(point);
                f.BackUpAt(kMoment);
                return Msg::shownTexts() == QStringList{kBackedUp} ? 0 : 3;
            });
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const bool pending = !TIntent::Pending(user).isEmpty();
            const QStringList texts = NextStart();
            const QString at = QStringLiteral("killed at point %1: %2").arg(point).arg(texts.join(" | "));
            QVERIFY2(Leftovers(user).isEmpty(), qPrintable(at));
            QCOMPARE(texts.size(), pending ? 1 : 0);
            if (QFileInfo::exists(folder)) {
                QCOMPARE(ListedState(folder), live); // whole
                if (pending)
                    QVERIFY2(texts.first().contains(QDir::toNativeSeparators(folder)), qPrintable(at));
            } else if (pending) {
                // The unfinished copy removed, or killed before there was one.
                QVERIFY2(texts.first().contains(QStringLiteral("没有完成的备份已经删除"))
                             || texts.first().contains(QStringLiteral("没有留下需要清理的文件")),
                         qPrintable(at));
            }
            if (end == 0) {
                QVERIFY(QFileInfo::exists(folder));
                break;
            }
            ++killed;
            QVERIFY(point < 100);
        }
        QVERIFY2(killed >= 8, qPrintable(QString::number(killed)));
    }

    // A disk that fills up during a backup or a restore (the file size limit stands in for it):
    // the error is told, no folder that looks like a backup is left, and nothing changes.
    void aFullDiskLeavesNoHalfBackupAndNoHalfRestore_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore") << true;
    }
    void aFullDiskLeavesNoHalfBackupAndNoHalfRestore()
    {
        QFETCH(bool, restore);
        TBackupFixture f;
        for (int i = 0; i < 200; ++i)
            f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10 + i, QStringLiteral("一笔较长的说明文字"));
        const QString user = TBackupFixture::User();
        QString backup;
        qint64 limit = QFileInfo(user + "zi.vudeva").size() / 2;
        if (restore) {
            // The live database shrinks below the backup's: the safety copy fits, the new file not.
            backup = f.BackUpAt(kMoment);
            ExecSql(MoneyShouZhi, QStringLiteral("delete from shouzhi where id > 1"));
            ExecSql(MoneyShouZhi, QStringLiteral("vacuum"));
            const qint64 live = QFileInfo(user + "zi.vudeva").size();
            limit = (live + QFileInfo(backup + "/zi.vudeva").size()) / 2;
            QVERIFY(live + 8192 < limit);
        }
        QVERIFY(limit > 8192);
        const QStringList before = ListedState(user);
        const QStringList folders = f.BackupFolders();
        Clock::setFixed(kMoment.addSecs(60));
        const int end = TestEnv::runInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{rlim_t(limit), rlim_t(limit)};
            setrlimit(RLIMIT_FSIZE, &small);
            if (restore)
                f.RestoreFrom(backup);
            else
                f.BackUpAt(kMoment.addSecs(30));
            const QList<Msg::Shown> shown = Msg::shownMessages();
            return shown.size() == (restore ? 2 : 1) && shown.last().icon == Msg::Critical ? 0 : 3;
        });
        QCOMPARE(end, 0);
        QCOMPARE(ListedState(user), before);
        // A restore keeps its safety copy, an ordinary whole backup.
        QStringList now = f.BackupFolders();
        if (restore)
            QVERIFY(now.removeOne(QStringLiteral("20240305_070909")));
        QCOMPARE(now, folders);
        QCOMPARE(Leftovers(user), QStringList());
        QVERIFY(TIntent::Pending(user).isEmpty());
    }

    // A disk that is really full (a small file system of its own over the user folder) during
    // a backup or a restore: the message names the user's file, not a working copy, and says
    // the disk is full; nothing changes and nothing half made is left.
    void aFullDiskIsToldAsSuch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text"); // <user> for the user folder, native separators
        QTest::newRow("backup") << "backup"
                                << "无法写入文件：<user>20240305_070839/zi.vudeva（磁盘空间不足）\r\n"
                                   "数据备份没有完成，没有留下不完整的备份。";
        QTest::newRow("restore, while its safety copy is made")
            << "safety"
            << "数据恢复没有进行：备份当前数据时出错，用户数据文件没有改变。\r\n"
               "无法写入文件：<user>20240305_070909/zi.vudeva（磁盘空间不足）\r\n"
               "数据备份没有完成，没有留下不完整的备份。";
        QTest::newRow("restore, while the new files are prepared")
            << "restore"
            << "无法写入文件：<user>zi.vudeva（磁盘空间不足）\r\n数据恢复没有进行，用户数据文件没有改变。";
    }
    void aFullDiskIsToldAsSuch()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        TBackupFixture f;
        for (int i = 0; i < 200; ++i)
            f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10 + i,
                     QStringLiteral("一笔较长的说明文字"));
        const QString user = TBackupFixture::User();
        qint64 room = 16 * 1024; // the records; not the database
        QString backup;
        if (how != QLatin1String("backup")) {
            backup = f.BackUpAt(kMoment);
            QCOMPARE(Msg::shownTexts(), QStringList{kBackedUp});
            if (how == QLatin1String("restore")) {
                // The live database shrinks below the backup's: the safety copy fits, the new file not.
                ExecSql(MoneyShouZhi, QStringLiteral("delete from shouzhi where id > 1"));
                ExecSql(MoneyShouZhi, QStringLiteral("vacuum"));
                qint64 live = 0;
                for (const QString &name : UserBackup::ListedFiles(AppMain->BakFileIni))
                    live += (QFileInfo(user + name).size() + 4095) / 4096 * 4096;
                const qint64 coming = QFileInfo(backup + "/zi.vudeva").size();
                QVERIFY(coming > 4 * room);
                room += live + coming / 2;
            }
        }
        const QStringList before = ListedState(user);
        const QStringList folders = f.BackupFolders();
        Clock::setFixed(kMoment.addSecs(how == QLatin1String("backup") ? 30 : 60));
        QTemporaryDir out;
        const QString said = out.filePath(QStringLiteral("said"));
        const int end = TestEnv::runOnSmallDisk(user, room, [&] {
            if (how == QLatin1String("backup"))
                f.BackUpAt(kMoment.addSecs(30));
            else
                f.RestoreFrom(backup);
            const QList<Msg::Shown> shown = Msg::shownMessages();
            TestEnv::writeFile(said, shown.isEmpty() ? QByteArray() : shown.last().text.toUtf8());
            return shown.size() == (how == QLatin1String("backup") ? 1 : 2) && shown.last().icon == Msg::Critical ? 0
                                                                                                                  : 3;
        });
        if (end == -1)
            QSKIP("no file system can be mounted here to fill");
        text.replace(QStringLiteral("<user>"), QDir::toNativeSeparators(user));
        QCOMPARE(QString::fromUtf8(TestEnv::readFile(said)), text);
        QCOMPARE(end, 0);
        QCOMPARE(ListedState(user), before);
        // A restore that failed after its safety copy keeps it, an ordinary whole backup.
        QCOMPARE(f.BackupFolders(),
                 how == QLatin1String("restore") ? folders + QStringList{"20240305_070909"} : folders);
        QCOMPARE(Leftovers(user), QStringList());
        QVERIFY(TIntent::Pending(user).isEmpty());
    }

    // The backup list: a single click selects the folder the context menu's command acts on.
    void aSingleClickSelectsTheFolderToDelete()
    {
        TBackupFixture f;
        f.BackUpAt(kMoment);
        f.BackUpAt(kMoment.addSecs(1));
        f.w->PrepareShow();
        f.w->pageSetup->setCurrentWidget(f.w->tabBackup);
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w));
        TDirListBox *list = f.w->lstRestoreDir;
        QListWidgetItem *item = list->findItems(QStringLiteral("20240305_070809"), Qt::MatchEndsWith).value(0);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QCOMPARE(list->directory(), QDir::cleanPath(TBackupFixture::User())); // not opened
        Msg::clearShown();
        f.w->mnuBackupDeleteDir->trigger();
        QCOMPARE(Msg::shownTexts(), QStringList{kDeleted});
        QCOMPARE(f.BackupFolders(), QStringList{"20240305_070810"});
        f.w->hide();
    }

    // Deleting a backup never makes a trash of its own: with no data home (~/.local/share) the
    // folder is deleted for good, and nothing appears in the working folder; with one, the
    // folder goes to the user's trash there.
    void deletingUsesOnlyTheUsersOwnTrash_data()
    {
        QTest::addColumn<bool>("dataHome");
        QTest::newRow("no ~/.local/share") << false;
        QTest::newRow("~/.local/share") << true;
    }
    void deletingUsesOnlyTheUsersOwnTrash()
    {
        QFETCH(bool, dataHome);
        TBackupFixture f;
        Shell::installTestRecorder(false);
        QTemporaryDir home;
        QTemporaryDir work;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        const QString oldCwd = QDir::currentPath();
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(work.path());
        struct Back {
            QByteArray h, d;
            QString c;
            ~Back()
            {
                qputenv("HOME", h);
                if (d.isEmpty())
                    qunsetenv("XDG_DATA_HOME");
                else
                    qputenv("XDG_DATA_HOME", d);
                QDir::setCurrent(c);
                Shell::installTestRecorder(true);
            }
        } back{oldHome, oldData, oldCwd};
        if (dataHome)
            QVERIFY(QDir(home.path()).mkpath(".local/share"));
        const QString folder = f.BackUpAt(kMoment);
        QVERIFY(f.w->lstRestoreDir->setDirectory(folder));
        Msg::clearShown();
        f.w->mnuBackupDeleteDir->trigger();
        QCOMPARE(Msg::shownTexts(), QStringList{kDeleted});
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const bool roomy = QStorageInfo(home.path()).bytesAvailable() >= (qint64(1) << 30);
        const QString trashed = home.filePath(".local/share/Trash/files/20240305_070809");
        QCOMPARE(QFileInfo::exists(trashed + "/zi.vudeva"), dataHome && roomy);
        if (!dataHome)
            QVERIFY(!QFileInfo::exists(home.filePath(".local")));
    }

    void deleteBackupFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("time stamp") << "20240305_070809" << true << true;
        QTest::newRow("letters pass the rule") << "abcdefgh_ijklmn" << true << true;
        QTest::newRow("hyphen") << "20240305-070809" << true << false;
        QTest::newRow("seven digits") << "2024035_070809" << true << false;
        QTest::newRow("outside the user folder") << "20240305_070809" << false << false;
    }
    void deleteBackupFolders()
    {
        QFETCH(QString, name);
        QFETCH(bool, inside);
        QFETCH(bool, deleted);
        TBackupFixture f;
        const QString parent = inside ? TBackupFixture::User() : AppMain->UsersDir;
        const QString folder = parent + name;
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(TestEnv::writeFile(folder + "/sub/my.ini", "x"));
        QVERIFY(f.w->lstRestoreDir->setDirectory(folder));
        // The trash when the file system has room; a disk short of room gets the space back.
        const bool roomy = QStorageInfo(parent).bytesAvailable() >= (qint64(1) << 30);
        Msg::clearShown();
        f.w->mnuBackupDeleteDir->trigger();
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].onTop);
        QCOMPARE(shown[0].text, deleted ? kDeleted : kNotBackup);
        QCOMPARE(shown[0].icon, deleted ? Msg::Information : Msg::Warning);
        QCOMPARE(QFileInfo::exists(folder), !deleted);
        if (deleted) {
            QCOMPARE(Shell::trashedPaths(), roomy ? QStringList{QDir::cleanPath(folder)} : QStringList());
            QCOMPARE(f.w->lstRestoreDir->directory(), QDir::cleanPath(TBackupFixture::User()));
            QCOMPARE(f.w->lblRestoreDir->text(), QDir::cleanPath(TBackupFixture::User()));
        } else {
            QVERIFY(Shell::trashedPaths().isEmpty());
        }
    }

    void aLinkNamedLikeABackupIsNotFollowed()
    {
        TBackupFixture f;
        const QString target = AppMain->UsersDir + QStringLiteral("keep");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(TestEnv::writeFile(target + "/data", "x"));
        const QString link = TBackupFixture::User(QStringLiteral("20240305_070809"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(f.w->lstRestoreDir->setDirectory(link));
        f.w->mnuBackupDeleteDir->trigger();
        QCOMPARE(Msg::shownTexts(), QStringList{kNotBackup});
        QCOMPARE(TestEnv::readFile(target + "/data"), QByteArray("x"));
    }

    // The folder list: double click or Enter opens a folder, and the file list follows.
    void theFolderListOpensByDoubleClickAndEnter()
    {
        TBackupFixture f;
        f.BackUpAt(kMoment);
        f.BackUpAt(kMoment.addSecs(1));
        f.w->PrepareShow();
        f.w->pageSetup->setCurrentWidget(f.w->tabBackup);
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w));
        TDirListBox *list = f.w->lstRestoreDir;
        QCOMPARE(list->directory(), QDir::cleanPath(TBackupFixture::User()));
        QCOMPARE(f.w->lblRestoreDir->text(), list->directory());
        auto item = [list](const QString &end) { return list->findItems(end, Qt::MatchEndsWith).value(0); };
        QVERIFY(item(QStringLiteral("20240305_070810")));
        const QRect rect = list->visualItemRect(item(QStringLiteral("20240305_070809")));
        // A double click is a click and a second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(list->directory(), QDir::cleanPath(TBackupFixture::User(QStringLiteral("20240305_070809"))));
        QCOMPARE(f.w->lblRestoreDir->text(), list->directory());
        QVERIFY(f.w->lstRestoreFiles->findItems(QStringLiteral("zi.vudeva"), Qt::MatchExactly).size() == 1);
        // Up again with Enter on the user folder's line.
        list->setCurrentItem(item(QStringLiteral("user1")));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(list->directory(), QDir::cleanPath(TBackupFixture::User()));
        TestEnv::Shot(f.w, "setup-backup");
        f.w->hide();
    }
};

MOJUE_TEST_MAIN(TestSetupBackup)
#include "tst_setupbackup.moc"
