// The settings window's display settings, password change and skip sign-in.
#include "TestMain.h"

#include "TSetupFixture.h"

#include "mainwin/uUserLogin.h"
#include "platform/TNumericEdit.h"

#include <QCheckBox>
#include <QStyle>

namespace {

const QString kShouZhi = QStringLiteral("shouzhi");

QString UsersIniDigest()
{
    return ReadIniString(AppMain->UsersIni, QStringLiteral("user1"), QStringLiteral("PwdMD5"), QString());
}

QString MyIniDigest()
{
    return ReadIniString(CurrentUser->MyIni, QStringLiteral("user"), QStringLiteral("PwdMD5"), QString());
}

// Typed as keys where there are keys for it; other text is committed by an input method,
// as a Chinese user enters it.
void TypeInto(QLineEdit *edit, const QString &text)
{
    edit->clear();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &event);
        }
    }
}

} // namespace

class TestSetupSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Msg::clearShown(); }

    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message"); // "" when the change succeeds
        QTest::addColumn<QString>("label");   // the validator's label
        QTest::addColumn<QString>("focus");
        const QString bad = QStringLiteral("密码不合规范，请重新输入。");
        const QString differ = QStringLiteral("两次密码输入不一致，请重新输入。");
        QTest::newRow("too short") << "abc"
                                   << "abc" << bad << "密码短了一些"
                                   << "txtPassword";
        QTest::newRow("four") << "abcd"
                              << "abcd"
                              << ""
                              << ""
                              << "";
        QTest::newRow("sixteen") << "Abcd_12345678901"
                                 << "Abcd_12345678901"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("blank inside") << "ab cd"
                                      << "ab cd" << bad << "密码格式好像不太符合要求哦"
                                      << "txtPassword";
        QTest::newRow("hyphen") << "ab-cd"
                                << "ab-cd" << bad << "密码格式好像不太符合要求哦"
                                << "txtPassword";
        QTest::newRow("chinese") << "ab中cd"
                                 << "ab中cd" << bad << "密码格式好像不太符合要求哦"
                                 << "txtPassword";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("case differs") << "abcd"
                                      << "ABCD" << differ << ""
                                      << "txtRePassword";
        QTest::newRow("blank after") << "abcd"
                                     << "abcd " << differ << ""
                                     << "txtRePassword";
    }
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(QString, label);
        QFETCH(QString, focus);
        TSetupFixture f;
        const QString before = UsersIniDigest();
        f.w->pageSetup->setCurrentWidget(f.w->tabUser);
        TypeInto(f.w->txtPassword, password);
        TypeInto(f.w->txtRePassword, repeat);
        QCOMPARE(f.w->lblValPassword->isVisibleTo(f.w) ? f.w->lblValPassword->text() : QString(), label);
        QTest::mouseClick(f.w->btnEditPassword, Qt::LeftButton);
        if (message.isEmpty()) {
            QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("密码修改成功。")});
            QVERIFY(UsersIniDigest() != before || password == QLatin1String("123456"));
        } else {
            QCOMPARE(Msg::shownTexts(), QStringList{message});
            QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
            QCOMPARE(f.w->focusWidget()->objectName(), focus);
            QCOMPARE(UsersIniDigest(), before);
        }
    }

    void passwordFieldsAreMaskedAndAsLongAsAtSignIn()
    {
        TSetupFixture f;
        for (QLineEdit *edit : {f.w->txtPassword, f.w->txtRePassword}) {
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), int('*'));
            QCOMPARE(edit->maxLength(), 16);
            QTest::keyClicks(edit, QStringLiteral("abcdefghijklmnopq")); // 17 typed
            QCOMPARE(edit->text(), QStringLiteral("abcdefghijklmnop"));
        }
        // Enter moves on.
        f.w->show();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        f.w->pageSetup->setCurrentWidget(f.w->tabUser);
        f.w->txtPassword->setFocus();
        QTest::keyClick(f.w->txtPassword, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.w->txtRePassword);
        f.w->hide();
    }

    void passwordChangeStoresTheDigestOfTheTypedText_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("abcd") << "abcd"
                              << "e2fc714c4727ee9395f324cd2e7f331f";
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("blanks around") << " abcd "
                                       << "70d417a1887faab7a6834c7f0523e977";
    }
    void passwordChangeStoresTheDigestOfTheTypedText()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        TSetupFixture f;
        f.w->txtPassword->setText(password);
        f.w->txtRePassword->setText(password);
        QTest::mouseClick(f.w->btnEditPassword, Qt::LeftButton);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("密码修改成功。")});
        QCOMPARE(UsersIniDigest(), digest);
        QCOMPARE(MyIniDigest(), digest);
        QCOMPARE(ReadIniString(AppMain->UsersIni, QStringLiteral("user1"), QStringLiteral("NickName"), QString()),
                 QStringLiteral("测试用户"));
        QCOMPARE(ReadIniString(AppMain->UsersIni, QStringLiteral("user1"), QStringLiteral("Email"), QString()),
                 QStringLiteral("ceshi@example.com"));
        // The clear text is kept nowhere.
        QVERIFY(CurrentUser->Password.isEmpty());
        QVERIFY(f.w->txtPassword->text().isEmpty());
        QVERIFY(!TestEnv::readFile(AppMain->UsersIni).contains(password.trimmed().toLatin1())
                || password.trimmed().isEmpty());

        // The next sign-in takes the new password, and no longer the old one.
        TUser record;
        TfrmUserLogin login(f.main.get());
        login.SetUserRecord(&record);
        login.txtNickName->setText(QStringLiteral("测试用户"));
        login.txtPassword->setText(QStringLiteral("123456"));
        login.btnUserLoginOKClick();
        QCOMPARE(record.Status, int(usNotLoggedIn));
        login.txtPassword->setText(password);
        login.btnUserLoginOKClick();
        QCOMPARE(record.Status, int(usLoggedIn));
    }

    void displaySettingsAreWrittenAsShown()
    {
        TSetupFixture f;
        const QString myIni = CurrentUser->MyIni;
        EraseIniSection(myIni, kShouZhi);
        f.w->PrepareShow();
        // Missing keys: ticked, 1000, unticked.
        QVERIFY(f.w->chkSZBigColor->isChecked());
        QCOMPARE(f.w->txtSZBigColor->text(), QStringLiteral("1,000"));
        QVERIFY(!f.w->chkShowUseCount->isChecked());
        QCOMPARE(f.w->txtSZBigColor->maxLength(), 12);

        f.w->pageSetup->setCurrentWidget(f.w->tabShouZhi);
        f.w->chkSZBigColor->click();
        f.w->chkShowUseCount->click();
        TypeInto(f.w->txtSZBigColor, QStringLiteral("1500.5"));
        AppMain->NeedReload = false;
        QTest::mouseClick(f.w->btnShouZhiSetupOk, Qt::LeftButton);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("设置已经保存。")});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Information);
        QVERIFY(AppMain->NeedReload);
        QCOMPARE(ReadIniString(myIni, kShouZhi, QStringLiteral("showbigcolor"), QString()), QStringLiteral("0"));
        QCOMPARE(ReadIniString(myIni, kShouZhi, QStringLiteral("showbig"), QString()), QStringLiteral("1500.5"));
        QCOMPARE(ReadIniString(myIni, kShouZhi, QStringLiteral("showusecount"), QString()), QStringLiteral("1"));
        QCOMPARE(ReadIniSectionKeys(myIni, kShouZhi), (QStringList{"showbigcolor", "showbig", "showusecount"}));

        // Opened again: shown without decimals, written back unchanged when untouched.
        f.w->PrepareShow();
        QVERIFY(!f.w->chkSZBigColor->isChecked());
        QCOMPARE(f.w->txtSZBigColor->text(), QStringLiteral("1,501"));
        QTest::mouseClick(f.w->btnShouZhiSetupOk, Qt::LeftButton);
        QCOMPARE(ReadIniString(myIni, kShouZhi, QStringLiteral("showbig"), QString()), QStringLiteral("1500.5"));

        // Editing shows the number itself; leaving the field shows the format again.
        f.w->show();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        f.w->pageSetup->setCurrentWidget(f.w->tabShouZhi);
        f.w->txtSZBigColor->setFocus();
        QCOMPARE(f.w->txtSZBigColor->text(), QStringLiteral("1500.5"));
        f.w->chkShowUseCount->setFocus();
        QCOMPARE(f.w->txtSZBigColor->text(), QStringLiteral("1,501"));
        QTest::mouseClick(f.w->btnShouZhiSetupOk, Qt::LeftButton);
        QCOMPARE(ReadIniString(myIni, kShouZhi, QStringLiteral("showbig"), QString()), QStringLiteral("1500.5"));
        f.w->hide();
    }

    void theLedgerFollowsTheDisplaySettings()
    {
        TSetupFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 1200);
        const QString myIni = CurrentUser->MyIni;
        WriteIniBool(myIni, kShouZhi, QStringLiteral("showbigcolor"), true);
        WriteIniFloat(myIni, kShouZhi, QStringLiteral("showbig"), 1000);
        f.Open();
        auto colourOfRow = [&f] {
            return f.page->grdShouZhi->model()->index(0, 3).data(Qt::BackgroundRole).value<QColor>();
        };
        QCOMPARE(colourOfRow(), QColor(0xFF, 0x98, 0xD0)); // a large expense
        Modal::SetTestRunner([](QDialog &d) {
            auto *w = qobject_cast<TfrmSetup *>(&d);
            w->pageSetup->setCurrentWidget(w->tabShouZhi);
            w->txtSZBigColor->setText(QStringLiteral("5000"));
            w->txtSZBigColor->setModified(true);
            w->btnShouZhiSetupOk->click();
            w->btnClose->click();
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncSetup")));
        Modal::SetTestRunner({});
        QCOMPARE(ReadIniFloat(myIni, kShouZhi, QStringLiteral("showbig"), 0), 5000.0);
        QCOMPARE(colourOfRow(), QColor(0xFF, 0xE4, 0xD0)); // 1200 is no longer a large expense
    }

    void skipSignInIsWrittenOnEveryClickOnly()
    {
        TSetupFixture f;
        const QString usersIni = AppMain->UsersIni;
        const QString login = QStringLiteral("login");
        const QString key = QStringLiteral("skiplogin");
        EraseIniSection(usersIni, login);
        f.w->PrepareShow();
        QVERIFY(!f.w->chkSkipLogin->isChecked());
        QVERIFY(!IniValueExists(usersIni, login, key));
        f.w->pageSetup->setCurrentWidget(f.w->tabUser);
        QTest::mouseClick(f.w->chkSkipLogin, Qt::LeftButton);
        QCOMPARE(ReadIniString(usersIni, login, key, QString()), QStringLiteral("1"));
        QTest::mouseClick(f.w->chkSkipLogin, Qt::LeftButton);
        QCOMPARE(ReadIniString(usersIni, login, key, QString()), QStringLiteral("0"));
        // Loading a stored 1 ticks the box and writes nothing.
        WriteIniString(usersIni, login, key, QStringLiteral("1"));
        const QByteArray before = TestEnv::readFile(usersIni);
        f.w->PrepareShow();
        QVERIFY(f.w->chkSkipLogin->isChecked());
        QCOMPARE(TestEnv::readFile(usersIni), before);
        TestEnv::Shot(f.w, "setup-user");
    }
};

MOJUE_TEST_MAIN(TestSetupSettings)
#include "tst_setupsettings.moc"
