// The store without widgets: a session, the table engine on a user's database with the shipped
// db.ini, a transaction and the pick lists, and the file work of the backups and of a user's
// template files, in a program with no QApplication.
#include "platform/Errors.h"
#include "platform/TRowSet.h"
#include "store/TProgramBackup.h"
#include "store/TSession.h"
#include "store/TTransaction.h"
#include "store/TUserBackup.h"
#include "store/TUserFileSync.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs the store under a plain QCoreApplication, so code in it that needed a GUI application would
// show up here. Each slot builds its own temporary folder and shares nothing with the other, so
// they can run in either order. The first goes from a session through table creation, inserts and
// a query to the pick lists; the second builds a small program folder and passes it through both
// kinds of backup and then the template sync. Results are mostly checked by reading the database
// or files back.
class TestStoreOnly : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void engineWorksWithoutWidgets()
    {
        // QApplication derives from QGuiApplication, so this one check fails for both if the main
        // macro at the end is ever changed.
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR "/config/db.ini"), folder + QStringLiteral("db.ini")));

        // Declared after dir, so it is destroyed first, while the folder with the database still
        // exists. MoneyPrice is read only once the session stands.
        TSession session;
        TMoney *m = MoneyPrice;
        m->DatabaseName = QStringLiteral("zi.vudeva");
        m->DataDir = folder;
        m->DbIniFile = folder + QStringLiteral("db.ini");
        m->OpenDatabase();
        m->TableName = QStringLiteral("price");
        // The table name is set before the field count and definitions are read, and the table is
        // created last.
        m->FieldCount = m->ReadFieldCount();
        m->LoadFieldDefs();
        m->CreateTable();
        {
            TTransaction tx(m->Conn);
            m->InsertFromList({QStringLiteral("2026-03-01"), QStringLiteral("苹果"), QStringLiteral("斤"),
                               QStringLiteral("3.5"), QString()});
            tx.commit();
        }
        {
            // No commit here: leaving the block must undo this insert, so the count below is 1,
            // not 2.
            TTransaction tx(m->Conn);
            m->InsertFromList({QStringLiteral("2026-03-02"), QStringLiteral("梨"), QStringLiteral("斤"),
                               QStringLiteral("2"), QString()});
        } // rolled back
        QCOMPARE(m->CountRows(QStringLiteral("price")), 1);
        m->BuildSelect();
        m->OpenQuery(); // no grid: the rows are read all the same
        QCOMPARE(m->Query->rows()->rowCount(), 1);

        const QString list = folder + QStringLiteral("list.ini");
        AppMain->SaveListFromStrings({QStringLiteral("餐饮"), QStringLiteral("交通")}, QStringLiteral("shouzhi"),
                                     QStringLiteral("zhichu"), list);
        // The inner parentheses keep the preprocessor from splitting the braced list at its comma.
        QCOMPARE(TMain::ListItems(QStringLiteral("shouzhi"), QStringLiteral("zhichu"), list),
                 (QStringList{QStringLiteral("餐饮"), QStringLiteral("交通")}));
    }

    // A whole-program backup listed in baklog.ini, a backup of a user's files, and the user's
    // copies of the template files brought up to date.
    void fileWorkWithoutWidgets()
    {
        // No session is made in this test; the calls below get their paths as arguments.
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
        QTemporaryDir dir;
        const QString app = dir.path() + QLatin1Char('/');
        const QString user = app + QStringLiteral("users/user1/");
        QVERIFY(QDir().mkpath(app + QStringLiteral("config")));
        QVERIFY(QDir().mkpath(user));
        WriteIniString(app + QStringLiteral("config/users.ini"), QStringLiteral("User"), QStringLiteral("UserCount"),
                       QStringLiteral("1"));
        WriteIniString(user + QStringLiteral("my.ini"), QStringLiteral("user"), QStringLiteral("NickName"),
                       QStringLiteral("Alpha"));

        const QString backups = app + QStringLiteral("backup/");
        const QString log = backups + QStringLiteral("baklog.ini");
        // The folder does not exist yet, so the result must be Made.
        QCOMPARE(ProgramBackup::MakeBackupDir(backups), ProgramBackup::TBackupDir::Made);
        ProgramBackup::Backup(app, backups, QStringLiteral("20260301120000"));
        ProgramBackup::AddToBackupList(log, QStringLiteral("20260301120000"));
        QCOMPARE(ProgramBackup::ListedBackups(log, backups), QStringList{QStringLiteral("20260301120000")});
        // The stamp names the backup's folder, and the user's file keeps its relative path beneath
        // it.
        QCOMPARE(ReadIniString(backups + QStringLiteral("20260301120000/users/user1/my.ini"), QStringLiteral("user"),
                               QStringLiteral("NickName"), QString()),
                 QStringLiteral("Alpha"));

        const QString bakFile = app + QStringLiteral("config/bakfile.ini");
        // The list is a count plus keys numbered from 1, with names relative to the user's folder.
        WriteIniString(bakFile, QStringLiteral("bak_file"), QStringLiteral("filecount"), QStringLiteral("1"));
        WriteIniString(bakFile, QStringLiteral("bak_file"), QStringLiteral("file1"), QStringLiteral("my.ini"));
        QCOMPARE(UserBackup::Backup(user, bakFile, user + QStringLiteral("20260301_120000")), UserBackup::brOk);
        QVERIFY(QFileInfo::exists(user + QStringLiteral("20260301_120000/my.ini")));

        const QString copyFile = app + QStringLiteral("config/copyfile.ini");
        WriteIniString(copyFile, QStringLiteral("user_file"), QStringLiteral("filecount"), QStringLiteral("1"));
        WriteIniString(copyFile, QStringLiteral("user_file"), QStringLiteral("file1"), QStringLiteral("list.ini"));
        WriteIniString(app + QStringLiteral("config/list.ini"), QStringLiteral("version"), QStringLiteral("ver"),
                       QStringLiteral("2"));
        TUserFileSync::Sync(copyFile, app + QStringLiteral("config/"), user);
        // The user had no list.ini before the sync. With the default of 0, a copy that was not
        // made reads as 0 and fails against 2.
        QCOMPARE(ReadIniInteger(user + QStringLiteral("list.ini"), QStringLiteral("version"), QStringLiteral("ver"), 0),
                 2);
    }
};

// MOJUE_TEST_MAIN would create a QApplication and fail the first check of both tests.
QTEST_GUILESS_MAIN(TestStoreOnly)
#include "tst_storeonly.moc"
