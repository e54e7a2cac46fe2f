// The opening-balance window and the keys of my.ini [trans_firstmoney].
#include "TestMain.h"

#include "EntryInput.h"
#include "TTransFixture.h"
#include "entry/uTransInputFirstMoney.h"
#include "platform/Modal.h"
#include "platform/TNumericEdit.h"
#include "store/uTransBal.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// Section of my.ini that the tests fill and read directly, so that what the window stored is
// judged without trusting what the window shows.
const QString kSection = QStringLiteral("trans_firstmoney");

// The window as the page's command shows it, run through `inside`, which must close it.
void RunWindow(TTransFixture &f, const std::function<void(TfrmTransInputFirstMoney &)> &inside)
{
    // Turns true once the runner is handed a dialog. If the action opened none, the checks in
    // `inside` would never run and the test would pass without testing anything.
    bool ran = false;
    Modal::SetTestRunner([&](QDialog &d) {
        ran = true;
        auto *w = qobject_cast<TfrmTransInputFirstMoney *>(&d);
        if (w)
            inside(*w);
        return int(QDialog::Rejected);
    });
    f.main->RunAction(QStringLiteral("actTransFirstMoney"));
    // The runner holds references to `ran` and `inside`, which end with this call, so it is taken
    // out before returning. It comes before QVERIFY because a failing QVERIFY leaves the function
    // at once.
    Modal::SetTestRunner({});
    QVERIFY(ran);
}

// Clicks the middle of the row in viewport coordinates, so the account changes through the same
// mouse event a user causes. The row has to exist and be in view.
void Select(TfrmTransInputFirstMoney &w, int row)
{
    const QRect r = w.lstTransKind->visualItemRect(w.lstTransKind->item(row));
    QTest::mouseClick(w.lstTransKind->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// Opens the opening-balance window through the main window's action, works its controls from
// inside the modal runner, and compares three things afterwards: the messages shown, the keys in
// my.ini and what a new showing displays. The fixture has to exist before RunWindow, and values a
// test wants preloaded are written to CurrentUser->MyIni before the window opens. The last test
// needs no window and calls the TransBal functions on a my.ini of its own.
class TestFirstMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheAccountsAndTheirBalances()
    {
        TTransFixture f;
        // Just the second account gets a key, so row 0 covers the account without one and row 1
        // the stored balance.
        WriteIniFloat(CurrentUser->MyIni, kSection, QStringLiteral("银行存款"), 2500.5);
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("墨蕨账簿-转账-输入期初金额"));
            QCOMPARE(w.btnSaveQuit->text(), QStringLiteral("保存"));
            QCOMPARE(w.btnClose->text(), QStringLiteral("关闭"));
            QCOMPARE(w.lstTransKind->count(), 3);
            QCOMPARE(w.lstTransKind->currentRow(), 0);
            QCOMPARE(w.txtMoney->value(), 0.0); // no key: 0
            Select(w, 1);
            QCOMPARE(w.txtMoney->value(), 2500.5);
            QCOMPARE(w.txtMoney->text(), QStringLiteral("2,500.5"));
            // Enter in the amount moves on to "保存" and saves nothing.
            w.activateWindow();
            // QApplication::focusWidget() is null while no window of the program is active, so the
            // focus check below needs this wait.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.txtMoney->setFocus();
            QTest::keyClick(w.txtMoney, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), w.btnSaveQuit);
            QVERIFY(Msg::shownTexts().isEmpty());
            TestEnv::Shot(&w, "trans-firstmoney");
            // A balance typed and not saved is lost when another account is selected.
            EntryInput::Type(w.txtMoney, QStringLiteral("99"));
            Select(w, 0);
            Select(w, 1);
            QCOMPARE(w.txtMoney->value(), 2500.5);
        });
        QCOMPARE(Modal::RunDialogs(), QStringList{"frmTransInputFirstMoney"});
        // Nothing was saved.
        QCOMPARE(ReadIniSectionKeys(CurrentUser->MyIni, kSection), QStringList{"银行存款"});
    }

    // "0" and a cleared field both show 0.0 the next time, so `shown` cannot tell them apart.
    // `stored` does: "0" for a key that was written, "-" for none.
    void saving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the key's value afterwards, "-" for no key
        QTest::addColumn<double>("shown");   // shown again on the next showing
        QTest::addColumn<QString>("message");
        const QString done = QStringLiteral("转账期初金额输入完成。");
        QTest::newRow("a balance") << "1234.56"
                                   << "1234.56" << 1234.56 << done;
        QTest::newRow("zero writes the key") << "0"
                                             << "0" << 0.0 << done;
        QTest::newRow("negative") << "-500"
                                  << "-500" << -500.0 << done;
        // The completion message appears here too, although no key is written.
        QTest::newRow("cleared field writes nothing") << ""
                                                      << "-" << 0.0 << done;
        // Refused with the field's range, never stored as another balance.
        QTest::newRow("below the minimum")
            << "-123456789"
            << "-" << 0.0 << TEntryForm::BeyondRangeMessage(TransBal::MinFirstMoney, TransBal::MaxFirstMoney);
    }
    void saving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(double, shown);
        QFETCH(QString, message);
        TTransFixture f;
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            Select(w, 2);
            EntryInput::Type(w.txtMoney, typed);
            w.btnSaveQuit->click();
            QVERIFY(w.isVisible()); // stays open for the next account
        });
        QCOMPARE(Msg::shownTexts(), QStringList{message});
        if (message == QStringLiteral("转账期初金额输入完成。"))
            QVERIFY(Msg::shownMessages().first().onTop);
        // "-" is the default handed to the read, so it comes back just when the key is absent.
        QCOMPARE(ReadIniString(CurrentUser->MyIni, kSection, QStringLiteral("信用卡"), QStringLiteral("-")), stored);
        // A second showing, so the amount has to come from what was stored. The refused -123456789
        // shows as 0.0 here.
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            Select(w, 2);
            QCOMPARE(w.txtMoney->value(), shown);
        });
    }

    // A blank amount is not a zero: with 80 stored, saving the emptied field must leave 80. Row 0
    // is already selected when the window opens, so no click is needed.
    void clearingLeavesTheStoredValue()
    {
        TTransFixture f;
        WriteIniFloat(CurrentUser->MyIni, kSection, QStringLiteral("现金"), 80);
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            EntryInput::Type(w.txtMoney, QString());
            w.btnSaveQuit->click();
        });
        QCOMPARE(ReadIniFloat(CurrentUser->MyIni, kSection, QStringLiteral("现金"), 0), 80.0);
    }

    void aFailedWriteIsNoSuccess()
    {
        TTransFixture f;
        const QString saved = CurrentUser->MyIni;
        // The file lies in a folder that does not exist, which makes the write fail.
        CurrentUser->MyIni = f.folder.file(QStringLiteral("missing/my.ini"));
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            EntryInput::Type(w.txtMoney, QStringLiteral("10"));
            w.btnSaveQuit->click();
            QVERIFY(w.isVisible());
        });
        // Put back before the checks, since a failing QCOMPARE returns at once and would leave the
        // user pointing at the wrong path.
        CurrentUser->MyIni = saved;
        // Exactly one message, so the error is not followed by the completion message.
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Critical);
    }

    // With no account there is no row to save under: the amount is blank instead of 0, and saving
    // reports completion but must not even create the section.
    void noAccountsWritesNothing()
    {
        TTransFixture f(QStringList{});
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            QCOMPARE(w.lstTransKind->count(), 0);
            QVERIFY(w.txtMoney->isBlank());
            EntryInput::Type(w.txtMoney, QStringLiteral("10"));
            w.btnSaveQuit->click();
        });
        QCOMPARE(Msg::shownTexts(), QStringList{"转账期初金额输入完成。"});
        QVERIFY(!IniSectionExists(CurrentUser->MyIni, kSection));
    }

    // The ini key ignores case, so 70 saved for "Bank" is also the balance shown for "BANK", and
    // one key remains, spelled as the account it was saved under.
    void namesDifferingInCaseShareOneKey()
    {
        TTransFixture f({QStringLiteral("Bank"), QStringLiteral("BANK")});
        RunWindow(f, [&](TfrmTransInputFirstMoney &w) {
            EntryInput::Type(w.txtMoney, QStringLiteral("70"));
            w.btnSaveQuit->click();
            Select(w, 1);
            QCOMPARE(w.txtMoney->value(), 70.0);
        });
        QCOMPARE(ReadIniSectionKeys(CurrentUser->MyIni, kSection), QStringList{"Bank"});
    }

    void keysOfNamesAnIniKeyCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "工商银行"
                               << "工商银行";
        // The whole name is written as hex after the mark, not just the offending character: a, =
        // and b give 61, 3d and 62.
        QTest::newRow("equals sign") << "a=b"
                                     << "~613d62";
        QTest::newRow("bracket") << "[x]"
                                 << "~5b785d";
        QTest::newRow("semicolon") << ";x"
                                   << "~3b78";
        QTest::newRow("blank at the end") << "x "
                                          << "~7820";
        // A name that begins with the mark is encoded as well. Otherwise an account called
        // "~613d62" would share the key of "a=b".
        QTest::newRow("escape mark") << "~x"
                                     << "~7e78";
        // Folded before encoding, because the hex of A (41) and a (61) differ and the two
        // spellings would no longer share one key as plain names do.
        QTest::newRow("upper case folded") << "A=B"
                                           << "~613d62";
    }
    void keysOfNamesAnIniKeyCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(TransBal::FirstMoneyKey(name), key);
        // What the window writes under such a name, the balance view reads back.
        TestEnv::ProgramFolder folder;
        const QString my = folder.file(QStringLiteral("my.ini"));
        TransBal::WriteFirstMoney(my, name, -12.25);
        QCOMPARE(TransBal::ReadFirstMoney(my, name), -12.25);
        // One key in all: the name is not also written in its raw form.
        QCOMPARE(ReadIniSectionKeys(my, kSection), QStringList{key});
    }
};

MOJUE_TEST_MAIN(TestFirstMoney)
#include "tst_firstmoney.moc"
