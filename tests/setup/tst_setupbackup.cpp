// The settings window's backups of the user's files: dated backup folders, all-or-nothing
// restore with an undo, the open database connections released while the file is replaced,
// and the deletion of old backups.
#include "TestMain.h"

#include "TSetupFixture.h"

#include "admin/TUserBackup.h"
#include "platform/Shell.h"
#include "platform/TDirListBox.h"
#include "store/TSqlConnection.h"

#include <QDir>

namespace {

const QString kBackedUp = QStringLiteral("用户数据文件备份成功。");
const QString kCannotCreate = QStringLiteral("创建备份路径时候发生错误。请重试。");
const QString kRestoreQuestion = QStringLiteral("数据恢复将覆盖当前数据文件，请点击\"确认\"继续进行。");
const QString kRestored = QStringLiteral("用户数据文件恢复成功。");
const QString kMissing = QStringLiteral("没有找到需要恢复的文件，请重新选择恢复的文件夹。");
const QString kNotBackup = QStringLiteral("您选择的文件夹不是墨蕨账簿备份文件夹。\r\n请鼠标双击正确的备份文件夹。");
const QString kDeleted = QStringLiteral("删除选定备份文件夹完成。");

const QDateTime kMoment(QDate(2024, 3, 5), QTime(7, 8, 9));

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
        QCOMPARE(shown[1].text, kRestored);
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

        // The files replaced were backed up first: a dated folder of the restore's moment.
        const QString safety = TBackupFixture::User(QStringLiteral("20240305_070909"));
        QVERIFY(QFileInfo(safety).isDir());
        f.w = Program::InstallSetup(f.main.get());
        f.w->PrepareShow();
        f.RestoreFrom(safety);
        QCOMPARE(Msg::shownTexts().last(), kRestored);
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
            << "incomplete" << int(Msg::Ok) << QStringList{kRestoreQuestion, kMissing};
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
        QCOMPARE(Msg::shownTexts().last(), kRestored);
        QCOMPARE(TestEnv::readFile(outside), QByteArray("planted")); // nothing written there
        QCOMPARE(QDir(backup).entryList(QDir::Files), QStringList{"my.ini"});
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
        Msg::clearShown();
        f.w->mnuBackupDeleteDir->trigger();
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].onTop);
        QCOMPARE(shown[0].text, deleted ? kDeleted : kNotBackup);
        QCOMPARE(shown[0].icon, deleted ? Msg::Information : Msg::Warning);
        QCOMPARE(QFileInfo::exists(folder), !deleted);
        if (deleted) {
            QCOMPARE(Shell::trashedPaths(), QStringList{QDir::cleanPath(folder)});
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
