// New-user window: validators, registration (files written exactly), refusals, rollback of a
// failed registration, trimmed names, key handling.
#include "TestMain.h"

#include "MainwinFixture.h"
#include "mainwin/uMain.h"
#include "mainwin/uNewUser.h"
#include "mainwin/uProgram.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TInputValidator.h"
#include "store/TIntent.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QDirIterator>
#include <QLabel>
#include <QStyle>

#include <csignal>

using namespace Fixture;

// Drives the real new-user dialog against a throwaway program folder and checks both what it tells
// the user and what it leaves on disk. init() builds the folder, the main window and the dialog,
// and hands the dialog the global CurrentUser. The tests then fill the three fields, click or
// press keys, and read back the recorded messages, CurrentUser and the files under config/ and
// users/. Each slot ending in _data feeds rows to the test of the same name. The kill tests
// register in a child process that dies at a numbered step, and the parent carries on with the
// files it left. Recorded messages pile up until Msg::clearShown(), so a test with several actions
// clears them in between.
class TestNewUser : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv::ProgramFolder> m_folder;
    // Parent of the dialog and so its owner: m_dlg must not be deleted on its own, and it dangles
    // from cleanup() until the next init().
    std::unique_ptr<TfrmMain> m_main;
    TfrmNewUser *m_dlg = nullptr;
    // Root of the program folder, set in init(). Paths are made by plain concatenation (T +
    // "config/..."), so it has to end in a slash.
    QString T;

    // The list of registered users: [User] holds UserCount, and each user has a section [user1],
    // [user2] and so on. It does not exist until the first registration or MakeUsers().
    QString UsersIni() const { return T + "config/users.ini"; }

    // Every entry in a folder (hidden ones too), sorted.
    static QStringList Entries(const QString &folder)
    {
        // Hidden and System matter: without them dot files and broken links would be left out, and
        // a leftover could pass unnoticed.
        QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // QDir sorts without regard to case by default. Sorting again gives the order of
        // QStringList::sort(), which the expected lists use.
        names.sort();
        return names;
    }
    // The files a registration copies: those copyfile.ini lists that config/ holds.
    QStringList Templates() const
    {
        // Keeps the order of copyfile.ini, so callers that compare with Entries() have to sort
        // first.
        QStringList names;
        const QString list = T + "config/copyfile.ini";
        const int count = ReadIniInteger(list, "user_file", "filecount", 0);
        // The keys count from 1: file1, file2 up to filecount. Without the list, count is 0 and
        // the result is empty.
        for (int i = 1; i <= count; ++i) {
            const QString name = ReadIniString(list, "user_file", QStringLiteral("file%1").arg(i), "");
            // A listed file that config/ lacks is skipped. A missing key is skipped too: its name
            // is "", and config/ itself is not a file.
            if (QFileInfo(T + "config/" + name).isFile())
                names << name;
        }
        return names;
    }

    // setText() replaces the whole text, cuts it to the field's maxLength and leaves the focus
    // where it was.
    void Fill(const QString &nick, const QString &password, const QString &email)
    {
        m_dlg->txtNickName->setText(nick);
        m_dlg->txtPassword->setText(password);
        m_dlg->txtEmail->setText(email);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for each data row, so no row sees
    // the files of the one before.
    void init()
    {
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        T = m_folder->path();
        m_main = std::make_unique<TfrmMain>();
        m_dlg = new TfrmNewUser(m_main.get());
        // The dialog reports its outcome through this record: the tests read Status, UserID,
        // NickName and PwdMD5 from it.
        m_dlg->SetUserRecord(CurrentUser);
        // The tests tell success from refusal by whether the dialog is still visible, so it has to
        // start out shown.
        m_dlg->show();
        // Drops whatever was recorded while the windows were built, so that shownTexts() holds
        // just what the test itself causes.
        Msg::clearShown();
    }
    // Undoes init() in reverse: the windows go while their folder still exists.
    void cleanup()
    {
        m_main.reset(); // frees the dialog with it
        m_folder.reset();
    }

    // Each row is a field kind, a text and the message expected beside the field. An empty message
    // means that the text is valid.
    void validators_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const int nick = TInputValidator::vkUserName, pwd = TInputValidator::vkPassword,
                  mail = TInputValidator::vkEmail;
        // Three characters are refused and the four of "Ab_9" below pass, which fixes the minimum
        // at four.
        QTest::newRow("short") << nick << "abc"
                               << "用户昵称短了一些";
        // This row and the next sit on both sides of the upper limit: 17 is refused, 16 passes.
        QTest::newRow("17 chars") << nick << QString(17, 'a') << "用户昵称太长了";
        QTest::newRow("16 chars") << nick << QString(16, 'a') << "";
        QTest::newRow("letters digits _") << nick << "Ab_9"
                                          << "";
        QTest::newRow("blank inside") << nick << "ab cd"
                                      << "用户名不太符合要求哦";
        // Four characters, so the length is fine and the refusal comes from the character set
        // alone.
        QTest::newRow("chinese") << nick << "张三ab"
                                 << "用户名不太符合要求哦";
        // U+3000 counts as white space in Unicode. A trim that removed it would leave the valid
        // "abcd", so the refusal shows that it stays in the text.
        QTest::newRow("ideographic space") << nick << QString::fromUtf8("\u3000abcd") << "用户名不太符合要求哦";
        // The Kelvin sign folds to "k" when case is ignored, so a case-insensitive match on a-z
        // could let it through.
        QTest::newRow("kelvin sign") << nick << QString::fromUtf8("\u212Aabc") << "用户名不太符合要求哦";
        // The same trap with U+017F, which folds to "s".
        QTest::newRow("long s") << nick << QString::fromUtf8("\u017Fabc") << "用户名不太符合要求哦";
        // Three characters with a blank inside break both rules. The message about the characters
        // wins over the one about the length.
        QTest::newRow("chars before length") << nick << "a b"
                                             << "用户名不太符合要求哦";
        // An empty field shows no message, so the label stays hidden until something is typed.
        QTest::newRow("empty") << nick << ""
                               << "";
        // Blanks and tabs at the ends are dropped before the check, which then sees "abcd".
        QTest::newRow("trimmed") << nick << "  abcd\t"
                                 << "";
        QTest::newRow("line break at end") << nick << "abcd\n"
                                           << "";
        // The literal is split because a hex escape takes every hex digit that follows: "\x01cd"
        // in one piece would be read as a single escape.
        QTest::newRow("control inside") << nick
                                        << "ab\x01"
                                           "cd"
                                        << "用户名不太符合要求哦";
        QTest::newRow("pwd short") << pwd << "abc"
                                   << "密码短了一些";
        QTest::newRow("pwd long") << pwd << QString(17, '1') << "密码长了一些";
        // Five characters, a valid length, so the hyphen alone causes the refusal.
        QTest::newRow("pwd chars") << pwd << "ab-cd"
                                   << "密码格式好像不太符合要求哦";
        QTest::newRow("pwd ok") << pwd << "abcd"
                                << "";
        // Dot, hyphen and underscore are all allowed before the @.
        QTest::newRow("mail ok") << mail << "a.b-c_d@x.y"
                                 << "";
        // Something has to follow the @, and the next row allows just one @.
        QTest::newRow("mail at end") << mail << "a@"
                                     << "电子邮件格式好像还不太对哦！";
        QTest::newRow("mail two at") << mail << "a@b@c"
                                     << "电子邮件格式好像还不太对哦！";
        QTest::newRow("mail blank") << mail << "a b@c"
                                    << "电子邮件格式好像还不太对哦！";
        QTest::newRow("mail empty") << mail << ""
                                    << "";
        // Passes for two reasons: the outer blanks are trimmed, and a domain needs no dot.
        QTest::newRow("mail trimmed") << mail << " a@b "
                                      << "";
    }
    void validators()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Picks the field and, below, its label by kind. Anything that is neither a user name nor
        // a password falls through to the e-mail.
        QLineEdit *field = kind == TInputValidator::vkUserName ? m_dlg->txtNickName
            : kind == TInputValidator::vkPassword              ? m_dlg->txtPassword
                                                               : m_dlg->txtEmail;
        QLabel *label = kind == TInputValidator::vkUserName ? m_dlg->lblValNickName
            : kind == TInputValidator::vkPassword           ? m_dlg->lblValPassword
                                                            : m_dlg->lblValEmail;
        // setText() cuts to maxLength. With the password field's limit of 16, the 17-digit row
        // would shrink to a valid password and its message could not appear. 32767 is the
        // QLineEdit default.
        field->setMaxLength(32767);
        field->setText(text);
        // The label follows the typing: message shown while invalid, hidden while valid.
        QCOMPARE(label->isHidden(), message.isEmpty());
        // The wording is compared for invalid rows only; for a valid one it is enough that the
        // label is hidden.
        if (!message.isEmpty())
            QCOMPARE(label->text(), message);
    }

    void validatorLabelsAndFieldLimits()
    {
        QCOMPARE(m_dlg->lblValNickName->styleSheet(), QStringLiteral("color: rgb(128, 64, 0); font-weight: normal;"));
        QCOMPARE(m_dlg->txtPassword->maxLength(), 16);
        QCOMPARE(m_dlg->txtPassword->echoMode(), QLineEdit::Password);
        // Asks the style with the field as its widget, so the answer is the mask character this
        // very field gets.
        QCOMPARE(
            m_dlg->txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, m_dlg->txtPassword),
            int('*'));
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("墨蕨账簿-建立新用户"));
        // The title bar offers no close button. Escape and close() still work and are covered by
        // escapeAndClosingAbandon().
        QVERIFY(!(m_dlg->windowFlags() & Qt::WindowCloseButtonHint));
        // Enter in a line edit presses an autoDefault button of a QDialog. With that on, Enter in
        // the nickname could register the user instead of just checking the name.
        QVERIFY(!m_dlg->btnNewUserOK->autoDefault() && !m_dlg->btnClose->autoDefault());
        // A disabled field is valid whatever it holds.
        m_dlg->txtNickName->setText("x");
        // "x" is too short and would be invalid in an enabled field, so the result below comes
        // from the disabled state.
        m_dlg->txtNickName->setEnabled(false);
        QVERIFY(m_dlg->valNickName->IsValid());
    }

    // Compares whole files, not single keys, so a change in key order, line ends or unrelated
    // sections fails as well.
    void registrationWritesTheUserExactly()
    {
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        const QByteArray before = ReadBytes(UsersIni());
        // gone.ini is listed but not in config/. It must be passed over without an error and
        // without an empty copy.
        WriteText(T + "config/copyfile.ini",
                  "[user_file]\nfilecount=3\nfile1=db.ini\nfile2=gone.ini\nfile3=notes.txt\n");
        WriteText(T + "config/notes.txt", "笔记");
        WriteText(T + "config/db.ini", "[version]\nver=1\ncopymode=over\n");
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnNewUserOK->click();

        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
        QCOMPARE(CurrentUser->Status, int(usNewUserCreated));
        QVERIFY(!m_dlg->isVisible());
        // Two users are registered, so the new one gets number 3.
        QCOMPARE(CurrentUser->UserID, 3);
        QCOMPARE(CurrentUser->NickName, QStringLiteral("Gamma"));
        QCOMPARE(CurrentUser->PwdMD5, kAbcd);
        // After a registration the record keeps the MD5 of the password and no longer the typed
        // text.
        QVERIFY(CurrentUser->Password.isEmpty());

        const QString dir = T + "users/user3/";
        // my.ini plus the two templates that exist. gone.ini is missing here, as it is in config/.
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList{"db.ini", "my.ini", "notes.txt"}));
        QCOMPARE(ReadBytes(dir + "db.ini"), ReadBytes(T + "config/db.ini"));
        QCOMPARE(
            ReadBytes(dir + "my.ini"),
            QByteArray("[user]\r\nUserID=3\r\nNickName=Gamma\r\nPwdMD5=" + kAbcd.toLatin1() + "\r\nEmail=g@h.i\r\n"));
        const QByteArray after = ReadBytes(UsersIni());
        const int user3 = after.indexOf("[user3]");
        // Greater than 0 rules out both a missing section (-1) and one placed ahead of the older
        // content.
        QVERIFY(user3 > 0);
        QCOMPARE(
            after.mid(user3),
            QByteArray("[user3]\r\nUserID=3\r\nNickName=Gamma\r\nPwdMD5=" + kAbcd.toLatin1() + "\r\nEmail=g@h.i\r\n"));
        // Everything before the new section has to be the old file byte for byte, apart from the
        // count going from 2 to 3.
        QCOMPARE(after.left(user3), QByteArray(before).replace("UserCount=2", "UserCount=3"));
        // Folder and files belong to the owner alone: 0700 for the folder, 0600 for my.ini and
        // users.ini.
        QCOMPARE(ModeOf(dir), 0700u);
        QCOMPARE(ModeOf(dir + "my.ini"), 0600u);
        QCOMPARE(ModeOf(UsersIni()), 0600u);
    }

    void firstRegistrationCreatesUsersIni()
    {
        // The starting point of this test: a new program folder has no users.ini, so the
        // registration has to create it and count from 0 to 1.
        QVERIFY(!QFile::exists(UsersIni()));
        Fill("Alpha", "abcd", "a@b.c");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(CurrentUser->Status, int(usNewUserCreated));
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 1);
        QCOMPARE(ReadIniString(UsersIni(), "user1", "NickName", ""), QStringLiteral("Alpha"));
        // Every file copyfile.ini lists and config/ holds is in the new folder.
        const int count = ReadIniInteger(T + "config/copyfile.ini", "user_file", "filecount", 0);
        for (int i = 1; i <= count; ++i) {
            const QString name =
                ReadIniString(T + "config/copyfile.ini", "user_file", QStringLiteral("file%1").arg(i), "");
            if (QFile::exists(T + "config/" + name))
                QCOMPARE(ReadBytes(T + "users/user1/" + name), ReadBytes(T + "config/" + name));
        }
    }

    // leftover tells whether users/user3 exists beforehand. focus is the objectName of the field
    // that must end up focused.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("leftover");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("exists") << "Alpha"
                                << "abcd"
                                << "a@b.c" << false << "用户名已经存在，请重新输入。"
                                << "txtNickName";
        // The name is trimmed before it is compared with the registered ones, so blanks around it
        // do not make it new.
        QTest::newRow("exists trimmed") << " Alpha "
                                        << "abcd"
                                        << "a@b.c" << false << "用户名已经存在，请重新输入。"
                                        << "txtNickName";
        // Shorter than four characters. The other two fields are valid, so the message can only
        // come from the name; the rows below do the same for their field.
        QTest::newRow("bad name") << "abc"
                                  << "abcd"
                                  << "a@b.c" << false << "用户名不规范，请重新输入。"
                                  << "txtNickName";
        QTest::newRow("bad password") << "Gamma"
                                      << "ab"
                                      << "a@b.c" << false << "密码不合规范，请重新输入。"
                                      << "txtPassword";
        QTest::newRow("bad email") << "Gamma"
                                   << "abcd"
                                   << "x@" << false << "电子邮件格式不规范，请重新输入。"
                                   << "txtEmail";
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, nick);
        QFETCH(QString, password);
        QFETCH(QString, email);
        QFETCH(bool, leftover);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        if (leftover)
            QDir().mkpath(T + "users/user3");
        // Taken after MakeUsers(), so the comparison below shows that the refused click changed no
        // byte.
        const QByteArray before = ReadBytes(UsersIni());
        Fill(nick, password, email);
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(), QStringList{message});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        QCOMPARE(ReadBytes(UsersIni()), before);
        QCOMPARE(QFileInfo::exists(T + "users/user3"), leftover);
        QVERIFY(m_dlg->isVisible());
        QVERIFY(CurrentUser->Status != usNewUserCreated);
        if (!focus.isEmpty()) {
            // Finds the field by objectName, so the dialog has to name its line edits like its
            // members.
            auto *field = m_dlg->findChild<QLineEdit *>(focus);
            QCOMPARE(m_dlg->focusWidget(), field);
            // The whole text is selected, so that typing replaces the refused entry.
            QCOMPARE(field->selectedText(), field->text());
        }
    }

    void folderThatCannotBeMadeStopsAtOneWarning()
    {
        // users/ is a file here: the user folder cannot be made.
        QDir(T + "users").removeRecursively();
        // With a plain file in the way, no folder can be created below users/. The directory has
        // to be removed first to free the name.
        WriteBytes(T + "users", "not a folder");
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"创建用户路径错误。"});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        // The folder is made before the user is listed: when that fails, users.ini is not even
        // created.
        QVERIFY(!QFile::exists(UsersIni()));
        QCOMPARE(CurrentUser->Status, int(usDirFailed));
        QVERIFY(m_dlg->isVisible());
    }

    // The duplicate check respects case: "alpha" is a new name beside "Alpha". The empty e-mail
    // also shows that this field is optional.
    void nameInAnotherCaseIsAccepted()
    {
        MakeUsers(T, {{"Alpha"}});
        Fill("alpha", "abcd", "");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("alpha"));
    }

    void namesAreStoredTrimmed()
    {
        Fill("  Alpha\t", "abcd", " a@b.c ");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(CurrentUser->NickName, QStringLiteral("Alpha"));
        // The line end directly after the value proves that no blank or tab was written behind the
        // name.
        QVERIFY(ReadBytes(UsersIni()).contains("NickName=Alpha\r\n"));
        QVERIFY(ReadBytes(UsersIni()).contains("Email=a@b.c\r\n"));
    }

    // A folder left by an interrupted registration (its number is above the count, so no
    // registered user has it) is moved aside, never deleted, and the registration goes on.
    void aLeftoverFolderIsMovedAsideAndTheRegistrationGoesOn()
    {
        // The name of the folder moved aside contains the time, so the clock is fixed: 2026-03-04
        // 12:05:06 gives user3.incomplete-20260304-120506.
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(12, 5, 6)));
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        WriteBytes(T + "users/user3/db.ini", "half a registration");
        const QByteArray user2 = ReadBytes(T + "users/user2/list.ini");
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnNewUserOK->click();
        // Reset ahead of the checks: a failing QCOMPARE returns at once and would carry the fixed
        // time into later tests.
        Clock::setFixed(QDateTime());
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(CurrentUser->UserID, 3);
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 3);
        QCOMPARE(ReadIniString(T + "users/user3/my.ini", "user", "NickName", ""), QStringLiteral("Gamma"));
        // The half-made file has to survive unchanged under the new folder name.
        QCOMPARE(ReadBytes(T + "users/user3.incomplete-20260304-120506/db.ini"), QByteArray("half a registration"));
        QCOMPARE(ReadBytes(T + "users/user2/list.ini"), user2); // a registered user's folder stays
    }

    // A number is taken while users.ini lists it or its folder holds a user's files, whatever
    // the count says: the new user takes the first free number and nothing of the others moves.
    void aFolderWithAUsersFilesIsNeverTaken_data()
    {
        // what picks the setup. For the rows handled by the last branch it is also the name of the
        // file put into user3.
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("expected");
        QTest::newRow("my.ini in user3") << "my.ini" << 4;
        QTest::newRow("database in user3") << "zi.vudeva" << 4;
        QTest::newRow("users.ini lists user3, no folder") << "section" << 4;
        QTest::newRow("user3 is a link to a folder") << "link" << 4;
        // Two taken numbers in a row: the search has to go on past 4 and stop at 5.
        QTest::newRow("user3 and user4 hold files") << "two" << 5;
    }
    void aFolderWithAUsersFilesIsNeverTaken()
    {
        QFETCH(QString, what);
        QFETCH(int, expected);
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        // Lies outside the program folder and is deleted at the end of the test, so a link can
        // point at data that is not the program's.
        QTemporaryDir elsewhere;
        if (what == QLatin1String("section")) {
            // Adds the section but leaves UserCount at 2, so count and sections disagree: going by
            // the count alone would give number 3 a second time.
            WriteBytes(UsersIni(), ReadBytes(UsersIni()) + "[user3]\r\nUserID=3\r\nNickName=Cara\r\n");
        } else if (what == QLatin1String("link")) {
            WriteBytes(elsewhere.filePath("zi.vudeva"), "a ledger");
            QVERIFY(QFile::link(elsewhere.path(), T + "users/user3"));
        } else if (what == QLatin1String("two")) {
            WriteBytes(T + "users/user3/zi.vudeva", "a ledger");
            WriteBytes(T + "users/user4/my.ini", "[user]\r\nUserID=4\r\n");
        } else {
            WriteBytes(T + "users/user3/" + what, "a user's file");
        }
        // One string per entry, path and content in hex, so binary files can be compared and
        // sorted as text. The iterator does not follow links, which is why the linked folder is
        // checked separately.
        const auto snapshot = [this] {
            QStringList all;
            QDirIterator it(T + "users", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                all << path + "=" + QString::fromLatin1(ReadBytes(path).toHex());
            }
            all.sort();
            return all;
        };
        const QStringList before = snapshot();
        const QByteArray elsewhereBefore = ReadBytes(elsewhere.filePath("zi.vudeva"));
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(CurrentUser->UserID, expected);
        // The count becomes the number given out, not the number of users: in the "two" row it
        // rises from 2 to 5.
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), expected);
        QCOMPARE(ReadIniString(UsersIni(), "user1", "NickName", ""), QStringLiteral("Alpha"));
        QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("Beta"));
        QCOMPARE(ReadIniString(T + QStringLiteral("users/user%1/my.ini").arg(expected), "user", "NickName", ""),
                 QStringLiteral("Gamma"));
        // Everything that was there before is there as it was.
        const QStringList after = snapshot();
        // Looks for each old entry instead of comparing the lists, because the new user's folder
        // adds entries of its own.
        for (const QString &entry : before)
            QVERIFY2(after.contains(entry), qPrintable(entry.left(200)));
        QCOMPARE(ReadBytes(elsewhere.filePath("zi.vudeva")), elsewhereBefore);
        // The section that the count did not cover must still belong to its user.
        if (what == QLatin1String("section"))
            QCOMPARE(ReadIniString(UsersIni(), "user3", "NickName", ""), QStringLiteral("Cara"));
    }

    // users.ini as a link: neither the link nor what it points to is written, no user folder is
    // moved, and the registration is refused with the write error.
    void aUsersIniLinkIsNeverWrittenThrough()
    {
        MakeUsers(T, {{"Alpha"}});
        // With a my.ini the folder counts as a user's, although the linked users.ini below lists
        // nobody.
        WriteBytes(T + "users/user1/my.ini", "[user]\r\nUserID=1\r\nNickName=Alpha\r\n");
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("users.ini");
        // Through the link the program reads a count of 0, so number 1 looks free while user1
        // exists. This is where a wrong choice would move a real user's folder.
        WriteBytes(target, "[User]\r\nUserCount=0\r\n");
        // Sets 0644 explicitly. The program gives users.ini 0600, so a changed mode would betray a
        // write to the target.
        QFile::setPermissions(
            target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // QFile::link() does not replace an existing file, so the real users.ini has to go first.
        QVERIFY(QFile::remove(UsersIni()));
        QVERIFY(QFile::link(target, UsersIni()));
        const QByteArray user1 = ReadBytes(T + "users/user1/list.ini");
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(),
                 QStringList{QStringLiteral("Unable to write to ") + UsersIni()
                             + QStringLiteral("\r\n无法写入这个文件：是符号链接，程序不会通过它写入文件。\r\n"
                                              "文件中原有的内容没有改变。")});
        QVERIFY(CurrentUser->Status != usNewUserCreated);
        QCOMPARE(ReadBytes(target), QByteArray("[User]\r\nUserCount=0\r\n"));
        QCOMPARE(ModeOf(target), 0644u);
        QVERIFY(QFileInfo(UsersIni()).isSymLink());
        QCOMPARE(ReadBytes(T + "users/user1/list.ini"), user1);
        // No second folder and none moved aside: whatever the refused registration had prepared is
        // gone again.
        QCOMPARE(QDir(T + "users").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"user1"});
    }

    // A registration killed at any step of its writes leaves users.ini with the old users only
    // or with the new user whole, and the next registration goes through either way.
    void aKillAtAnyStepOfARegistrationNeverBlocksTheNext()
    {
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        const QByteArray before = ReadBytes(UsersIni());
        int killed = 0;
        // Each round lets the child get one step further. The loop ends with the first round in
        // which it finishes without being killed.
        for (int step = 1;; ++step) {
            // Stops the loop if the child never gets to finish.
            QVERIFY(step < 100);
            // Puts the two-user state back, since the round before may have added Gamma and did
            // add Delta.
            WriteBytes(UsersIni(), before);
            for (const QString &name : QDir(T + "users").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (name != QLatin1String("user1") && name != QLatin1String("user2"))
                    QDir(T + "users/" + name).removeRecursively();
            Fill("Gamma", "abcd", "g@h.i");
            // The child works on a copy of the process: its changes to the dialog and CurrentUser
            // are lost, and the parent sees only the files it wrote.
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(step, "save "); // the steps of the file saves
                m_dlg->btnNewUserOK->click();
                return CurrentUser->Status == usNewUserCreated ? 0 : 1;
            });
            // 0 is a completed registration, and 1000 plus the signal number a killed child (1009
            // for SIGKILL). A 1, a registration that failed without being killed, is not accepted.
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            const int count = ReadIniInteger(UsersIni(), "User", "UserCount", 0);
            // The count tells which side of the replacement of users.ini the kill fell on. With 2
            // the file must be the old one to the byte, with 3 it must hold Gamma's complete
            // section.
            if (count == 2) {
                QCOMPARE(ReadBytes(UsersIni()), before);
            } else {
                QCOMPARE(count, 3);
                QCOMPARE(ReadIniString(UsersIni(), "user3", "NickName", ""), QStringLiteral("Gamma"));
                QCOMPARE(ReadIniString(UsersIni(), "user3", "PwdMD5", ""), kAbcd);
                QCOMPARE(ReadIniString(UsersIni(), "user3", "Email", ""), QStringLiteral("g@h.i"));
            }
            // The next registration goes through and gets the next free number: a folder the
            // killed one left with its my.ini is never taken over.
            const int free =
                QFileInfo::exists(T + QStringLiteral("users/user%1/my.ini").arg(count + 1)) ? count + 2 : count + 1;
            Msg::clearShown();
            Fill("Delta", "abcd", "d@e.f");
            // An earlier success has hidden the dialog, but click() works on a hidden button as
            // long as it is enabled.
            m_dlg->btnNewUserOK->click();
            QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
            // With a count of 2 and a my.ini left in user3, Delta gets 4; without that my.ini it
            // gets 3. With Gamma registered, the count is 3 and Delta gets 4.
            QCOMPARE(CurrentUser->UserID, free);
            QCOMPARE(ReadIniString(UsersIni(), QStringLiteral("user%1").arg(free), "NickName", ""),
                     QStringLiteral("Delta"));
            // Checked only here, so that the round without a kill also goes through the
            // registration of Delta.
            if (end == 0)
                break;
            ++killed;
        }
        // Guards the test itself: if the step points were not reached, the first round would
        // finish and nothing would have been tested.
        QVERIFY(killed >= 8); // both files' replacements, every step
    }

    // A registration killed at any step, then the next start: the user is registered whole
    // (folder with every template and my.ini, users.ini section and count) or leaves no trace,
    // and the next registration takes the next number.
    void aKillAtAnyStepOfARegistrationIsWholeOrGoneAfterTheNextStart()
    {
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        const QByteArray before = ReadBytes(UsersIni());
        const QStringList templates = Templates();
        // Several templates are needed for kills to fall between two copies.
        QVERIFY(templates.size() >= 3);
        // The two notices a start may give: this one when it had to complete the registration, the
        // next when the user was already fully registered.
        const QString finished = QStringLiteral("上次新建用户“Gamma”时程序意外中断，该用户的登记已在本次启动时完成。");
        const QString nothingLeft = QStringLiteral(
            "上次新建用户“Gamma”时程序意外中断，但该用户在中断之前已经登记完毕，本次启动没有改动任何数据。");
        int killed = 0;
        int finishedAtStart = 0;
        for (int point = 1;; ++point) {
            QVERIFY(point < 200);
            WriteBytes(UsersIni(), before);
            // Uses Entries() because plain files and hidden entries have to go too, not just
            // folders.
            for (const QString &name : Entries(T + "users"))
                if (name != QLatin1String("user1") && name != QLatin1String("user2"))
                    QVERIFY(QFileInfo(T + "users/" + name).isDir() ? QDir(T + "users/" + name).removeRecursively()
                                                                   : QFile::remove(T + "users/" + name));
            Fill("Gamma", "abcd", "g@h.i");
            const int end = TestEnv::runInChild([&] {
                // Without a name filter every step point counts, so kills also fall between the
                // file saves and not just inside them.
                TestEnv::killAtStepPoint(point);
                m_dlg->btnNewUserOK->click();
                return CurrentUser->Status == usNewUserCreated ? 0 : 1;
            });
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));

            Msg::clearShown();
            // Runs in the parent on the files of the dead child, just as a new start of the
            // program would find them.
            Program::RecoverUnfinishedChanges(); // the next start
            const QString where = QStringLiteral("killed at step %1").arg(point);
            const int count = ReadIniInteger(UsersIni(), "User", "UserCount", 0);
            if (count == 2) {
                // Undone: users.ini is unchanged, no folder remains and the user is told nothing.
                QVERIFY2(ReadBytes(UsersIni()) == before, qPrintable(where));
                QVERIFY2(Entries(T + "users") == (QStringList{"user1", "user2"}), qPrintable(where));
                QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(where + ": " + Msg::shownTexts().join("/")));
            } else {
                QVERIFY2(count == 3, qPrintable(where));
                QCOMPARE(Entries(T + "users"), (QStringList{"user1", "user2", "user3"}));
                QCOMPARE(ReadIniString(UsersIni(), "user3", "NickName", ""), QStringLiteral("Gamma"));
                QCOMPARE(ReadIniString(UsersIni(), "user3", "PwdMD5", ""), kAbcd);
                QCOMPARE(ReadIniString(UsersIni(), "user3", "Email", ""), QStringLiteral("g@h.i"));
                QCOMPARE(ReadIniString(UsersIni(), "user1", "NickName", ""), QStringLiteral("Alpha"));
                QCOMPARE(ReadIniString(UsersIni(), "user2", "NickName", ""), QStringLiteral("Beta"));
                // The complete folder: every template plus my.ini, nothing missing and nothing
                // extra.
                QStringList files = templates + QStringList{"my.ini"};
                files.sort();
                QCOMPARE(Entries(T + "users/user3"), files);
                for (const QString &name : templates)
                    QCOMPARE(ReadBytes(T + "users/user3/" + name), ReadBytes(T + "config/" + name));
                QCOMPARE(ReadIniString(T + "users/user3/my.ini", "user", "NickName", ""), QStringLiteral("Gamma"));
                QCOMPARE(ReadIniString(T + "users/user3/my.ini", "user", "PwdMD5", ""), kAbcd);
                // Killed once users.ini named the user, the start had nothing left to do and says so.
                if (!Msg::shownTexts().isEmpty() && Msg::shownTexts() != QStringList{nothingLeft}) {
                    // Three outcomes are accepted: silence, as when nothing was interrupted, the
                    // notice that nothing was left to do, and this one. Only this one counts as
                    // finished by the start.
                    QCOMPARE(Msg::shownTexts(), QStringList{finished});
                    ++finishedAtStart;
                }
            }
            // Nothing else of the registration stays: no record, no temporary file.
            QVERIFY2(TIntent::Pending(T).isEmpty(), qPrintable(where));
            // Temporary names carry ".mojue-", as in "chart.ini.mojue-tmp-Ab12Cd" further down.
            QVERIFY2(Entries(T + "config").filter(".mojue-").isEmpty(),
                     qPrintable(where + ": " + Entries(T + "config").join(",")));
            // A second start finds nothing to do.
            Msg::clearShown();
            // Recovery has to be repeatable: once it has cleared its record, another run must not
            // act or speak again.
            Program::RecoverUnfinishedChanges();
            QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(where + ": " + Msg::shownTexts().join("/")));

            Msg::clearShown();
            Fill("Delta", "abcd", "d@e.f");
            m_dlg->btnNewUserOK->click();
            QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
            // No number is skipped here, unlike in the test above, because the start has already
            // cleared or completed the interrupted folder.
            QVERIFY2(CurrentUser->UserID == count + 1, qPrintable(where));
            QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), count + 1);
            if (end == 0)
                break;
            ++killed;
        }
        QVERIFY(killed >= 20); // every file of the folder, the record, the rename, users.ini
        // Makes sure that some kills really fell where the start has to complete the work, and not
        // all of them where it only cleans up.
        QVERIFY(finishedAtStart >= 2);
    }

    // What a killed registration of an earlier version left (a folder users.ini does not list
    // holding a half-written my.ini, a folder moved aside, a registration tried again under
    // another number) is cleared at start; anything that may hold a user's data stays.
    void leftoversOfKilledRegistrationsAreClearedAtStart_data()
    {
        // what picks the setup, folder is the entry below users/ to look at, and removed tells
        // whether the start must clear it.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("next"); // the number the next registration takes
        QTest::newRow("working folder") << "working"
                                        << "user3.mojue-new-Ab12Cd" << true << 3;
        QTest::newRow("working folder with a temporary") << "temporary"
                                                         << "user3.mojue-new-Ab12Cd" << true << 3;
        QTest::newRow("moved aside") << "templates"
                                     << "user3.incomplete-20260304-120506" << true << 3;
        // A my.ini of zero length holds no user's data, so the folder goes and number 3 is free
        // again.
        QTest::newRow("empty my.ini") << "empty my.ini"
                                      << "user3" << true << 3;
        QTest::newRow("empty folder") << "nothing"
                                      << "user3" << true << 3;
        // Four users are counted, so the next number is 5 although user3 is gone.
        QTest::newRow("tried again") << "tried again"
                                     << "user3" << true << 5;
        // The database keeps the folder, and the folder keeps number 3 taken, so the next user
        // gets 4.
        QTest::newRow("a database") << "database"
                                    << "user3" << false << 4;
        // The folder stays, but under a name that is not a plain user number, so number 3 is still
        // free.
        QTest::newRow("a subfolder") << "subfolder"
                                     << "user3.incomplete-20260304-120506" << false << 3;
        QTest::newRow("another file") << "other file"
                                      << "user3.mojue-new-Ab12Cd" << false << 3;
        QTest::newRow("a link") << "link"
                                << "user3" << false << 4;
        QTest::newRow("registered") << "registered"
                                    << "user3" << false << 4;
    }
    void leftoversOfKilledRegistrationsAreClearedAtStart()
    {
        QFETCH(QString, what);
        QFETCH(QString, folder);
        QFETCH(bool, removed);
        QFETCH(int, next);
        if (what == QLatin1String("registered"))
            MakeUsers(T, {{"Alpha"}, {"Beta"}, {"Cara"}});
        else if (what == QLatin1String("tried again"))
            MakeUsers(T, {{"Alpha"}, {"Beta"}, {"Cara"}, {"Gamma"}});
        else
            MakeUsers(T, {{"Alpha"}, {"Beta"}});
        const QString dir = T + "users/" + folder + "/";
        QTemporaryDir elsewhere;
        if (what == QLatin1String("tried again")) {
            // users.ini lists user3 "Cara" no more; its folder names "Gamma", registered as user4.
            WriteBytes(UsersIni(), QByteArray(ReadBytes(UsersIni())).replace("[user3]", "[gone3]"));
            // Clears the folder MakeUsers() made for Cara, so that it holds just a template and a
            // my.ini naming Gamma.
            QDir(dir).removeRecursively();
            WriteBytes(dir + "db.ini", ReadBytes(T + "config/db.ini"));
            WriteBytes(dir + "my.ini",
                       "[user]\r\nUserID=3\r\nNickName=Gamma\r\nPwdMD5=" + kAbcd.toLatin1() + "\r\nEmail=g@h.i\r\n");
        } else if (what == QLatin1String("link")) {
            WriteBytes(elsewhere.filePath("db.ini"), "a template");
            QVERIFY(QFile::link(elsewhere.path(), T + "users/user3"));
        } else if (what == QLatin1String("nothing")) {
            QVERIFY(QDir().mkpath(dir));
        } else if (what != QLatin1String("registered")) {
            // Common base of the remaining rows: two templates identical to those in config/. The
            // lines below add what makes each case different.
            WriteBytes(dir + "db.ini", ReadBytes(T + "config/db.ini"));
            WriteBytes(dir + "list.ini", ReadBytes(T + "config/list.ini"));
            // Cut off after the nickname: the password and e-mail lines of a complete my.ini are
            // missing.
            if (what == QLatin1String("working"))
                WriteBytes(dir + "my.ini", "[user]\r\nUserID=3\r\nNickName=Gamma\r\n");
            if (what == QLatin1String("temporary"))
                WriteBytes(dir + "chart.ini.mojue-tmp-Ab12Cd", "half");
            // The database row gets the empty my.ini too, so zi.vudeva alone makes the difference
            // between kept and removed.
            if (what == QLatin1String("empty my.ini") || what == QLatin1String("database"))
                WriteBytes(dir + "my.ini", "");
            if (what == QLatin1String("database"))
                WriteBytes(dir + "zi.vudeva", "a ledger");
            if (what == QLatin1String("subfolder"))
                WriteBytes(dir + "20260301_101010/zi.vudeva", "a backup");
            if (what == QLatin1String("other file"))
                WriteBytes(dir + "notes.txt", "mine");
        }
        const QByteArray registry = ReadBytes(UsersIni());
        Program::RecoverUnfinishedChanges(); // the start
        // exists() follows a link and is false when its target is gone; isSymLink() still sees the
        // link itself.
        QCOMPARE(QFileInfo::exists(T + "users/" + folder) || QFileInfo(T + "users/" + folder).isSymLink(), !removed);
        QVERIFY(Msg::shownTexts().isEmpty());
        // Clearing leftovers touches folders only: users.ini keeps every byte.
        QCOMPARE(ReadBytes(UsersIni()), registry);
        if (what == QLatin1String("link"))
            QCOMPARE(ReadBytes(elsewhere.filePath("db.ini")), QByteArray("a template"));
        QVERIFY(QFileInfo::exists(T + "users/user1"));
        QVERIFY(QFileInfo::exists(T + "users/user2"));

        Fill("Delta", "abcd", "d@e.f");
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(CurrentUser->UserID, next);
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), next);
    }

    void failedRegistrationLeavesNothingBehind()
    {
        MakeUsers(T, {{"Alpha"}, {"Beta"}});
        const QByteArray before = ReadBytes(UsersIni());
        // A template that exists but cannot be read: the copy fails half-way through the steps.
        QFile::remove(T + "config/list.ini");
        // The link leads to a file that exists, but reading it from its start fails, so the copy
        // breaks on reading and not on a missing file.
        QVERIFY(QFile::link("/proc/self/mem", T + "config/list.ini"));
        // db.ini comes first and is copied, so there is already something to undo when list.ini
        // fails.
        WriteText(T + "config/copyfile.ini", "[user_file]\nfilecount=2\nfile1=db.ini\nfile2=list.ini\n");
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnNewUserOK->click();

        QCOMPARE(Msg::shownMessages().size(), 1);
        // A failure during the work is shown as Critical; refused input gets a Warning.
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Critical);
        QVERIFY(!QFileInfo::exists(T + "users/user3"));
        QCOMPARE(ReadBytes(UsersIni()), before);
        QVERIFY(m_dlg->isVisible());

        // Once the file is mended, the same registration gets number 3.
        QFile::remove(T + "config/list.ini");
        // The link had to be removed first, or this text would be written through it.
        WriteText(T + "config/list.ini", "[version]\nver=1\n");
        Msg::clearShown();
        // No second Fill(): the dialog stayed open with its texts, so the user can simply try
        // again.
        m_dlg->btnNewUserOK->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"新用户创建成功。"});
        QCOMPARE(CurrentUser->UserID, 3);
        QCOMPARE(ReadIniInteger(UsersIni(), "User", "UserCount", 0), 3);
    }

    // Enter means something different in each field: in the nickname it checks for duplicates, in
    // the other two it moves the focus on.
    void enterInTheNicknameOnlyChecksForDuplicates()
    {
        MakeUsers(T, {{"Alpha"}});
        Fill("Alpha", "abcd", "a@b.c");
        QTest::keyClick(m_dlg->txtNickName, Qt::Key_Return);
        QCOMPARE(Msg::shownTexts(), QStringList{"用户名已经存在，请重新输入。"});
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(m_dlg->focusWidget(), m_dlg->txtNickName);

        Msg::clearShown();
        m_dlg->txtNickName->setText("Gamma");
        QTest::keyClick(m_dlg->txtNickName, Qt::Key_Return);
        // A free name gives no message, and Enter does not go on to register it.
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(m_dlg->isVisible());
        QVERIFY(!QFileInfo::exists(T + "users/user2"));
        // Enter in the password and e-mail moves on.
        QTest::keyClick(m_dlg->txtPassword, Qt::Key_Return);
        QCOMPARE(m_dlg->focusWidget(), m_dlg->txtEmail);
        QTest::keyClick(m_dlg->txtEmail, Qt::Key_Return);
        QCOMPARE(m_dlg->focusWidget(), m_dlg->btnNewUserOK);
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void enterOnAFocusedButtonPressesIt_data()
    {
        // ok picks the button: true for btnNewUserOK, false for btnClose.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("key");
        QTest::newRow("确认, Enter") << true << int(Qt::Key_Return);
        QTest::newRow("确认, keypad Enter") << true << int(Qt::Key_Enter);
        QTest::newRow("放弃, Enter") << false << int(Qt::Key_Return);
    }
    void enterOnAFocusedButtonPressesIt()
    {
        QFETCH(bool, ok);
        QFETCH(int, key);
        Fill("Gamma", "abcd", "g@h.i");
        QPushButton *button = ok ? m_dlg->btnNewUserOK : m_dlg->btnClose;
        button->setFocus();
        QCOMPARE(m_dlg->focusWidget(), button);
        // The keypad's Enter key arrives with KeypadModifier, so the event is sent the way a
        // keyboard would send it.
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(CurrentUser->Status, int(ok ? usNewUserCreated : usNewUserAbandoned));
        // The folder of the first user exists exactly when the confirming button was pressed.
        QCOMPARE(QFileInfo::exists(T + "users/user1"), ok);
    }

    // Closing only hides the dialog, so the same object can be shown again with the texts typed
    // before.
    void abandonKeepsTheTexts()
    {
        Fill("Gamma", "abcd", "g@h.i");
        m_dlg->btnClose->click();
        QCOMPARE(CurrentUser->Status, int(usNewUserAbandoned));
        QVERIFY(!m_dlg->isVisible());
        QVERIFY(!QFile::exists(UsersIni()));
        m_dlg->show();
        QCOMPARE(m_dlg->txtNickName->text(), QStringLiteral("Gamma"));
        QCOMPARE(m_dlg->txtEmail->text(), QStringLiteral("g@h.i"));
    }

    void escapeAndClosingAbandon()
    {
        // Set to another value first, so that the check proves Escape changed it.
        CurrentUser->Status = usDirCreated;
        QTest::keyClick(m_dlg, Qt::Key_Escape);
        QCOMPARE(CurrentUser->Status, int(usNewUserAbandoned));
        QVERIFY(!m_dlg->isVisible());

        // Set again because the first half left the status at abandoned; the dialog is shown again
        // because Escape hid it.
        CurrentUser->Status = usDirCreated;
        m_dlg->show();
        m_dlg->close();
        QCOMPARE(CurrentUser->Status, int(usNewUserAbandoned));
        QVERIFY(!m_dlg->isVisible());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included at the
// end, after the full declaration.
MOJUE_TEST_MAIN(TestNewUser)
#include "tst_newuser.moc"
