// The start-up sequence of the main window: first start, sign-in, the signed-in user's start-up
// in its order, showing again, registering from the menu, the frame commands around it.
#include "TestMain.h"

#include "MainwinFixture.h"
#include "mainwin/TGroupBar.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "pages/TModulePage.h"
#include "platform/InternetState.h"
#include "platform/Messages.h"
#include "platform/TDBGrid.h"
#include "platform/TRowSet.h"
#include "platform/TStartCounter.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

using namespace Fixture;

namespace {

// Stands for the pages built elsewhere: records when the page commands run. A command that a
// real page already provides is only watched, so the order is checked with the real pages too.
class TProbePage : public TModulePage {
public:
    // The list is borrowed, not owned. The lambdas made in Attach write to it whenever a command
    // runs, so it has to outlive the window; the tests declare it before TfrmMain for that reason.
    TProbePage(TPageHost *main, QStringList *log) : TModulePage(main, "tabProbe"), m_log(log) {}
    QList<int> ModuleIds() const override { return {}; }
    // Goes through four command names and makes sure that each exists and is enabled, then hooks a
    // log entry onto it. A command that is already there keeps its own slots, so a real page still
    // does its work and the log only gains the moment it ran.
    void Attach() override
    {
        for (const char *name : {"actFuncShouZhi", "actFuncPrice", "actFuncPlan", "actShouZhiSort"}) {
            QAction *action = Main()->Action(QString::fromLatin1(name));
            // Must be read before the action is made or enabled below, because afterwards every
            // action would exist and be enabled and none would count as the probe's own.
            const bool own = !action || !action->isEnabled();
            if (!action) {
                action = new QAction(this);
                action->setObjectName(QString::fromLatin1(name));
            }
            action->setEnabled(true);
            // The captured name points to a string literal, which lives as long as the program, so
            // keeping the bare pointer is enough. Passing the page as context ends the connection
            // when the page is destroyed.
            QObject::connect(action, &QAction::triggered, this, [this, name, own] {
                *m_log << QString::fromLatin1(name);
                // Only without a real page does the probe act in its place: it sets module 1 and
                // the window title, the two results the order test checks at its end. With a real
                // page those results have to come from that page.
                if (own && QByteArray(name) == "actFuncShouZhi") {
                    AppMain->CurrentModule = 1;
                    Main()->Window()->setWindowTitle("墨蕨账簿-收支");
                }
            });
        }
    }

private:
    QStringList *m_log;
};

} // namespace

// Each test lays out its files under a new program folder, queues answers for the modal dialogs in
// a TModalScript, makes a TfrmMain and shows it. The names that script.Run() returns then tell
// which dialogs opened and in what order, and the ini files and the global CurrentUser and AppMain
// tell what the start did.
class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv::ProgramFolder> m_folder;
    // Path of the current test's program folder, set anew by init(). It has to end with a
    // separator, because all paths are joined to it by plain concatenation, as in T + "users".
    QString T;

    QString UsersIni() const { return T + "config/users.ini"; }
    // The number is part of the folder name: MyIni() gives users/user1/my.ini under T, and
    // MyIni(2) gives users/user2/my.ini.
    QString MyIni(int user = 1) const { return T + QStringLiteral("users/user%1/my.ini").arg(user); }

    // Shows the window and lets the queued start-up run.
    static void ShowAndRun(TfrmMain &main)
    {
        // Dialogs open and are answered while the events below are processed, so a test must queue
        // its answers before calling this. When it returns, tests read CurrentUser at once,
        // without waiting for script.Run().
        main.show();
        // The second pass gives a turn to work that the first pass has itself put in the queue.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // The record of shown messages and the internet test state belong to the process, not to a
    // test. Without the reset here, a message from one test would be counted in the next, and the
    // state set by internetIndicator() would carry over.
    void init()
    {
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        T = m_folder->path();
        Msg::clearShown();
        InternetState::SetTestState(std::nullopt);
    }
    // Runs after the test function has returned, so its window and connections, being locals, are
    // destroyed before the folder object is.
    void cleanup() { m_folder.reset(); }

    // Closing the registration while there is no user ends the program: ProgramEnd comes exactly
    // once, the window is not left on screen, no message appears and no users.ini is written.
    void firstStartAbandoned()
    {
        TModalScript script;
        script.Then(Press("btnClose"));
        TfrmMain main;
        QSignalSpy end(&main, &TfrmMain::ProgramEnd);
        ShowAndRun(main);
        QCOMPARE(script.Run(), QStringList{"frmNewUser"});
        QCOMPARE(end.count(), 1);
        QVERIFY(!main.isVisible());
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(!QFile::exists(UsersIni()));
    }

    void firstStartRegistersAndSignsIn()
    {
        // A fresh program folder has no users/ at all.
        QVERIFY(!QFileInfo::exists(T + "users"));
        TModalScript script;
        // The answers are used in the order in which they are queued: the first goes to
        // frmNewUser, the second to the frmUserLogin that follows the registration.
        script.Then(Register("Alpha", "abcd", "a@b.c")).Then(SignIn("abcd", "Alpha"));
        TfrmMain main;
        QSignalSpy end(&main, &TfrmMain::ProgramEnd);
        ShowAndRun(main);
        QCOMPARE(script.Run(), (QStringList{"frmNewUser", "frmUserLogin"}));
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(end.count(), 0);
        QCOMPARE(main.panUsername->text(), QStringLiteral("当前用户: Alpha"));
        QCOMPARE(ReadIniString(UsersIni(), "login", "lastlogin", ""), QStringLiteral("Alpha"));
        // The new user's my.ini did not exist before, so these two values are defaults that the
        // start wrote: showbigcolor=1 together with showbig=1000. existingShowBigColorStays()
        // covers the case where the first key is already there.
        QCOMPARE(ReadIniString(MyIni(), "shouzhi", "showbigcolor", ""), QStringLiteral("1"));
        QCOMPARE(ReadIniString(MyIni(), "shouzhi", "showbig", ""), QStringLiteral("1000"));
        // isHidden() asks for the item's own hide flag. isVisible() would also depend on whether
        // the bar and the window around it are on screen.
        QVERIFY(!main.barMain->ItemButton(main.Action("actFuncNewUser"))->isHidden());
        QVERIFY(main.isVisible());
    }

    // Checks the order by letting everything write into one list: the services are replaced by
    // functions that log their names, and the probe page logs the page commands. Checks inside
    // some of the services catch states that exist only at that step and could not be seen after
    // the start.
    void userStartupRunsInItsOrder()
    {
        // With skiplogin=1 and a known lastlogin the user is signed in without a dialog, which is
        // why the script further down has no answers and must stay empty.
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        // TextOptions=2 stands for text under the icon. The toolbar is given text beside the icon
        // before the start, so a change of style shows when the saved layout was applied.
        WriteText(T + "users/user1/my.ini", "[toolbarSZK]\nTextOptions=2\n");
        QStringList log;
        TfrmMain main;
        auto *page = new TProbePage(&main, &log);
        main.AddPage(page);
        auto *toolbar = new QToolBar(page);
        toolbar->setObjectName("toolbarSZK");
        // Makes a service that only logs. The step name is copied as a pointer to a literal, while
        // the log is held by reference, so the returned function stays usable after note has
        // returned.
        auto note = [&](const char *step) { return [&log, step] { log << QString::fromLatin1(step); }; };
        main.Services.ApplyPendingRestore = [&] {
            log << "ApplyPendingRestore";
            // An empty user label proves that a pending restore is applied before the start shows
            // who is signed in.
            QVERIFY(main.panUsername->text().isEmpty());
        };
        main.Services.PointPlanObjects = [&] { log << "PointPlanObjects"; };
        main.Services.GetPlanCount = [&] {
            log << "GetPlanCount";
            return 1;
        };
        main.Services.UpdatePlanActions = note("UpdatePlanActions");
        // The plan page is opened by its opener: its command is enabled only by UpdatePlanActions.
        main.Services.OpenPlanPage = note("OpenPlanPage");
        main.Services.ApplyDefaultDateRange = [&] {
            log << "ApplyDefaultDateRange";
            QCOMPARE(ReadIniString(UsersIni(), "login", "lastlogin", ""), QStringLiteral("Alpha"));
            // The style is still the one set by hand, so the saved layout has not been applied at
            // this step. The check after the start finds the other style, which places the
            // restoring later.
            QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        };
        main.Services.AutoCheckUpdate = [&] {
            log << "AutoCheckUpdate";
            // my.ini was written with a toolbar section only, so this key can be there only if the
            // start has already added its defaults.
            QVERIFY(IniValueExists(MyIni(), "shouzhi", "showbigcolor"));
        };
        toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        TModalScript script;
        ShowAndRun(main);
        QVERIFY(script.Run().isEmpty());
        // The probe also watches actFuncPlan, yet that name must not appear, since the plan page
        // is opened through OpenPlanPage. actFuncShouZhi comes after actFuncPrice, and the module
        // number and title checked below are those of the former, the page left in front.
        QCOMPARE(log,
                 (QStringList{"ApplyPendingRestore", "PointPlanObjects", "GetPlanCount", "OpenPlanPage", "actFuncPrice",
                              "actFuncShouZhi", "actShouZhiSort", "UpdatePlanActions", "ApplyDefaultDateRange",
                              "AutoCheckUpdate"}));
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon); // layout restored last
        QCOMPARE(AppMain->CurrentModule, 1);
        QCOMPARE(main.windowTitle(), QStringLiteral("墨蕨账簿-收支"));
    }

    // Removes one of the user's files that the sync puts back, then checks that it is there again
    // by the time the first module opens.
    void syncRunsBeforeThePagesOpen()
    {
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        QFile::remove(T + "users/user1/db.ini");
        QStringList log;
        TfrmMain main;
        main.AddPage(new TProbePage(&main, &log));
        bool present = false;
        // The file is looked for at the very moment the command runs. Looking after the start
        // would also succeed if the sync had come too late.
        connect(main.Action("actFuncShouZhi"), &QAction::triggered, this,
                [&] { present = QFile::exists(T + "users/user1/db.ini"); });
        TModalScript script;
        ShowAndRun(main);
        QVERIFY(script.Run().isEmpty());
        QVERIFY(present);
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void paymodeUpgrade_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("expected");
        // With count=3 the upgrade raises the count to 4 and adds s4 after s3, keeping the CRLF
        // line ends. The added bytes are not valid UTF-8, so list and result are held as
        // QByteArray and compared byte for byte.
        QTest::newRow("count 3")
            << QByteArray("[shouzhi_paymode]\r\ncount=3\r\ns1=a\r\ns2=b\r\ns3=c\r\n")
            << QByteArray("[shouzhi_paymode]\r\ncount=4\r\ns1=a\r\ns2=b\r\ns3=c\r\ns4=\xcf\xfb\xb7\xd1\xbf\xa8\r\n");
        // A count of 5 is left alone, even though the section lists no entries at all.
        QTest::newRow("count 5") << QByteArray("[shouzhi_paymode]\r\ncount=5\r\n")
                                 << QByteArray("[shouzhi_paymode]\r\ncount=5\r\n");
        // A file without the section must come back unchanged; the upgrade must not create the
        // section.
        QTest::newRow("no section") << QByteArray("[other]\r\nk=1\r\n") << QByteArray("[other]\r\nk=1\r\n");
    }
    void paymodeUpgrade()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, expected);
        TfrmMain main;
        // CurrentUser is available once the window is made, so the path can only be set now. The
        // window is never shown, so no sign-in runs and the direct call below is what changes the
        // file.
        CurrentUser->ListIni = T + "list.ini";
        WriteBytes(CurrentUser->ListIni, list);
        main.UpgradePaymodeList();
        QCOMPARE(ReadBytes(CurrentUser->ListIni), expected);
    }

    void secondUserDoesNotSeeNewUser()
    {
        // Users are numbered in the order of this list, so Beta becomes user 2, and skiplogin
        // signs Beta in without a dialog.
        MakeUsers(T, {{"Alpha"}, {"Beta"}}, "[login]\nskiplogin=1\nlastlogin=Beta\n");
        TfrmMain main;
        TModalScript script;
        ShowAndRun(main);
        QCOMPARE(CurrentUser->UserID, 2);
        QToolButton *item = main.barMain->ItemButton(main.Action("actFuncNewUser"));
        QVERIFY(item->isHidden());
        // The command itself is refused for anyone but user 1.
        main.Action("actFuncNewUser")->trigger();
        // An empty list shows that triggering the command opened no registration dialog. Hiding
        // the item alone would not ensure that, since the action can be triggered without it.
        QVERIFY(script.Run().isEmpty());
    }

    // Four ways back to the window are tried after one sign-in: a plain show, RestoreFromTray(),
    // BringToFront() and minimising. The script holds a single answer, and the last check allows a
    // single frmUserLogin for all of them together.
    void showingAgainWhileSignedInAsksNothing()
    {
        MakeUsers(T, {{"Alpha"}});
        TModalScript script;
        script.Then(SignInAs("Alpha", "abcd"));
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        main.hide();
        ShowAndRun(main);
        main.RestoreFromTray();
        QCoreApplication::processEvents();
        // Another start asks this one to come forward.
        main.hide();
        main.BringToFront();
        QCoreApplication::processEvents();
        QVERIFY(main.isVisible());
        // Without a system tray minimising stays a plain minimise: the window is not hidden.
        main.showMinimized();
        // If minimising had queued a hide, these passes would carry it out before the check, so
        // the check cannot succeed just by coming too early.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!main.isHidden());
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
    }

    // The user signed in is kept as the last one; a start that signs in the last user without
    // asking leaves users.ini as it was (no synced save at every start).
    void theLastUserIsWrittenOnlyWhenItChanges_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<bool>("written");
        // An empty signIn means that no dialog is expected, and the test then queues no answer.
        QTest::newRow("the same user, sign-in skipped") << "skiplogin=1\nlastlogin=Alpha\n"
                                                        << "" << false;
        // There is no skiplogin here, so the dialog opens. Alpha signs in where Beta was the last
        // user, so lastlogin has to change and the file is written.
        QTest::newRow("another user") << "lastlogin=Beta\n"
                                      << "Alpha" << true;
    }

    void theLastUserIsWrittenOnlyWhenItChanges()
    {
        QFETCH(QString, login);
        QFETCH(QString, signIn);
        QFETCH(bool, written);
        MakeUsers(T, {{"Alpha"}, {"Beta"}}, "[login]\n" + login);
        // A fixed time far in the past, so that any write during the test leaves a different one.
        // Comparing contents would not do: a save of the same text leaves the bytes equal.
        const QDateTime before(QDate(2020, 1, 2), QTime(3, 4, 5));
        {
            // The file must be open for setFileTime() to work. The block closes it again before
            // the program starts to use it.
            QFile users(UsersIni());
            QVERIFY(users.open(QIODevice::ReadWrite));
            QVERIFY(users.setFileTime(before, QFileDevice::FileModificationTime));
        }
        TModalScript script;
        if (!signIn.isEmpty())
            script.Then(SignInAs(signIn, "abcd"));
        TfrmMain main;
        ShowAndRun(main);
        // The result is not compared because the rows differ in it: one opens no dialog, the other
        // opens the sign-in.
        script.Run();
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->NickName, QStringLiteral("Alpha"));
        QCOMPARE(ReadIniString(UsersIni(), "login", "lastlogin", ""), QStringLiteral("Alpha"));
        // In the first row the old time must still stand, in the second it must have changed.
        QCOMPARE(QFileInfo(UsersIni()).lastModified() != before, written);
    }

    // A standard icon of the style is made once and shared by every command that shows it: the
    // style reads its pictures anew at every ask, dozens of times while the windows are made.
    void theWindowsShareEachStandardIcon()
    {
        // The window is not shown: the actions and their icons have to be there as soon as it is
        // constructed.
        TfrmMain main;
        QList<qint64> keys;
        for (const char *name : {"actFuncPrintPreview", "actSearch", "actPriceSearchGoodsName"}) {
            auto *action = main.findChild<QAction *>(QString::fromLatin1(name));
            QVERIFY2(action, name);
            QVERIFY(!action->icon().isNull());
            // Copies of one QIcon share its data and therefore its cache key, while icons made
            // separately have different keys even if they look the same.
            keys << action->icon().cacheKey();
        }
        // Compares with a list that holds the first key three times, so the check passes only if
        // all three commands share one icon.
        QCOMPARE(keys, QList<qint64>(3, keys.first()));
    }

    // The two defaults hang together on showbigcolor. As that key exists here, its 0 is kept and
    // showbig is not added either, whereas a my.ini without it gets both, as in
    // firstStartRegistersAndSignsIn().
    void existingShowBigColorStays()
    {
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        WriteText(MyIni(), "[shouzhi]\nshowbigcolor=0\n");
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(ReadIniString(MyIni(), "shouzhi", "showbigcolor", ""), QStringLiteral("0"));
        QVERIFY(!IniValueExists(MyIni(), "shouzhi", "showbig"));
    }

    // Counts read from users.ini and copyfile.ini drive no loop by themselves: a damaged count
    // signs in at once (one pass per counted number took hours), a negative one means no user.
    void damagedCountsSignInAtOnce_data()
    {
        QTest::addColumn<QString>("userCount");
        QTest::addColumn<QString>("fileCount");
        // Each of the first two rows leaves the other count at its normal value, so a start that
        // loops over only one of the counts can be told from the row that hangs.
        QTest::newRow("user count at the 32-bit maximum") << "2147483647"
                                                          << "4";
        QTest::newRow("file count at the 32-bit maximum") << "1"
                                                          << "2147483647";
        QTest::newRow("both") << "2147483647"
                              << "2147483647";
    }
    void damagedCountsSignInAtOnce()
    {
        QFETCH(QString, userCount);
        QFETCH(QString, fileCount);
        MakeUsers(T, {{"Alpha"}});
        // Relies on the fixture writing exactly "UserCount=1", and "filecount=4" in the file
        // below, since replace() changes nothing when the text is not found. Keep these in step
        // with the fixture.
        WriteBytes(
            UsersIni(),
            QByteArray(ReadBytes(UsersIni())).replace("UserCount=1", QByteArray("UserCount=" + userCount.toLatin1())));
        const QString copyFileIni = T + "config/copyfile.ini";
        WriteBytes(
            copyFileIni,
            QByteArray(ReadBytes(copyFileIni)).replace("filecount=4", QByteArray("filecount=" + fileCount.toLatin1())));
        QFile::remove(T + "users/user1/chart.ini"); // the sync copies it again from the template
        TModalScript script;
        script.Then(SignInAs("Alpha", "abcd"));
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->UserID, 1);
        // The sync must still have copied the missing file: a damaged count may not be handled by
        // skipping the copying altogether.
        QVERIFY(QFile::exists(T + "users/user1/chart.ini"));
    }

    // Any count below zero is taken as no user, not as a base to count from: after the
    // registration UserCount is 1 and not -2, and the new user gets number 1.
    void aNegativeUserCountOffersTheFirstRegistration()
    {
        WriteText(UsersIni(), "[User]\nUserCount=-3\n");
        TModalScript script;
        script.Then(Register("Alpha", "abcd", "a@b.c")).Then(SignIn("abcd", "Alpha"));
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(script.Run(), (QStringList{"frmNewUser", "frmUserLogin"}));
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->UserID, 1);
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 1);
        QVERIFY(main.isVisible());
    }

    // A damaged users.ini (a count below zero, a binary file) offers the registration; the new
    // user never takes user1's number or folder, and user1 signs in afterwards with every row.
    void aDamagedRegistryNeverTakesARegisteredUsersFolder_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<QString>("signIn"); // who signs in after the registration
        QTest::addColumn<QString>("password");
        QTest::newRow("UserCount=-1") << QByteArray("UserCount=-1") << "Alpha"
                                      << "abcd";
        // The registry lost user1: the new user signs in, user1's folder keeps the ledger.
        QTest::newRow("binary users.ini") << QByteArray("\x00\x01\xff\xfe[\x00]\r\n\x89PNG\r\n\x1a\n") << "Gamma"
                                          << "wxyz";
    }
    void aDamagedRegistryNeverTakesARegisteredUsersFolder()
    {
        QFETCH(QByteArray, damage);
        QFETCH(QString, signIn);
        QFETCH(QString, password);
        MakeUsers(T, {{"Alpha"}});
        {
            // A complete first start makes user1's folder the way the program does. The block
            // destroys the window before the files are read below, so that what is compared later
            // is their settled state.
            TModalScript script;
            script.Then(SignInAs("Alpha", "abcd"));
            TfrmMain main;
            ShowAndRun(main);
            QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        }
        const QString db = T + "users/user1/zi.vudeva";
        {
            // Adds three rows, dated 2026-03-01 to 2026-03-03 with amounts 1 to 3. The connection
            // goes out of scope before the database file is read as bytes.
            TSqlConnection conn;
            conn.open(db);
            for (int i = 1; i <= 3; ++i)
                conn.execute(QStringLiteral("insert into shouzhi (date, kind, subkind, money) values (?, ?, ?, ?)"),
                             {QStringLiteral("2026-03-0%1").arg(i), QStringLiteral("支出"), QStringLiteral("餐饮"), i});
        }
        const QByteArray user1Db = ReadBytes(db);
        const QByteArray user1My = ReadBytes(MyIni(1));
        const QByteArray registry = ReadBytes(UsersIni());
        if (damage.startsWith("UserCount"))
            WriteBytes(UsersIni(), QByteArray(registry).replace("UserCount=1", damage));
        else
            WriteBytes(UsersIni(), damage);
        Msg::clearShown();

        TModalScript script;
        script.Then(Register("Gamma", "wxyz", "g@h.i")).Then(SignInAs(signIn, password));
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(script.Run(), (QStringList{"frmNewUser", "frmUserLogin"}));
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->NickName, signIn);
        QVERIFY(Msg::shownTexts().contains(QStringLiteral("新用户创建成功。")));
        QCOMPARE(ReadIniString(T + "users/user2/my.ini", "user", "NickName", ""), QStringLiteral("Gamma"));
        QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("Gamma"));
        // The number cannot come from the damaged registry. user1's folder is in place, so the new
        // user becomes 2 and the count is set to 2, whichever damage was done.
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 2);
        // Only the beginning is compared: a later start may add to user1's my.ini, but everything
        // that stood there before must remain.
        QCOMPARE(ReadBytes(MyIni(1)).left(user1My.size()), user1My);
        // The exact list also rules out that a working folder is left behind by the registration.
        QCOMPARE(QDir(T + "users").entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"user1", "user2"}));
        QCOMPARE(CurrentUser->UserID, signIn == QLatin1String("Alpha") ? 1 : 2);
        if (signIn == QLatin1String("Alpha")) {
            // user1, still listed, signs in with every row of the ledger.
            TSqlConnection conn;
            conn.open(db);
            QCOMPARE(conn.select(QStringLiteral("select count(*) from shouzhi"))->text(0, 0), QStringLiteral("3"));
        } else {
            // Here Gamma signed in, so nothing had reason to open user1's database and it must be
            // the same to the byte. When Alpha signs in the program uses that file, so the branch
            // above counts rows instead.
            QCOMPARE(ReadBytes(db), user1Db);
        }
    }

    // A damaged users.ini, then a start: the start says so, keeps the damaged file beside it,
    // rebuilds the user list from the user folders' my.ini files, and each user signs in with
    // their own password and sees their rows.
    void aDamagedUsersIniIsRebuiltFromTheUserFolders_data()
    {
        // The damage is a keyword and not the bytes themselves, because most of the damaged files
        // are cut from a users.ini that exists only after the test has registered two users.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("signIn");
        QTest::newRow("garbage") << "garbage"
                                 << "Alpha";
        QTest::newRow("empty") << "empty"
                               << "Alpha";
        QTest::newRow("cut off in user1") << "cut off"
                                          << "Alpha";
        QTest::newRow("count past the sections") << "count 7"
                                                 << "Alpha";
        // With a count of 1 it is user2 who would drop out, so this row signs in Beta.
        QTest::newRow("count short of the sections") << "count 1"
                                                     << "Beta";
        QTest::newRow("count missing") << "no count"
                                       << "Alpha";
        QTest::newRow("user1's section missing") << "no user1"
                                                 << "Alpha";
        QTest::newRow("user2's section missing") << "no user2"
                                                 << "Beta";
        QTest::newRow("file missing") << "no file"
                                      << "Alpha";
    }
    void aDamagedUsersIniIsRebuiltFromTheUserFolders()
    {
        QFETCH(QString, damage);
        QFETCH(QString, signIn);
        // The form in which PwdMD5 is stored: the MD5 of the password in hexadecimal. kAbcd is the
        // same for Alpha's "abcd".
        const QString betaDigest =
            QString::fromLatin1(QCryptographicHash::hash("wxyz", QCryptographicHash::Md5).toHex());
        {
            // Two users registered through the windows; Alpha keeps three rows.
            TModalScript script;
            script.Then(Register("Alpha", "abcd", "a@b.c")).Then(SignIn("abcd", "Alpha"));
            TfrmMain main;
            ShowAndRun(main);
            QCOMPARE(CurrentUser->Status, int(usLoggedIn));
            // The script can be extended after it has already answered dialogs. Beta is registered
            // from the menu while Alpha is signed in, and the count is read directly after
            // trigger() because the dialog has been answered by then.
            script.Then(Register("Beta", "wxyz", "b@c.d"));
            main.Action("actFuncNewUser")->trigger();
            QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 2);
        }
        {
            TSqlConnection conn;
            conn.open(T + "users/user1/zi.vudeva");
            for (int i = 1; i <= 3; ++i)
                conn.execute(QStringLiteral("insert into shouzhi (date, kind, subkind, money) values (?, ?, ?, ?)"),
                             {QStringLiteral("2026-03-0%1").arg(i), QStringLiteral("支出"), QStringLiteral("餐饮"), i});
        }
        const QByteArray good = ReadBytes(UsersIni());
        // Returns a copy of the good file without one section: it cuts from the section's header
        // to the next '[' or, for the last section, to the end of the file. It relies on no value
        // containing a '['.
        const auto without = [&good](const QByteArray &section) {
            const int from = good.indexOf(section);
            const int to = good.indexOf('[', from + 1);
            return QByteArray(good).remove(from, (to < 0 ? good.size() : to) - from);
        };
        // Stays empty for "empty" and "no file". For "cut off" the file ends 12 characters after
        // the start of the first "PwdMD5=", which is 7 long, so 5 digits of the digest are left.
        // "count 7" puts what follows the first 6 characters, the 7, into UserCount. The garbage
        // is given its length because a QByteArray made from the literal alone would end at the
        // first zero byte.
        QByteArray damaged;
        if (damage == QLatin1String("garbage"))
            damaged = QByteArray("\x00\x01\xff\xfe[\x00]\r\n\x89PNG\r\n\x1a\n", 16);
        else if (damage == QLatin1String("cut off"))
            damaged = good.left(good.indexOf("PwdMD5=") + 12);
        else if (damage.startsWith(QLatin1String("count ")))
            damaged = QByteArray(good).replace("UserCount=2",
                                               QByteArray(QByteArray("UserCount=") + damage.mid(6).toLatin1()));
        else if (damage == QLatin1String("no count"))
            damaged = QByteArray(good).replace("UserCount=2\r\n", "");
        else if (damage == QLatin1String("no user1"))
            damaged = without("[user1]");
        else if (damage == QLatin1String("no user2"))
            damaged = without("[user2]");
        // Stops the row if a replacement found nothing to replace, which would otherwise test an
        // undamaged file.
        QVERIFY(damaged != good);
        if (damage == QLatin1String("no file"))
            QVERIFY(QFile::remove(UsersIni()));
        else
            WriteBytes(UsersIni(), damaged);
        // The registrations above have shown messages of their own. Only with an empty record does
        // the count of one below speak for the recovery.
        Msg::clearShown();

        Program::RecoverUnfinishedChanges(); // the start
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        QVERIFY(Msg::shownTexts().first().contains(QStringLiteral("users.ini")));
        QVERIFY(Msg::shownTexts().first().contains(QStringLiteral("请用原来的用户名和密码登录")));
        const QStringList aside = QDir(T + "config").entryList({"users.ini.damaged-*"}, QDir::Files);
        // With no file there is nothing to keep, though the warning is still given. In the other
        // rows the kept copy must hold the damaged bytes unchanged and the message must name it.
        if (damage == QLatin1String("no file")) {
            QVERIFY(aside.isEmpty());
        } else {
            QCOMPARE(aside.size(), 1);
            QCOMPARE(ReadBytes(T + "config/" + aside.first()), damaged);
            QVERIFY(Msg::shownTexts().first().contains(aside.first()));
        }
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 2);
        QCOMPARE(ReadIniString(UsersIni(), "user1", "NickName", ""), QStringLiteral("Alpha"));
        QCOMPARE(ReadIniString(UsersIni(), "user1", "PwdMD5", ""), kAbcd);
        QCOMPARE(ReadIniString(UsersIni(), "user1", "Email", ""), QStringLiteral("a@b.c"));
        QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("Beta"));
        QCOMPARE(ReadIniString(UsersIni(), "user2", "PwdMD5", ""), betaDigest);
        // Read and write for the owner and nothing for others: the file holds the password
        // digests, and rebuilding it must not loosen its mode.
        QCOMPARE(ModeOf(UsersIni()), 0600u);
        // The rebuilt file is sound: the next start tells nothing.
        Msg::clearShown();
        Program::RecoverUnfinishedChanges();
        QVERIFY(Msg::shownTexts().isEmpty());

        // The sign-in offers the last signed-in name the rebuilt file kept.
        const QString kept = ReadIniString(UsersIni(), "login", "lastlogin", "");
        QString offered;
        TModalScript script;
        // Notes the name before passing the dialog on to the ordinary sign-in step, because what
        // counts is the text the program put there and not what the answer enters.
        script.Then([&](QDialog &d) {
            offered = d.findChild<QLineEdit *>(QStringLiteral("txtNickName"))->text();
            return SignInAs(signIn, signIn == QLatin1String("Alpha") ? "abcd" : "wxyz")(d);
        });
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
        // If nothing of the old login section survived, this test expects no particular name;
        // theSignInOffersANameAfterARebuild() covers that case with a single user.
        if (!kept.isEmpty())
            QCOMPARE(offered, kept);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->NickName, signIn);
        QCOMPARE(CurrentUser->UserID, signIn == QLatin1String("Alpha") ? 1 : 2);
        auto *grid = main.findChild<TDBGrid *>(QStringLiteral("grdShouZhi"));
        QVERIFY(grid);
        // The number of rows shows that the right ledger was opened: Alpha's three, or none for
        // Beta, who never entered any.
        QCOMPARE(grid->model()->rowCount(), signIn == QLatin1String("Alpha") ? 3 : 0);
    }

    // After users.ini was rebuilt, the sign-in offers the last signed-in name it kept, or the
    // only user's when nothing of it could be read.
    void theSignInOffersANameAfterARebuild_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        // The count says 5 while only user1 has a section, so the file counts as damaged, yet its
        // lastlogin can still be read and must survive the rebuild.
        QTest::newRow("the count wrong, lastlogin kept")
            << QByteArray("[User]\r\nUserCount=5\r\n[user1]\r\nUserID=1\r\n"
                          "NickName=Alpha\r\nPwdMD5=")
                + kAbcd.toLatin1() + "\r\n[login]\r\nlastlogin=Alpha\r\n";
        QTest::newRow("nothing readable") << QByteArray("\x00\x01\xff\xfe[\x00]\r\n\x89PNG\r\n", 13);
        QTest::newRow("empty") << QByteArray();
    }
    void theSignInOffersANameAfterARebuild()
    {
        QFETCH(QByteArray, damaged);
        MakeUsers(T, {{"Alpha"}}, "[login]\nlastlogin=Alpha\n");
        // MakeUsers leaves no my.ini that a rebuild could read, so the three values that identify
        // the user are written here by hand.
        WriteIniInteger(MyIni(), "user", "UserID", 1);
        WriteIniString(MyIni(), "user", "NickName", "Alpha");
        WriteIniString(MyIni(), "user", "PwdMD5", kAbcd);
        WriteBytes(UsersIni(), damaged);
        Program::RecoverUnfinishedChanges(); // the start
        QCOMPARE(Msg::shownTexts().size(), 1);
        QVERIFY(Msg::shownTexts().first().contains(QStringLiteral("请用原来的用户名和密码登录")));
        Msg::clearShown();
        QString offered;
        TModalScript script;
        script.Then([&](QDialog &d) {
            offered = d.findChild<QLineEdit *>(QStringLiteral("txtNickName"))->text();
            // Only the password is given, so the sign-in succeeds as Alpha only if the dialog
            // already offers that name.
            return SignIn("abcd")(d);
        });
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
        QCOMPARE(offered, QStringLiteral("Alpha"));
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->NickName, QStringLiteral("Alpha"));
    }

    // A start with no user yet is a first start, never damage: a fresh folder, a users.ini that
    // names nobody, and what a first registration killed half-way left. The registration is
    // offered without a word and the first user takes number 1.
    void aFirstStartIsNeverTakenForDamage_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("fresh") << "fresh";
        QTest::newRow("users.ini naming nobody") << "nobody";
        QTest::newRow("first registration killed before users.ini") << "killed";
        QTest::newRow("garbage users.ini, a working folder") << "garbage";
    }
    void aFirstStartIsNeverTakenForDamage()
    {
        // "fresh" needs no branch below, as init() has already made a folder without users.
        QFETCH(QString, state);
        if (state == QLatin1String("nobody")) {
            WriteText(UsersIni(), "[User]\nUserCount=0\n[login]\nskiplogin=0\n");
        } else if (state == QLatin1String("killed")) {
            // The killed registration: users.ini is empty and user1's folder exists, but its
            // my.ini is empty too and so names nobody. The number 1 must be given out again in
            // spite of the folder.
            WriteBytes(UsersIni(), "");
            WriteBytes(T + "users/user1/db.ini", ReadBytes(T + "config/db.ini"));
            WriteBytes(T + "users/user1/my.ini", "");
        } else if (state == QLatin1String("garbage")) {
            WriteBytes(UsersIni(), QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10));
            // The folder name is not a plain user number, so it is no registered user's folder,
            // and the unreadable users.ini beside it must not lead to a damage warning.
            WriteBytes(T + "users/user1.mojue-new-Ab12Cd/db.ini", ReadBytes(T + "config/db.ini"));
        }
        Program::RecoverUnfinishedChanges(); // the start
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(QDir(T + "config").entryList({"users.ini.damaged-*"}, QDir::Files).isEmpty());
        TModalScript script;
        script.Then(Register("Alpha", "abcd", "a@b.c")).Then(SignIn("abcd", "Alpha"));
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(script.Run(), (QStringList{"frmNewUser", "frmUserLogin"}));
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->UserID, 1);
        // Hidden entries are listed as well, so a working folder left over from the earlier
        // attempt cannot go unnoticed: user1 must be all there is.
        QCOMPARE(QDir(T + "users").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"user1"});
    }

    // What the start finds in the registry is told as what it is: a registration whose
    // completion a full disk stops is told with the full disk, and an intact users.ini is not
    // called damaged (the next start, with room, completes it); a users.ini that is a folder is
    // named as such and kept aside under a name of its own, and the registry rebuilt from the
    // user folders (or the first user registered when there are none).
    void registryTroubleAtStartIsToldAsWhatItIs_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("told");  // what the one message says, in parts
        QTest::addColumn<QStringList>("users"); // the users users.ini names afterwards
        QTest::newRow("a registration's completion stopped by a full disk")
            << "full disk" << QStringList{"Beta", "磁盘空间不足", "无法完成该用户的登记", "用户列表文件没有改变"}
            << QStringList{"Alpha"};
        QTest::newRow("users.ini a folder, a registered user's folder")
            << "folder" << QStringList{"users.ini", "是一个文件夹", "已改名保留为", "请用原来的用户名和密码登录"}
            << QStringList{"Alpha"};
        QTest::newRow("users.ini a folder, no user yet")
            << "folder, nobody" << QStringList{"users.ini", "是一个文件夹", "已改名保留为", "请新建用户"}
            << QStringList{};
    }
    void registryTroubleAtStartIsToldAsWhatItIs()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, told);
        QFETCH(QStringList, users);
        if (state == QLatin1String("full disk")) {
            MakeUsers(T, {{"Alpha"}}, "[login]\nlastlogin=Alpha\n");
            WriteIniInteger(MyIni(), "user", "UserID", 1);
            WriteIniString(MyIni(), "user", "NickName", "Alpha");
            WriteIniString(MyIni(), "user", "PwdMD5", kAbcd);
            // User 2's folder in place, users.ini not yet saved: the kill a start completes.
            QDir().mkpath(T + "users/user2");
            WriteIniInteger(MyIni(2), "user", "UserID", 2);
            WriteIniString(MyIni(2), "user", "NickName", "Beta");
            WriteIniString(MyIni(2), "user", "PwdMD5", kAbcd);
            // Called last, with nothing after it that finishes the registration. The start thus
            // finds it open: user 2's folder is complete, but users.ini still knows only Alpha.
            UserRegistry::BeginRegistration(T, 2);
        } else {
            // Creating a folder below the path of users.ini makes users.ini itself a folder. The
            // note inside shows later whether the contents were kept.
            QDir().mkpath(UsersIni() + "/inside");
            WriteText(UsersIni() + "/inside/note.txt", "kept");
            if (state == QLatin1String("folder")) {
                QDir().mkpath(T + "users/user1");
                WriteIniInteger(MyIni(), "user", "UserID", 1);
                WriteIniString(MyIni(), "user", "NickName", "Alpha");
                WriteIniString(MyIni(), "user", "PwdMD5", kAbcd);
            }
        }
        const QByteArray registry = ReadBytes(UsersIni());
        // The message texts are passed through a file in a folder of its own, outside the config
        // folder that is put on the small disk, so they can be read back the same way in both
        // branches.
        QTemporaryDir out;
        const QString said = out.filePath("said");
        // Returns 0 so that the caller can tell a completed run from the -1 that stands for a disk
        // that could not be set up.
        const auto start = [&] {
            Msg::clearShown();
            Program::RecoverUnfinishedChanges();
            TestEnv::writeFile(said, Msg::shownTexts().join("\n----\n").toUtf8());
            return 0;
        };
        if (state == QLatin1String("full disk")) {
            // Only the config folder gets the full disk, so saving users.ini fails while the user
            // folders remain readable as before.
            const int end = TestEnv::runOnSmallDisk(T + "config", 0, start);
            if (end == -1)
                QSKIP("no file system can be mounted here to fill");
            QCOMPARE(end, 0);
        } else {
            start();
        }
        // Leaving out empty parts matters when nothing was shown: splitting an empty text would
        // otherwise give one empty entry and pass for one message.
        const QStringList texts = QString::fromUtf8(TestEnv::readFile(said)).split("\n----\n", Qt::SkipEmptyParts);
        QCOMPARE(texts.size(), 1);
        for (const QString &part : told)
            QVERIFY2(texts.first().contains(part), qPrintable(texts.first()));
        // The word for "damaged" must not appear in any of the rows, since neither a full disk nor
        // a folder in the file's place is a damaged file.
        QVERIFY2(!texts.first().contains(QStringLiteral("已损坏")), qPrintable(texts.first()));
        QStringList named;
        // Looks one number past the highest user the test creates, so an extra entry would show in
        // the list. Numbers without a NickName are passed over.
        for (int n = 1; n <= 3; ++n)
            if (const QString nick = ReadIniString(UsersIni(), QStringLiteral("user%1").arg(n), "NickName", "");
                !nick.isEmpty())
                named << nick;
        QCOMPARE(named, users);
        // Asks for all kinds of entries, because what is kept aside here is a folder, which the
        // QDir::Files filter of the other tests would leave out.
        const QStringList aside = QDir(T + "config").entryList({"users.ini.damaged-*"}, QDir::AllEntries);
        if (state == QLatin1String("full disk")) {
            QCOMPARE(ReadBytes(UsersIni()), registry);
            QVERIFY(aside.isEmpty());
            // With room again, the next start completes the registration.
            Msg::clearShown();
            Program::RecoverUnfinishedChanges();
            QCOMPARE(Msg::shownTexts().size(), 1);
            QVERIFY2(Msg::shownTexts().first().contains(QStringLiteral("登记已在本次启动时完成")),
                     qPrintable(Msg::shownTexts().first()));
            QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("Beta"));
            QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 2);
        } else {
            QCOMPARE(aside.size(), 1);
            QVERIFY2(texts.first().contains(aside.first()), qPrintable(texts.first()));
            // The note is found under the new name, so the folder was moved aside with its
            // contents.
            QCOMPARE(ReadBytes(T + "config/" + aside.first() + "/inside/note.txt"), QByteArray("kept"));
            QCOMPARE(QFileInfo(UsersIni()).isDir(), false);
            // The next start tells nothing more.
            Msg::clearShown();
            Program::RecoverUnfinishedChanges();
            QVERIFY(Msg::shownTexts().isEmpty());
        }
    }

    // Quitting at the sign-in ends the program just as giving up the first registration does. That
    // my.ini is missing shows that the user's own start-up, which writes its defaults there, never
    // ran.
    void leavingTheSignInEndsTheProgram()
    {
        MakeUsers(T, {{"Alpha"}});
        TModalScript script;
        script.Then(Press("btnQuit"));
        TfrmMain main;
        QSignalSpy end(&main, &TfrmMain::ProgramEnd);
        ShowAndRun(main);
        QCOMPARE(end.count(), 1);
        QVERIFY(!main.isVisible());
        QVERIFY(!QFile::exists(MyIni()));
    }

    void registeringFromTheMenuKeepsTheSignedInUser()
    {
        MakeUsers(T, {{"Alpha", kAbcd, "a@b.c"}});
        TModalScript script;
        script.Then(SignInAs("Alpha", "abcd"));
        TfrmMain main;
        ShowAndRun(main);
        QCOMPARE(CurrentUser->UserID, 1);

        // "放弃" leaves the sign-in as it was.
        script.Then(Press("btnClose"));
        main.Action("actFuncNewUser")->trigger();
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));

        script.Then(Register("Gamma", "wxyz", "g@h.i"));
        main.Action("actFuncNewUser")->trigger();
        // Registering another user must not touch the global CurrentUser. Every field that the
        // registration could overwrite is compared with Alpha's values, including the email, which
        // is why Alpha was given one at the start.
        QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("Gamma"));
        QCOMPARE(CurrentUser->NickName, QStringLiteral("Alpha"));
        QCOMPARE(CurrentUser->UserID, 1);
        QCOMPARE(CurrentUser->MyIni, MyIni(1));
        QCOMPARE(CurrentUser->PwdMD5, kAbcd);
        QCOMPARE(CurrentUser->Email, QStringLiteral("a@b.c"));

        // The next showing signs in again, with the last signed-in name offered.
        script.Then(SignIn("abcd", "Alpha"));
        main.hide();
        ShowAndRun(main);
        // The sign-in, the abandoned and the completed registration, then a second sign-in. Unlike
        // in showingAgainWhileSignedInAsksNothing(), hiding and showing does ask again here,
        // because a user was registered in between.
        QCOMPARE(script.Run(), (QStringList{"frmUserLogin", "frmNewUser", "frmNewUser", "frmUserLogin"}));
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(script.Remaining(), 0);
    }

    void settingsCommandAndUseCount()
    {
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        WriteText(MyIni(), "[shouzhi]\nshowusecount=1\n");
        QStringList log;
        TfrmMain main;
        main.AddPage(new TProbePage(&main, &log));
        // While Services.ShowSetup is unset the command is disabled. Setting the service is not
        // enough: UpdateServiceActions() has to be called to enable it.
        QVERIFY(!main.Action("actFuncSetup")->isEnabled());
        bool reload = false;
        // Stands for the settings window: it leaves module 6 as the current one and asks for a
        // reload or not. The flag is captured by reference, so changing it later alters the next
        // call without setting the service again.
        main.Services.ShowSetup = [&] {
            log << "frmSetup";
            AppMain->CurrentModule = 6;
            AppMain->NeedReload = reload;
        };
        main.UpdateServiceActions();
        QVERIFY(main.Action("actFuncSetup")->isEnabled());
        ShowAndRun(main);
        QCOMPARE(main.panUseCount->text(), QStringLiteral("第%1次使用").arg(main.StartCount()));
        QVERIFY(!main.panUseCount->isHidden());

        log.clear();
        WriteIniBool(MyIni(), "shouzhi", "showusecount", false);
        main.Action("actFuncSetup")->trigger();
        // Without NeedReload the command only shows the settings and applies them, here by hiding
        // the use count. No page is opened again, so module 6 stays current.
        QCOMPARE(log, QStringList{"frmSetup"});
        QCOMPARE(AppMain->CurrentModule, 6);
        QVERIFY(main.panUseCount->isHidden());

        reload = true;
        main.Action("actFuncSetup")->trigger();
        // The log was not cleared in between, so the first entry is from the earlier call. With
        // NeedReload set, actFuncShouZhi runs after the settings and module 1 is current again.
        QCOMPARE(log, (QStringList{"frmSetup", "frmSetup", "actFuncShouZhi"}));
        QCOMPARE(AppMain->CurrentModule, 1);
    }

    void exitEndsTheProgramAndKeepsTheCounter()
    {
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        TfrmMain main;
        QSignalSpy end(&main, &TfrmMain::ProgramEnd);
        ShowAndRun(main);
        // Taken after the start has done its own counting, so the comparison at the end concerns
        // only what leaving the program does to the file.
        const QByteArray counter = ReadBytes(StartCounter::FilePath());
        main.barMain->ItemButton(main.Action("actFuncExit"))->click();
        QCOMPARE(end.count(), 1);
        QVERIFY(!main.isVisible());
        // Both globals are already null while the window object still exists, so nothing that runs
        // after the exit may use them.
        QVERIFY(!AppMain && !CurrentUser);
        QCOMPARE(ReadBytes(StartCounter::FilePath()), counter);
    }

    void internetIndicator()
    {
        TfrmMain main;
        QCOMPARE(main.panInternet->text(), QStringLiteral("互联网没有连接"));
        QVERIFY(!AppMain->Online);
        InternetState::SetTestState(true);
        // Calls the timer's handler directly, so the test need not wait for the timer. The label
        // and AppMain->Online must change together.
        main.tmrCheckInternetTimer();
        QCOMPARE(main.panInternet->text(), QStringLiteral("互联网连接"));
        QVERIFY(AppMain->Online);
    }

    void shortPluginDescriptorDoesNotStopTheCreation()
    {
        WriteText(T + "plugin/demo.txt", "Name:Demo\nA:1\nB:2\nC:3\nD:4\n");
        TfrmMain main;
        QCOMPARE(AppMain->PluginCount, 1);
        // For the line "Name:Demo" the stored value is the part after the colon. The descriptor
        // has only five lines, and the plugin is still counted and no message shown.
        QCOMPARE(AppMain->Plugins[0].Values[0], QStringLiteral("Demo"));
        QCOMPARE(main.panInternet->text(), QStringLiteral("互联网没有连接"));
        QVERIFY(Msg::shownTexts().isEmpty());
    }
};

MOJUE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
