// Sign-in: the password check through the real window, skip sign-in, the skip setting, keys.
#include "TestMain.h"

#include "MainwinFixture.h"
#include "mainwin/uMain.h"
#include "mainwin/uUserLogin.h"
#include "platform/Messages.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>

using namespace Fixture;

// Each test and data row gets its own program folder, user list and main window from init(). Tests
// of the whole sign-in queue their dialog steps in a TModalScript and then call DoUserLogin(),
// which blocks while the window is open; the others drive a TfrmUserLogin directly after giving it
// the user record. Both kinds read the outcome from the global CurrentUser and from the recorded
// messages.
class TestUserLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv::ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_main;
    // Program folder path. File names are appended to it directly, so it has to end with a
    // separator.
    QString T;

    QString UsersIni() const { return T + "config/users.ini"; }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        T = m_folder->path();
        // One user whose stored digest matches the password "abcd". The tests that need other
        // users or a [login] section call MakeUsers again over this.
        MakeUsers(T, {{"Alpha", kAbcd, "a@b.c"}});
        m_main = std::make_unique<TfrmMain>();
        Msg::clearShown();
    }
    void cleanup()
    {
        // The window goes first, while its program folder still exists.
        m_main.reset();
        m_folder.reset();
    }

    void signInThroughTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << "Alpha"
                               << "abcd" << true;
        // Names are compared with case: "alpha" does not match the stored "Alpha", even with the
        // right password.
        QTest::newRow("other case") << "alpha"
                                    << "abcd" << false;
        QTest::newRow("wrong password") << "Alpha"
                                        << "wrong" << false;
        QTest::newRow("unknown") << "Nobody"
                                 << "abcd" << false;
    }
    void signInThroughTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        bool stayedOpen = false;
        TModalScript script;
        script.Then([&](QDialog &d) -> int {
            // The cast is unchecked and relies on the login window being the first dialog to open;
            // the script's list of dialog names confirms that afterwards.
            auto *login = static_cast<TfrmUserLogin *>(&d);
            STEP_COMPARE(login->windowTitle(), QStringLiteral("墨蕨账簿-用户登录"));
            // focusWidget() gives the child that would have the focus, so the check does not
            // depend on the window being active on the desktop.
            STEP_COMPARE(login->focusWidget(), static_cast<QWidget *>(login->txtPassword));
            login->txtNickName->setText(name);
            login->txtPassword->setText(password);
            login->btnUserLoginOK->click();
            // After a refusal the window stays open with the whole name selected, ready to be
            // overtyped. The script then has to quit it itself, or DoUserLogin() would not return.
            if (!ok) {
                stayedOpen = login->isVisible();
                STEP_COMPARE(login->focusWidget(), static_cast<QWidget *>(login->txtNickName));
                STEP_COMPARE(login->txtNickName->selectedText(), name);
                login->btnQuit->click();
            }
            return d.result();
        });
        m_main->DoUserLogin();
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
        if (ok) {
            QVERIFY(Msg::shownTexts().isEmpty());
            QCOMPARE(CurrentUser->Status, int(usLoggedIn));
            QCOMPARE(CurrentUser->UserID, 1);
            QCOMPARE(CurrentUser->NickName, QStringLiteral("Alpha"));
            QCOMPARE(CurrentUser->Email, QStringLiteral("a@b.c"));
            QCOMPARE(CurrentUser->PwdMD5, kAbcd);
            // The folder follows from the user's number, 1 giving users/user1/, and the four ini
            // paths lie inside it.
            QCOMPARE(CurrentUser->UserDir, T + "users/user1/");
            QCOMPARE(CurrentUser->MyIni, T + "users/user1/my.ini");
            QCOMPARE(CurrentUser->ListIni, T + "users/user1/list.ini");
            QCOMPARE(CurrentUser->ChartIni, T + "users/user1/chart.ini");
            QCOMPARE(CurrentUser->PlanIni, T + "users/user1/plan.ini");
        } else {
            QVERIFY(stayedOpen);
            QCOMPARE(Msg::shownTexts(), QStringList{"用户名或者密码错误，请重新输入。"});
            QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
            QCOMPARE(CurrentUser->Status, int(usNotLoggedIn));
        }
    }

    // The sign-in follows a user folder that is a link to a folder elsewhere, as the recovery at
    // the start does; a user's file that is a link it refuses, as the recovery does, naming the
    // file, and the window stays for another try.
    void linksInPlaceOfTheUsersFiles_data()
    {
        QTest::addColumn<QString>("linked"); // what is a link to the same thing kept elsewhere
        QTest::addColumn<bool>("ok");
        // Only the folder may be a link; each file inside it is refused when it is one.
        QTest::newRow("the user folder") << "users/user1" << true;
        QTest::newRow("the database") << "users/user1/zi.vudeva" << false;
        QTest::newRow("my.ini") << "users/user1/my.ini" << false;
        QTest::newRow("list.ini") << "users/user1/list.ini" << false;
    }
    void linksInPlaceOfTheUsersFiles()
    {
        QFETCH(QString, linked);
        QFETCH(bool, ok);
        // The rename below needs the linked item to exist. The database and my.ini are written
        // here, while list.ini has to be there from the set-up already.
        WriteText(T + "users/user1/zi.vudeva", "");
        WriteText(T + "users/user1/my.ini", "[user]\nNickName=Alpha\n");
        QTemporaryDir elsewhere;
        // Keeps only the last part of the path: "users/user1" becomes "user1" in the other folder,
        // and "users/user1/my.ini" becomes "my.ini".
        const QString real = elsewhere.filePath(QFileInfo(linked).fileName());
        QVERIFY(QFile::rename(T + linked, real));
        // The real item has moved away, which frees its old path for the link; QFile::link takes
        // the target first and the link's name second.
        QVERIFY(QFile::link(real, T + linked));
        bool stayedOpen = false;
        TModalScript script;
        script.Then([&](QDialog &d) -> int {
            auto *login = static_cast<TfrmUserLogin *>(&d);
            login->txtNickName->setText("Alpha");
            login->txtPassword->setText("abcd");
            login->btnUserLoginOK->click();
            if (!ok) {
                stayedOpen = login->isVisible();
                login->btnQuit->click();
            }
            return d.result();
        });
        m_main->DoUserLogin();
        if (ok) {
            QVERIFY(Msg::shownTexts().isEmpty());
            QCOMPARE(CurrentUser->Status, int(usLoggedIn));
            // The record keeps the path through the link, not the place the link points to.
            QCOMPARE(CurrentUser->UserDir, T + "users/user1/");
            return;
        }
        QVERIFY(stayedOpen);
        QCOMPARE(CurrentUser->Status, int(usNotLoggedIn));
        // Checked before first() is called, which must not be used on an empty list.
        QCOMPARE(Msg::shownTexts().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        const QString text = Msg::shownTexts().first();
        // The one warning has to say that a symbolic link is the reason, and name both the file
        // and the user's folder, the latter with the platform's separators.
        QVERIFY2(text.contains(QStringLiteral("符号链接")), qPrintable(text));
        QVERIFY2(text.contains(QFileInfo(linked).fileName()), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(T + "users/user1")), qPrintable(text));
    }

    void nameIsFilledFromTheLastSignIn()
    {
        MakeUsers(T, {{"Alpha"}, {"Beta"}}, "[login]\nlastlogin=Beta\n");
        TModalScript script;
        script.Then(SignIn("abcd", "Beta"));
        m_main->DoUserLogin();
        // Beta is second in the list, hence 2; Alpha would have given 1.
        QCOMPARE(CurrentUser->UserID, 2);

        // Without lastlogin the record's name is taken (the user registered just before).
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        // Set by hand because the sign-in above was Beta's; with no lastlogin in the new file,
        // this is the only source of the name.
        CurrentUser->NickName = "Alpha";
        script.Then(SignIn("abcd", "Alpha"));
        m_main->DoUserLogin();
        QCOMPARE(CurrentUser->UserID, 1);
    }

    void skipSignIn()
    {
        MakeUsers(T, {{"Alpha", kAbcd, "a@b.c"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        const QByteArray before = ReadBytes(UsersIni());
        // Has no steps: an empty result from Run() shows that no dialog was opened.
        TModalScript script;
        m_main->DoUserLogin();
        QVERIFY(script.Run().isEmpty());
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->UserID, 1);
        QCOMPARE(CurrentUser->Email, QStringLiteral("a@b.c"));
        // The stored digest, not the digest of the empty password field.
        QCOMPARE(CurrentUser->PwdMD5, kAbcd);
        // Skipping only reads users.ini; the file must stay the same to the last byte.
        QCOMPARE(ReadBytes(UsersIni()), before);
    }

    // skiplogin=1 is not enough by itself: when lastlogin names nobody in the list, the window
    // opens and an ordinary sign-in follows.
    void skipSignInWithAnUnknownLastUserAsks()
    {
        MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Ghost\n");
        TModalScript script;
        script.Then([](QDialog &d) {
            Type(d, "txtNickName", "Alpha");
            Type(d, "txtPassword", "abcd");
            Click(d, "btnUserLoginOK");
            return d.result();
        });
        m_main->DoUserLogin();
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->NickName, QStringLiteral("Alpha"));
    }

    void skipSettingIsWrittenOnSignIn_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("checked") << true;
        QTest::newRow("unchecked") << false;
    }
    void skipSettingIsWrittenOnSignIn()
    {
        QFETCH(bool, checked);
        TModalScript script;
        script.Then([&](QDialog &d) -> int {
            auto *box = d.findChild<QCheckBox *>("chkSkipLogin");
            STEP_COMPARE(box->text(), QStringLiteral("下次跳过用户登录"));
            STEP_VERIFY(!box->isChecked());
            // click() acts as the user's mouse would and emits clicked, which setChecked() would
            // not.
            if (checked)
                box->click();
            Type(d, "txtNickName", "Alpha");
            Type(d, "txtPassword", "abcd");
            Click(d, "btnUserLoginOK");
            return d.result();
        });
        m_main->DoUserLogin();
        // The default "none" tells a missing key from a stored 0, so the unchecked row proves that
        // 0 is really written.
        QCOMPARE(ReadIniString(UsersIni(), "login", "skiplogin", "none"), checked ? QString("1") : QString("0"));
        // Ticking the box tells the user where to bring the window back; leaving it alone shows
        // nothing.
        QCOMPARE(Msg::shownTexts(),
                 checked ? QStringList{"您可以在主窗口的\"设置\"-\"用户\"功能中\r\n恢复显示登录窗口。"}
                         : QStringList());
    }

    // The first click ticks the box and brings up the hint, the second clears it silently, so one
    // message remains after both.
    void uncheckingShowsNothing()
    {
        TfrmUserLogin login;
        login.SetUserRecord(CurrentUser);
        login.chkSkipLogin->click();
        login.chkSkipLogin->click();
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
    }

    void keys()
    {
        TfrmUserLogin login;
        login.SetUserRecord(CurrentUser);
        login.show();
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Return in a text
        // field would then press one of them instead of reaching the behaviour tested below.
        QVERIFY(!login.btnUserLoginOK->autoDefault() && !login.btnQuit->autoDefault());
        QCOMPARE(login.txtNickName->maxLength(), 16);
        QCOMPARE(login.txtPassword->maxLength(), 16);
        // The password shows as "*", one a character.
        QCOMPARE(login.txtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(
            login.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, login.txtPassword),
            int('*'));
        login.txtNickName->setText("Alpha");
        // Return in the name field only moves on to the password. No sign-in is tried, hence no
        // message yet.
        QTest::keyClick(login.txtNickName, Qt::Key_Return);
        QCOMPARE(login.focusWidget(), login.txtPassword);
        QVERIFY(Msg::shownTexts().isEmpty());
        login.txtPassword->setText("wrong");
        // Return in the password field does try to sign in: a wrong password warns and keeps the
        // window, the right one closes it.
        QTest::keyClick(login.txtPassword, Qt::Key_Return);
        QCOMPARE(Msg::shownTexts(), QStringList{"用户名或者密码错误，请重新输入。"});
        QVERIFY(login.isVisible());
        login.txtPassword->setText("abcd");
        QTest::keyClick(login.txtPassword, Qt::Key_Return);
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QVERIFY(!login.isVisible());
        // Still the single warning from the wrong password; the successful try added none.
        QCOMPARE(Msg::shownTexts().size(), 1);
    }

    void leaving_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("window close") << 2;
    }
    void leaving()
    {
        QFETCH(int, how);
        TfrmUserLogin login;
        login.SetUserRecord(CurrentUser);
        // A starting value other than the expected one, so the check below passes only if leaving
        // the window really sets the status.
        CurrentUser->Status = usDirCreated;
        login.show();
        if (how == 0)
            login.btnQuit->click();
        else if (how == 1)
            QTest::keyClick(&login, Qt::Key_Escape);
        else
            login.close();
        QCOMPARE(CurrentUser->Status, int(usNotLoggedIn));
        QVERIFY(!login.isVisible());
        // The title bar offers no close button, but a close request can still arrive by other
        // means, which is why close() is among the ways tried.
        QVERIFY(!(login.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void statusBarShowsTheVersion()
    {
        // Has to come before the window is built: the label is read without showing the window or
        // running an event loop.
        QCoreApplication::setApplicationVersion("3.0.1.2");
        TfrmUserLogin login;
        QVERIFY(login.findChild<QLabel *>("panVersion"));
        QCOMPARE(login.findChild<QLabel *>("panVersion")->text(), QStringLiteral("版本:3.0.1.2"));
        // The clock has its text from construction too, with no timer tick needed.
        QVERIFY(!login.findChild<QLabel *>("panClock")->text().isEmpty());
    }
};

MOJUE_TEST_MAIN(TestUserLogin)
#include "tst_userlogin.moc"
