// The budget and goods-price panels of the income/expense entry window, driven through their real
// controls.
#include "TestMain.h"

#include "TPriceFixture.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/Tools.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using EntryInput::Leave;
using EntryInput::Pick;
using EntryInput::Type;

namespace {

// The budget table as the budget page makes it, with one budget row per (year, month, sub-kind).
void MakeBudgets(const QList<QStringList> &budgets)
{
    TMoney *m = MoneyBudget;
    m->DatabaseName = QStringLiteral("zi.vudeva");
    m->DataDir = CurrentUser->UserDir;
    m->DbIniFile = m->DataDir + QStringLiteral("db.ini");
    m->OpenDatabase();
    m->TableName = QStringLiteral("budget");
    m->FieldCount = m->ReadFieldCount();
    m->LoadFieldDefs();
    m->CreateTable();
    for (const QStringList &b : budgets)
        ExecSql(m, QStringLiteral("insert into budget (year, month, subkind, money_budget) values (?, ?, ?, ?)"),
                {b[0], b[1], b[2], b[3]});
}

QStringList Items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestPricePanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void budgetPanel_data()
    {
        QTest::addColumn<QString>("storedMonth");
        QTest::addColumn<QString>("budget");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("budget and spending")
            << QStringLiteral("3") << QStringLiteral("1500.5") << QStringList{"1,500.50", "750.25", "50.00%"};
        QTest::newRow("month with a leading zero")
            << QStringLiteral("03") << QStringLiteral("1000") << QStringList{"1,000.00", "750.25", "75.03%"};
        QTest::newRow("no budget for the month")
            << QStringLiteral("4") << QStringLiteral("800") << QStringList{"0.00", "750.25", "0.00%"};
    }
    void budgetPanel()
    {
        QFETCH(QString, storedMonth);
        QFETCH(QString, budget);
        QFETCH(QStringList, shown);
        TPriceFixture f;
        MakeBudgets({{"2010", storedMonth, "餐饮", budget}, {"2010", storedMonth, "交通", "5"}});
        f.AddRow("2010-03-01", "支出", 500, "", "餐饮");
        f.AddRow("2010-03-31", "支出", 250.25, "", "餐饮");
        f.AddRow("2010-04-01", "支出", 99, "", "餐饮");
        f.AddRow("2010-03-05", "支出", 77, "", "交通");
        f.Today(QDate(2010, 3, 15));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->btnBudget->isVisible() && w->btnBudget->isEnabled());
        QCOMPARE(w->cboSubKind->currentText(), QStringLiteral("餐饮"));
        QVERIFY(w->panBudget->isHidden());
        w->btnBudget->click();
        QVERIFY(w->panBudget->isVisible());
        QCOMPARE((QStringList{w->lblMoneyBudget->text(), w->lblMoneyReal->text(), w->lblBudgetPercent->text()}), shown);
        QCOMPARE(w->panBudget->pos(), w->btnBudget->mapTo(w, QPoint(0, w->btnBudget->height())));
        const int widest =
            qMax(qMax(w->lblMoneyBudget->width(), w->lblMoneyReal->width()), w->lblBudgetPercent->width());
        QCOMPARE(w->panBudget->width(), widest + w->lblMoneyBudget->x() + 10);
        w->btnBudget->click();
        QVERIFY(w->panBudget->isHidden());
        w->btnBudget->click();
        w->btnClose->click();
        TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->panBudget->isHidden()); // hidden again at every showing
        w->btnClose->click();
    }

    // Without a budget table the button is hidden; on an income entry it is disabled.
    void budgetButtonState()
    {
        TPriceFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->btnBudget->isHidden());
        w->btnClose->click();
        MakeBudgets({});
        TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->btnBudget->isVisible());
        Pick(w->cboKind, QStringLiteral("收入"));
        QVERIFY(!w->btnBudget->isEnabled());
        w->btnClose->click();
    }

    // The toggle shows the panel with its lists, the goods' prices newest first; a double click
    // takes a price; picking a goods fills its unit; the toggle closes it and records nothing.
    void pricePanelOpensWithHistory()
    {
        TPriceFixture f;
        f.AddPrice(QStringLiteral("2010-01-01"), QStringLiteral("大米"), QStringLiteral("斤"), 2.5);
        f.AddPrice(QStringLiteral("2010-03-01"), QStringLiteral("大米"), QStringLiteral("斤"), 2.8);
        f.AddPrice(QStringLiteral("2010-02-01"), QStringLiteral("鸡蛋"), QStringLiteral("个"), 0.6);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->btnPrincMode->isVisible());
        QVERIFY(w->panelPrice->isHidden());
        w->btnPrincMode->click();
        QVERIFY(w->panelPrice->isVisible());
        QVERIFY(w->PricePanelShown);
        QCOMPARE(w->cboGoodsName->currentText(), f.GoodsItem(QStringLiteral("goodsname"), 1));
        QCOMPARE(w->cboGoodsName->currentText(), QStringLiteral("大米"));
        QCOMPARE(w->cboUnitName->currentText(), f.GoodsItem(QStringLiteral("unitname"), 1));
        QVERIFY(w->txtGoodsPrice->text().isEmpty() && w->txtGoodsCount->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->txtGoodsPrice);
        QCOMPARE(Items(w->lstGoodsPrice), (QStringList{"2010-03-01,2.8", "2010-01-01,2.5"}));

        w->lstGoodsPrice->setCurrentRow(1);
        emit w->lstGoodsPrice->itemDoubleClicked(w->lstGoodsPrice->item(1));
        QCOMPARE(w->txtGoodsPrice->text(), QStringLiteral("2.5"));

        Pick(w->cboGoodsName, QStringLiteral("鸡蛋"));
        QCOMPARE(w->cboUnitName->currentText(), QStringLiteral("个"));
        QCOMPARE(Items(w->lstGoodsPrice), QStringList{"2010-02-01,0.6"});

        Type(w->txtGoodsCount, QStringLiteral("3"));
        w->btnPrincMode->click();
        QVERIFY(w->panelPrice->isHidden());
        QVERIFY(!w->PricePanelShown);
        QVERIFY(w->txtNote->text().isEmpty());
        QCOMPARE(f.Prices().size(), 3);
        w->btnPrincMode->click();
        QVERIFY(w->panelPrice->isVisible());
        w->btnClose->click();
        TLedgerFixture::ShowEntry(emAdd);
        QVERIFY(w->panelPrice->isHidden());
        QVERIFY(!w->PricePanelShown);
        w->btnClose->click();
    }

    // Price 4 and quantity 2.5: the amount follows the typing; the close button writes the note and
    // adds the price once; a cleared quantity sets the amount to 0.
    void quantityGivesTheAmountAndTheNote()
    {
        TPriceFixture f;
        f.Today(QDate(2010, 6, 1));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        Type(w->txtNote, QStringLiteral("早先的说明"));
        for (int round = 0; round < 2; ++round) {
            w->btnPrincMode->click();
            Type(w->txtGoodsPrice, QStringLiteral("4"));
            Type(w->txtGoodsCount, QStringLiteral("2.5"));
            QCOMPARE(w->txtMoney->value(), 10.0);
            w->btnPriceClosePanel->click();
            QVERIFY(w->panelPrice->isHidden());
            QVERIFY(!w->PricePanelShown);
            QCOMPARE(w->txtNote->text(), QStringLiteral("(大米 2.5斤)"));
            QCOMPARE(QApplication::focusWidget(), w->cboPaymode);
            QCOMPARE(f.Prices(), QStringList{"2010-06-01|大米|斤|4|"});
        }

        w->btnPrincMode->click();
        Type(w->txtGoodsPrice, QStringLiteral("3.3"));
        QTest::keyClick(w->txtGoodsPrice, Qt::Key_Return); // Enter moves on to the quantity
        QCOMPARE(QApplication::focusWidget(), w->txtGoodsCount);
        Type(w->txtGoodsCount, QStringLiteral("3"));
        QCOMPARE(w->txtMoney->text(), QStringLiteral("9.9"));
        Type(w->txtGoodsCount, QString());
        QCOMPARE(w->txtMoney->value(), 0.0);
        w->btnPriceClosePanel->click(); // the quantity is empty: nothing recorded
        QCOMPARE(f.Prices().size(), 1);
        QCOMPARE(QApplication::focusWidget(), w->txtMoney);

        // The entry saved takes the note; the panel's controls bind no column.
        for (QWidget *c : {static_cast<QWidget *>(w->cboGoodsName), static_cast<QWidget *>(w->cboUnitName),
                           static_cast<QWidget *>(w->txtGoodsPrice), static_cast<QWidget *>(w->txtGoodsCount)})
            QVERIFY(!c->property("tag").isValid());
        Type(w->txtMoney, QStringLiteral("10"));
        w->btnSaveQuit->click();
        QCOMPARE(f.Stored(), QStringList{"2010-06-01|支出|餐饮|10|(大米 2.5斤)"});
    }

    // Quantity 0 writes no note but records a new price; a price shown with thousands separators is
    // recorded as its number; cancelling the entry keeps the price row.
    void zeroQuantityAndSeparators()
    {
        TPriceFixture f;
        f.Today(QDate(2010, 6, 1));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->btnPrincMode->click();
        Pick(w->cboUnitName, QStringLiteral("公斤"));
        Type(w->txtGoodsPrice, QStringLiteral("1,234.5"));
        Type(w->txtGoodsCount, QStringLiteral("0"));
        w->btnPriceClosePanel->click();
        QVERIFY(w->txtNote->text().isEmpty());
        QCOMPARE(f.Prices(), QStringList{"2010-06-01|大米|公斤|1234.5|"});
        w->btnPrincMode->click();
        Pick(w->cboUnitName, QStringLiteral("公斤"));
        Type(w->txtGoodsPrice, QStringLiteral("1234.5"));
        Type(w->txtGoodsCount, QStringLiteral("1"));
        w->btnPriceClosePanel->click();
        QCOMPARE(f.Prices().size(), 1); // the same goods, price and unit are there already
        w->btnClose->click();
        QVERIFY(f.Stored().isEmpty());
        QCOMPARE(f.Prices().size(), 1);
    }

    // A database that refuses the price row: the framework's message, and the panel closes anyway.
    void priceRowRefused()
    {
        TPriceFixture f;
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->btnPrincMode->click();
        ExecSql(MoneyShouZhi, QStringLiteral("drop table price"));
        Type(w->txtGoodsPrice, QStringLiteral("4"));
        Type(w->txtGoodsCount, QStringLiteral("2"));
        Msg::clearShown();
        w->btnPriceClosePanel->click();
        QCOMPARE(Msg::shownTexts().size(), 1);
        QVERIFY(w->panelPrice->isHidden());
        QVERIFY(!w->PricePanelShown);
        QVERIFY(w->isVisible());
        w->btnClose->click();
    }

    // A new goods or unit typed is appended to its list, the unit's selection cleared and the price
    // list emptied; a name with an apostrophe is not appended but still recorded.
    void newGoodsTyped()
    {
        TPriceFixture f;
        f.AddPrice(QStringLiteral("2010-01-01"), QStringLiteral("大米"), QStringLiteral("斤"), 2.5);
        const int goods = f.GoodsCount(QStringLiteral("goodsname"));
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emAdd);
        w->btnPrincMode->click();
        QCOMPARE(w->lstGoodsPrice->count(), 1);
        Type(w->cboGoodsName, QStringLiteral("苹果"));
        Leave(w->cboGoodsName);
        QCOMPARE(f.GoodsCount(QStringLiteral("goodsname")), goods + 1);
        QCOMPARE(f.GoodsItem(QStringLiteral("goodsname"), goods + 1), QStringLiteral("苹果"));
        QVERIFY(w->cboGoodsName->findText(QStringLiteral("苹果")) >= 0);
        QCOMPARE(w->cboGoodsName->currentText(), QStringLiteral("苹果"));
        QVERIFY(!w->cboUnitName->HasSelectedItem());
        QCOMPARE(w->lstGoodsPrice->count(), 0);

        Type(w->cboGoodsName, QStringLiteral("Tom's"));
        Leave(w->cboGoodsName);
        QCOMPARE(f.GoodsCount(QStringLiteral("goodsname")), goods + 1);
        Type(w->cboUnitName, QStringLiteral("袋"));
        Type(w->txtGoodsPrice, QStringLiteral("5"));
        Type(w->txtGoodsCount, QStringLiteral("2"));
        w->btnPriceClosePanel->click();
        QCOMPARE(w->txtNote->text(), QStringLiteral("(Tom's 2袋)"));
        QVERIFY(f.Prices().contains(QStringLiteral("%1|Tom's|袋|5|").arg(w->datDate->text())));
        w->btnClose->click();
    }
};

MOJUE_TEST_MAIN(TestPricePanels)
#include "tst_pricepanels.moc"
