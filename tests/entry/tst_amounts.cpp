// Amounts through every window that edits one: a stored amount opened and saved again is written
// back exactly, whatever the field shows; a text that holds no number is never stored as 0.
#include "TestMain.h"

#include "EntryInput.h"
#include "TTransFixture.h"
#include "entry/uTransInputFirstMoney.h"
#include "platform/FormatFloat.h"
#include "platform/Modal.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/ValueText.h"
#include "store/uTransBal.h"
#include "tests/budget/TBudgetFixture.h"
#include "tests/plans/TPlanFixture.h"
#include "tests/price/TPriceFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace EntryInput;

namespace {

const QString kFirstMoney = QStringLiteral("trans_firstmoney");

// The one stored value of a select, as a number.
double StoredNumber(TMoney *engine, const QString &sql)
{
    auto rows = engine->RunHelper(sql);
    return rows->rowCount() > 0 ? rows->value(0, 0).toDouble() : qQNaN();
}

// The opening-balance window as its command shows it, run through `inside`, which must close it.
void RunFirstMoney(TTransFixture &f, const std::function<void(TfrmTransInputFirstMoney &)> &inside)
{
    bool ran = false;
    Modal::SetTestRunner([&](QDialog &d) {
        ran = true;
        if (auto *w = qobject_cast<TfrmTransInputFirstMoney *>(&d))
            inside(*w);
        return int(QDialog::Rejected);
    });
    f.main->RunAction(QStringLiteral("actTransFirstMoney"));
    Modal::SetTestRunner({});
    QVERIFY(ran);
}

void SelectAccount(TfrmTransInputFirstMoney &w, int row)
{
    const QRect r = w.lstTransKind->visualItemRect(w.lstTransKind->item(row));
    QTest::mouseClick(w.lstTransKind->viewport(), Qt::LeftButton, {}, r.center());
}

// Each window: the stored amount put in a row, the row opened for modify, only the note changed
// (where the window has one), saved; gives the amount stored afterwards.
double RoundTrip(const QString &window, double amount)
{
    if (window == QLatin1String("transfer")) {
        TTransFixture f;
        f.AddTransfer("2010-03-02", "现金", "银行存款", amount, "一");
        f.OpenTrans();
        f.trans->grdTrans->setCurrentShownRow(0);
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emModify);
        Type(w->txtNote, QStringLiteral("改过说明"));
        w->btnSaveQuit->click();
        [&] { QVERIFY(!w->isVisible()); }();
        return StoredNumber(MoneyTrans, QStringLiteral("select money from trans where note = '改过说明'"));
    }
    if (window == QLatin1String("income/expense")) {
        TLedgerFixture f;
        f.AddRow("2010-03-02", "支出", amount, "一");
        f.Open();
        f.page->grdShouZhi->setCurrentShownRow(0);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emModify);
        Type(w->txtNote, QStringLiteral("改过说明"));
        w->btnSaveQuit->click();
        [&] { QVERIFY(!w->isVisible()); }();
        return StoredNumber(MoneyShouZhi, QStringLiteral("select money from shouzhi where note = '改过说明'"));
    }
    if (window == QLatin1String("budget")) {
        TBudgetFixture f(QDate(2010, 3, 15));
        f.AddBudget("2010", "3", "餐饮", amount, "一");
        f.OpenBudget();
        f.budgetPage->grdBudget->setCurrentShownRow(0);
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emModify);
        Type(w->txtNote, QStringLiteral("改过说明"));
        w->btnSaveQuit->click();
        [&] { QVERIFY(!w->isVisible()); }();
        return StoredNumber(MoneyBudget, QStringLiteral("select money_budget from budget where note = '改过说明'"));
    }
    if (window == QLatin1String("price")) {
        TPriceFixture f;
        f.AddPrice("2010-03-02", "大米", "斤", amount, "一");
        f.OpenPrice();
        f.pricePage->grdPrice->setCurrentShownRow(0);
        TfrmPriceInput *w = TPriceFixture::ShowPriceEntry(emModify);
        Type(w->txtNote, QStringLiteral("改过说明"));
        w->btnSaveQuit->click();
        [&] { QVERIFY(!w->isVisible()); }();
        return StoredNumber(MoneyPrice, QStringLiteral("select price from price where note = '改过说明'"));
    }
    if (window == QLatin1String("opening balance")) {
        // The balance shown and saved again without a change.
        TTransFixture f;
        TransBal::WriteFirstMoney(CurrentUser->MyIni, QStringLiteral("银行存款"), amount);
        RunFirstMoney(f, [&](TfrmTransInputFirstMoney &w) {
            SelectAccount(w, 1);
            w.btnSaveQuit->click();
        });
        return ReadIniFloat(CurrentUser->MyIni, kFirstMoney, QStringLiteral("银行存款"), qQNaN());
    }
    if (window == QLatin1String("goods-price panel")) {
        // A stored price picked from the history, quantity 1: the amount is that price, and the
        // same price is not recorded a second time.
        TPriceFixture f;
        f.AddPrice("2010-03-02", "大米", "斤", amount);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->btnPrincMode->click();
        w->lstGoodsPrice->setCurrentRow(0);
        emit w->lstGoodsPrice->itemDoubleClicked(w->lstGoodsPrice->item(0));
        Type(w->txtGoodsCount, QStringLiteral("1"));
        w->btnPriceClosePanel->click();
        [&] { QCOMPARE(f.Prices().size(), 1); }();
        const double shown = w->txtMoney->value();
        w->reject();
        return shown;
    }
    qFatal("no such window");
    return 0;
}

// The income/expense window's amount field a row names: the rate, the foreign amount or the amount.
TNumericEdit *LedgerAmountField(TfrmShouZhiInput *w, const QString &window)
{
    return window == QLatin1String("rate")          ? w->txtExchangeRate
        : window == QLatin1String("foreign amount") ? w->txtForeignCurrency
                                                    : w->txtMoney;
}

// The first column of a select's rows, as numbers.
QList<double> Numbers(TMoney *engine, const QString &sql)
{
    QList<double> out;
    auto rows = engine->RunHelper(sql);
    for (int r = 0; r < rows->rowCount(); ++r)
        out << rows->value(r, 0).toDouble();
    return out;
}

// How a text reaches an amount field: typed key by key, committed by an input method, pasted.
enum class TEntryWay { Keys, InputMethod, Paste };

// The field's whole text replaced by `text`, the way the user puts it in.
void EnterAmount(QLineEdit *field, TEntryWay way, const QString &text)
{
    field->setFocus();
    field->selectAll();
    switch (way) {
    case TEntryWay::Keys:
        TypeText(field, text);
        break;
    case TEntryWay::InputMethod:
        CommitInto(field, text);
        break;
    case TEntryWay::Paste:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    }
}

// An amount put into one window's field and saved.
struct rAmountSave {
    QString entered;             // the field's text once put in
    QStringList messages;        // what the save showed
    bool refusedInField = false; // the window still open, the focus in the field, its text selected
    QList<double> stored;        // the amounts stored afterwards
};

// The window's amount field given `text` by `way`, then its save button.
rAmountSave SaveAmount(const QString &window, TEntryWay way, const QString &text)
{
    rAmountSave out;
    // Put in, saved, and the outcome read while the window is up; it is closed afterwards.
    auto run = [&](QWidget *w, TNumericEdit *field, QAbstractButton *save) {
        EnterAmount(field, way, text);
        out.entered = field->text();
        Msg::clearShown();
        save->click();
        out.messages = Msg::shownTexts();
        out.refusedInField = w->isVisible() && w->focusWidget() == field && field->selectedText() == field->text();
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    };
    auto numbers = [&](TMoney *engine, const QString &sql) { out.stored = Numbers(engine, sql); };
    if (window == QLatin1String("income/expense") || window == QLatin1String("rate")
        || window == QLatin1String("foreign amount")) {
        // No currency chosen: rate and foreign amount are stored as typed.
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        TNumericEdit *field = LedgerAmountField(w, window);
        if (field != w->txtMoney)
            Type(w->txtMoney, QStringLiteral("10"));
        run(w, field, w->btnSaveQuit);
        const QString column = window == QLatin1String("rate") ? QStringLiteral("exchangerate")
            : window == QLatin1String("foreign amount")        ? QStringLiteral("foreigncurrency")
                                                               : QStringLiteral("money");
        numbers(MoneyShouZhi, QStringLiteral("select ") + column + QStringLiteral(" from shouzhi order by id"));
    } else if (window == QLatin1String("transfer")) {
        TTransFixture f;
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        run(w, w->txtMoney, w->btnSaveQuit);
        numbers(MoneyTrans, QStringLiteral("select money from trans order by id"));
    } else if (window == QLatin1String("budget")) {
        TBudgetFixture f(QDate(2010, 3, 15));
        TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
        run(w, w->txtMoneyBudget, w->btnSaveQuit);
        numbers(MoneyBudget, QStringLiteral("select money_budget from budget order by id"));
    } else if (window == QLatin1String("price")) {
        TPriceFixture f;
        TfrmPriceInput *w = TPriceFixture::ShowPriceEntry(emAdd);
        Type(w->cboGoodsName, QStringLiteral("大米"));
        run(w, w->txtMoney, w->btnSaveQuit);
        numbers(MoneyPrice, QStringLiteral("select price from price order by id"));
    } else if (window == QLatin1String("goods-price panel")) {
        // The unit price, quantity 1: the panel records the price and makes it the amount.
        TPriceFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->btnPrincMode->click();
        Type(w->cboGoodsName, QStringLiteral("大米"));
        Type(w->cboUnitName, QStringLiteral("斤"));
        EnterAmount(w->txtGoodsPrice, way, text);
        out.entered = w->txtGoodsPrice->text();
        Type(w->txtGoodsCount, QStringLiteral("1"));
        Msg::clearShown();
        w->btnPriceClosePanel->click();
        out.messages = Msg::shownTexts();
        out.refusedInField = w->panelPrice->isVisible() && w->focusWidget() == w->txtGoodsPrice
            && w->txtGoodsPrice->selectedText() == w->txtGoodsPrice->text();
        if (!w->panelPrice->isVisible()) {
            w->btnSaveQuit->click();
            out.messages += Msg::shownTexts().mid(out.messages.size());
        }
        if (w->isVisible())
            w->reject();
        numbers(MoneyPrice, QStringLiteral("select price from price order by id"));
        // The amount stored is the price.
        const QList<double> amounts = Numbers(MoneyShouZhi, QStringLiteral("select money from shouzhi order by id"));
        [&] { QCOMPARE(amounts, out.stored); }();
    } else if (window == QLatin1String("opening balance")) {
        TTransFixture f;
        RunFirstMoney(f, [&](TfrmTransInputFirstMoney &w) {
            SelectAccount(w, 0);
            run(&w, w.txtMoney, w.btnSaveQuit);
        });
        if (IniValueExists(CurrentUser->MyIni, kFirstMoney, QStringLiteral("现金")))
            out.stored << ReadIniFloat(CurrentUser->MyIni, kFirstMoney, QStringLiteral("现金"), qQNaN());
    } else if (window == QLatin1String("plan entry")) {
        TLedgerFixture::Today(QDate(2026, 3, 4));
        TPlanFixture f;
        f.AddPlan(QStringLiteral("房贷"));
        f.OpenPlanPage();
        f.WithModal([&] { QVERIFY(f.main->RunAction(QStringLiteral("actInsertRecord"))); },
                    [&](QDialog &) { run(frmPlanInput, frmPlanInput->txtMoney, frmPlanInput->btnSaveQuit); });
        numbers(MoneyShouZhi,
                QStringLiteral("select money from \"") + CurrentPlan->TableName + QStringLiteral("\" order by id"));
        // The copy in the ledger holds the same amount.
        const QList<double> copies = Numbers(MoneyShouZhi, QStringLiteral("select money from shouzhi order by id"));
        [&] { QCOMPARE(copies, out.stored); }();
    } else if (window == QLatin1String("plan opening amount")) {
        TLedgerFixture::Today(QDate(2026, 3, 4));
        TPlanFixture f;
        f.main->Services.UpdatePlanActions();
        f.WithModal([&] { QVERIFY(f.main->RunAction(QStringLiteral("actPlanNew"))); },
                    [&](QDialog &) {
                        Type(frmPlan->txtPlanName, QStringLiteral("云南游"));
                        run(frmPlan, frmPlan->txtMoney, frmPlan->btnSaveQuit);
                    });
        if (ReadIniInteger(f.MyIni(), QStringLiteral("Plan"), QStringLiteral("Count"), 0) > 0) {
            TPlan p;
            p.IniFile = f.MyIni();
            p.LoadPlan(1);
            out.stored << double(p.FirstMoney) / 10000.0;
        }
    } else {
        qFatal("no such window");
    }
    return out;
}

} // namespace

class TestAmounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openedAndSavedUnchanged_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<double>("amount");
        const QStringList windows{"transfer", "income/expense",  "budget",
                                  "price",    "opening balance", "goods-price panel"};
        const QList<double> amounts{12.345, 12345678.99, 1234567890, 1234567890.12, 0.0001, 999999999999.0};
        for (const QString &w : windows)
            for (double a : amounts)
                QTest::addRow("%s %s", qPrintable(w), qPrintable(FloatToText(a))) << w << a;
        QTest::newRow("opening balance -99999999") << "opening balance" << -99999999.0;
        QTest::newRow("transfer -0.5") << "transfer" << -0.5;
    }
    void openedAndSavedUnchanged()
    {
        QFETCH(QString, window);
        QFETCH(double, amount);
        const double stored = RoundTrip(window, amount);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(FloatToText(stored), FloatToText(amount));
        QCOMPARE(stored, amount);
    }

    // A row as the import stores it holds empty texts in its number columns (rate, foreign
    // amount): opened for a change it shows every field with no message, and saved unchanged
    // it writes back every column as it was.
    void anImportedRowOpensWholeAndSavesUnchanged()
    {
        TLedgerFixture f;
        const int id = f.AddRow("2010-03-02", "支出", 12.5, "导入的");
        ExecSql(MoneyShouZhi, QStringLiteral("update shouzhi set exchangerate = '', foreigncurrency = '' where id = ?"),
                {id});
        const QString columns = QStringLiteral("date, kind, subkind, quote(money), paymode, cartype, note, repeat, "
                                               "currencymark, quote(exchangerate), quote(foreigncurrency), applyto, "
                                               "source, mark1, mark2, mark3, mark4");
        const QStringList before = f.Stored(columns);
        f.Open();
        f.page->grdShouZhi->setCurrentShownRow(0);
        Msg::clearShown();
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emModify);
        QCOMPARE(Msg::shownTexts(), QStringList());
        QCOMPARE(w->cboApplyTo->currentText(), QStringLiteral("本人"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(Msg::shownTexts(), QStringList());
        QCOMPARE(f.Stored(columns), before);
    }

    // Every amount of a field's range, with its sign, thousands separators and two decimals, is
    // taken whole however it is put in and stored as it is; a longer or larger one is taken
    // whole too, and the save refuses it with the range in its message, storing nothing.
    void everyAmountOfTheRangeIsKeptAndOneBeyondRefused_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<double>("minimum");
        const QStringList windows{"income/expense", "rate",  "foreign amount",  "transfer",   "goods-price panel",
                                  "budget",         "price", "opening balance", "plan entry", "plan opening amount"};
        const std::pair<TEntryWay, const char *> ways[] = {
            {TEntryWay::Keys, "keys"}, {TEntryWay::InputMethod, "input method"}, {TEntryWay::Paste, "paste"}};
        for (const QString &w : windows) {
            // The opening balance goes down to -99,999,999 only.
            const bool opening = w == QLatin1String("opening balance");
            const double minimum = opening ? TransBal::MinFirstMoney : -TEntryForm::MaxAmount;
            const QList<std::pair<QString, bool>> texts{
                {opening ? "-99999999" : "-999999999999", true},
                {"999999999999", true},
                {opening ? "-99999998.99" : "-999999999998.99", true},
                {"999,999,999,998.99", true},
                {"1000000000000", false},
                {opening ? "-100000000" : "-1000000000000", false},
                {"999999999999.01", false},
                {"1" + QString(400, QLatin1Char('0')), false},
            };
            for (const auto &[way, wayName] : ways)
                for (const auto &[text, kept] : texts)
                    QTest::addRow("%s %s %s", qPrintable(w), wayName, qPrintable(text.left(20)))
                        << w << int(way) << text << kept << minimum;
        }
    }
    void everyAmountOfTheRangeIsKeptAndOneBeyondRefused()
    {
        QFETCH(QString, window);
        QFETCH(int, way);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        QFETCH(double, minimum);
        const rAmountSave saved = SaveAmount(window, TEntryWay(way), text);
        if (QTest::currentTestFailed())
            return;
        // Never cut, whatever its length.
        QCOMPARE(saved.entered, text);
        const QString refusal = TEntryForm::BeyondRangeMessage(minimum, TEntryForm::MaxAmount);
        if (kept) {
            double value = 0;
            QVERIFY(ParseNumberText(QString(text).remove(QLatin1Char(',')), &value));
            QVERIFY2(!saved.messages.contains(refusal), qPrintable(saved.messages.join(QLatin1Char('\n'))));
            QCOMPARE(saved.stored, QList<double>{value});
        } else {
            QCOMPARE(saved.messages, QStringList{refusal});
            QVERIFY(saved.refusedInField);
            QVERIFY(saved.stored.isEmpty());
        }
    }

    // The field keeps the value put in apart from the text that shows it.
    void theFieldKeepsTheValueApartFromItsText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rounded for display") << ",#.##" << 12.345 << "12.35";
        QTest::newRow("grouped, longer than the limit") << ",#.##" << 1234567890.12 << "1,234,567,890.12";
        QTest::newRow("whole, grouped") << ",#.###" << 12345678.99 << "12,345,678.99";
        QTest::newRow("no format") << "" << 1234567890.1234 << "1234567890.1234";
        QTest::newRow("never shown blank") << ",#.##" << 0.0001 << "0.0001";
    }
    void theFieldKeepsTheValueApartFromItsText()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, shown);
        TNumericEdit edit;
        edit.setDisplayFormat(format);
        edit.setTypingLimit(12);
        edit.setValue(value);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.value(), value);
        QCOMPARE(edit.property("value").toDouble(), value);
        QVERIFY(edit.isNumber() && !edit.isBlank());
        // Once the user edits the text, the text is the value.
        edit.setFocus();
        edit.end(false);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        double typed = 0;
        QVERIFY(ParseNumberText(QString(shown).remove(QLatin1Char(',')).chopped(1), &typed));
        QCOMPARE(edit.value(), typed);
    }

    // Twelve characters can be typed; a longer value shown can be shortened but not lengthened.
    void theTypingLimitIsForTypingOnly()
    {
        TNumericEdit edit;
        edit.setTypingLimit(12);
        edit.setDisplayFormat(QStringLiteral(",#.##"));
        TypeText(&edit, QStringLiteral("12345678901234"));
        QCOMPARE(edit.text(), QStringLiteral("123456789012"));
        // An input method commits text the same way.
        edit.clear();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("1234567890123"));
        QCoreApplication::sendEvent(&edit, &commit);
        QVERIFY(edit.text().size() <= 12);
        edit.setValue(1234567890.12);
        QCOMPARE(edit.text(), QStringLiteral("1,234,567,890.12"));
        edit.end(false);
        QTest::keyClick(&edit, '5');
        QCOMPARE(edit.text(), QStringLiteral("1,234,567,890.12"));
        QCOMPARE(edit.value(), 1234567890.12);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("1,234,567,890.1"));
        QCOMPARE(edit.value(), 1234567890.1);
        QTest::keyClick(&edit, '9'); // still over the limit: nothing added
        QCOMPARE(edit.text(), QStringLiteral("1,234,567,890.1"));
        edit.setSelection(0, 4);
        QTest::keyClick(&edit, '9'); // a selection replaced: shorter
        QCOMPARE(edit.text(), QStringLiteral("94,567,890.1"));
        // The old limit call is a typing limit too.
        TNumericEdit other;
        other.setMaxLength(12);
        other.setValue(1234567890.12);
        QCOMPARE(other.text(), QStringLiteral("1234567890.12"));
        QCOMPARE(other.value(), 1234567890.12);
    }

    // "-", "-.", "," and "." hold no number: every window refuses to save them (the window's message,
    // the focus back in the field), writes nothing and shows no success.
    void aTextWithoutANumberIsRefused_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("text");
        const QStringList windows{"transfer",        "income/expense",   "rate", "foreign amount", "price", "budget",
                                  "opening balance", "goods-price panel"};
        for (const QString &w : windows)
            for (const char *t : {"-", "-.", ",", "."})
                QTest::addRow("%s \"%s\"", qPrintable(w), t) << w << QString::fromLatin1(t);
    }
    void aTextWithoutANumberIsRefused()
    {
        QFETCH(QString, window);
        QFETCH(QString, text);
        Msg::clearShown();
        if (window == QLatin1String("transfer")) {
            TTransFixture f;
            f.AddTransfer("2010-03-02", "现金", "银行存款", 250, "一");
            f.OpenTrans();
            f.trans->grdTrans->setCurrentShownRow(0);
            TfrmTransInput *w = TTransFixture::ShowTransEntry(emModify);
            Type(w->txtMoney, text);
            Msg::queueAnswer(Msg::Yes); // would be the answer to a zero question
            w->btnSaveQuit->click();
            QCOMPARE(Msg::shownTexts(), QStringList{TEntryForm::NotANumberMessage()});
            QVERIFY(w->isVisible());
            QCOMPARE(QApplication::focusWidget(), w->txtMoney);
            QCOMPARE(w->txtMoney->selectedText(), text);
            w->reject();
            QCOMPARE(f.StoredTransfers(QStringLiteral("money")), QStringList{"250"});
        } else if (window == QLatin1String("income/expense") || window == QLatin1String("rate")
                   || window == QLatin1String("foreign amount")) {
            TLedgerFixture f;
            TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
            TNumericEdit *field = LedgerAmountField(w, window);
            Type(w->txtMoney, QStringLiteral("10"));
            Type(field, text);
            Msg::queueAnswer(Msg::Yes);
            w->btnSaveQuit->click();
            QCOMPARE(Msg::shownTexts(), QStringList{TEntryForm::NotANumberMessage()});
            QCOMPARE(QApplication::focusWidget(), field);
            w->reject();
            QCOMPARE(f.Count(), 0);
        } else if (window == QLatin1String("price")) {
            TPriceFixture f;
            TfrmPriceInput *w = TPriceFixture::ShowPriceEntry(emAdd);
            Type(w->cboGoodsName, QStringLiteral("大米"));
            Type(w->txtMoney, text);
            Msg::clearShown();
            Msg::queueAnswer(Msg::Yes);
            w->btnSaveQuit->click();
            QCOMPARE(Msg::shownTexts(), QStringList{TEntryForm::NotANumberMessage()});
            QCOMPARE(QApplication::focusWidget(), w->txtMoney);
            w->reject();
            QVERIFY(f.Prices().isEmpty());
        } else if (window == QLatin1String("budget")) {
            TBudgetFixture f(QDate(2010, 3, 15));
            TfrmBudgetInput *w = TBudgetFixture::ShowBudgetEntry(emAdd);
            Type(w->txtMoneyBudget, text);
            Msg::clearShown();
            w->btnSaveQuit->click();
            // As an empty budget: the window's own message.
            QCOMPARE(Msg::shownTexts(), QStringList{TfrmBudgetInput::ZeroBudgetMessage()});
            QCOMPARE(QApplication::focusWidget(), w->txtMoneyBudget);
            w->reject();
            QVERIFY(f.StoredBudgets().isEmpty());
        } else if (window == QLatin1String("opening balance")) {
            TTransFixture f;
            TransBal::WriteFirstMoney(CurrentUser->MyIni, QStringLiteral("现金"), 800);
            RunFirstMoney(f, [&](TfrmTransInputFirstMoney &w) {
                Type(w.txtMoney, text);
                w.btnSaveQuit->click();
                QCOMPARE(w.focusWidget(), w.txtMoney);
                QCOMPARE(w.txtMoney->selectedText(), text);
            });
            QCOMPARE(Msg::shownTexts(), QStringList{TEntryForm::NotANumberMessage()});
            QCOMPARE(ReadIniString(CurrentUser->MyIni, kFirstMoney, QStringLiteral("现金"), QString()),
                     QStringLiteral("800"));
        } else if (window == QLatin1String("goods-price panel")) {
            for (const bool inPrice : {true, false}) {
                TPriceFixture f;
                TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
                w->btnPrincMode->click();
                Type(w->txtGoodsPrice, inPrice ? text : QStringLiteral("4"));
                Type(w->txtGoodsCount, inPrice ? QStringLiteral("2") : text);
                w->btnPriceClosePanel->click();
                QVERIFY(w->txtNote->text().isEmpty());
                QVERIFY(f.Prices().isEmpty());
                w->reject();
            }
        }
    }

    // A foreign amount times its rate is never cut to the amount field: a product beyond the field's
    // range is refused, one within it stored whole.
    void theDerivedAmount_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("foreign");
        QTest::addColumn<bool>("saved");
        QTest::newRow("longer than the field") << "7.1234"
                                               << "123456789.12" << true;
        QTest::newRow("beyond the range") << "100000"
                                          << "99999999.99" << false;
        QTest::newRow("negative beyond the range") << "-100000"
                                                   << "99999999.99" << false;
        QTest::newRow("at the range") << "1"
                                      << "999999999999" << true;
    }
    void theDerivedAmount()
    {
        QFETCH(QString, rate);
        QFETCH(QString, foreign);
        QFETCH(bool, saved);
        TLedgerFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        Pick(w->cboCurrencyMark, QStringLiteral("USD"));
        Type(w->txtExchangeRate, rate);
        Type(w->txtForeignCurrency, foreign);
        Leave(w->txtForeignCurrency);
        const double product = w->txtForeignCurrency->value() * w->txtExchangeRate->value();
        QCOMPARE(w->txtMoney->value(), product);
        Msg::clearShown();
        w->btnSaveQuit->click();
        if (saved) {
            QVERIFY(Msg::shownTexts().isEmpty());
            QCOMPARE(f.Stored(QStringLiteral("money")), QStringList{FloatToText(product)});
        } else {
            QCOMPARE(Msg::shownTexts(), QStringList{TfrmShouZhiInput::AmountRangeMessage()});
            QVERIFY(Msg::shownTexts().first().contains(QStringLiteral("999,999,999,999.0001")));
            QCOMPARE(QApplication::focusWidget(), w->txtForeignCurrency);
            QVERIFY(w->isVisible());
            w->reject();
            QCOMPARE(f.Count(), 0);
        }
    }

    // A hand-edited opening balance beyond the field's range is read as the end of the range, so the
    // balance sum cannot overflow.
    void anOpeningBalanceIsKeptInRange_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<double>("read");
        QTest::newRow("1e300") << "1e300" << TransBal::MaxFirstMoney;
        QTest::newRow("-1e300") << "-1e300" << TransBal::MinFirstMoney;
        QTest::newRow("in range") << "-500.25" << -500.25;
        QTest::newRow("no number") << "abc" << 0.0;
    }
    void anOpeningBalanceIsKeptInRange()
    {
        QFETCH(QString, written);
        QFETCH(double, read);
        TTransFixture f;
        f.AddTransfer("2010-03-02", "现金", "银行存款", 100);
        WriteIniString(CurrentUser->MyIni, kFirstMoney, QStringLiteral("现金"), written);
        QCOMPARE(TransBal::ReadFirstMoney(CurrentUser->MyIni, QStringLiteral("现金")), read);
        const QList<rTransBal> balances = TransBal::Compute(MoneyTrans, TTransFixture::Accounts(), CurrentUser->MyIni);
        QCOMPARE(balances.first().Opening, ToTenThousandths(read));
        QCOMPARE(balances.first().Balance, ToTenThousandths(read) - 100 * 10000);
    }
};

MOJUE_TEST_MAIN(TestAmounts)
#include "tst_amounts.moc"
