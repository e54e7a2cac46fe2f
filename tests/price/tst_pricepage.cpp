// The goods-price page: opening, the record commands on module 6, the goods-name search and the
// row colours, through the real main window.
#include "TestMain.h"

#include "TPriceFixture.h"
#include "pages/TStatusTotals.h"
#include "platform/TDBGrid.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>

// Checks what the price grid lists, and which commands are enabled, after opening, searching,
// adding and deleting. Rows are put straight into table price and the page is opened again to load
// them; commands then run by name through the main window, as a menu or button would run them. The
// search state is held in MoneyPrice as WhereActive and ExtraWhereActive and outlives both the
// search bar and a change of page. Tests therefore compare these flags as well as the shown goods
// names.
class TestPricePage : public QObject {
    Q_OBJECT

    static void Fill(TPriceFixture &f)
    {
        // The rows are stored out of date order, so a grid in id order would be noticed. Three of
        // the five names contain 米, one has Latin letters and one has double quotes, which the
        // searches rely on.
        f.AddPrice(QStringLiteral("2010-02-01"), QStringLiteral("大米"), QStringLiteral("斤"), 2.5);
        f.AddPrice(QStringLiteral("2010-01-01"), QStringLiteral("米粉"), QStringLiteral("包"), 3);
        f.AddPrice(QStringLiteral("2010-03-01"), QStringLiteral("AB牌牛奶"), QStringLiteral("瓶"), 4);
        f.AddPrice(QStringLiteral("2010-01-01"), QStringLiteral("鸡蛋"), QStringLiteral("斤"), 4.2);
        f.AddPrice(QStringLiteral("2010-04-01"), QStringLiteral("\"特价\"小米"), QStringLiteral("斤"), 3.1);
        f.OpenPrice();
    }
    static void Search(TPriceFixture &f, const QString &keyword)
    {
        // Sets the text and clicks the button in code, which works whether or not the search bar
        // is showing.
        f.pricePage->txtPriceGoodsName->setText(keyword);
        f.pricePage->btnPriceGoodsSearch->click();
    }

private Q_SLOTS:
    void openingListsEveryPriceByDate()
    {
        TPriceFixture f;
        // Nothing is opened here: the fixture's constructor has already brought up the page.
        QCOMPARE(AppMain->CurrentModule, int(mdPrice));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-物品单价"));
        QCOMPARE(f.main->PageStack()->currentWidget(), f.pricePage);
        QVERIFY(MoneyPrice->TableExists(QStringLiteral("price")));
        QVERIFY(f.main->Action(QStringLiteral("actInsertRecord"))->isEnabled());
        // With an empty table there is no row to modify, while adding is possible from the start.
        QVERIFY(!f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
        QVERIFY(f.pricePage->panPriceSearch->isHidden());
        // Passing the name as the message makes a failure say which button is missing.
        for (const char *name : {"RzToolButton20", "RzToolButton21", "RzToolButton22", "RzToolButton18",
                                 "RzToolButton19", "btnPriceSearch"})
            QVERIFY2(f.pricePage->toolbarPrice->findChild<QObject *>(QString::fromLatin1(name)), name);

        TStatusTotals *totals = TStatusTotals::Of(f.main.get());
        // Puts a total into the status bar as another page might have left it; opening the price
        // page again, at the end of Fill, must blank it.
        totals->panShouru->setText(QStringLiteral("收入: 1.00"));
        Fill(f);
        // By date the two rows of 2010-01-01 come first, 米粉 before 鸡蛋 as they were stored, then
        // those of February, March and April.
        QCOMPARE(f.ShownGoods(),
                 (QStringList{QStringLiteral("米粉"), QStringLiteral("鸡蛋"), QStringLiteral("大米"),
                              QStringLiteral("AB牌牛奶"), QStringLiteral("\"特价\"小米")}));
        QVERIFY(f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
        QCOMPARE(totals->panShouru->text(), QString()); // the page has no totals: none are shown
    }

    void searchByGoodsName_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("anywhere in the name")
            << QStringLiteral("米")
            << QStringList{QStringLiteral("米粉"), QStringLiteral("大米"), QStringLiteral("\"特价\"小米")};
        QTest::newRow("letters in either case") << QStringLiteral("ab") << QStringList{QStringLiteral("AB牌牛奶")};
        QTest::newRow("a double quote") << QStringLiteral("\"特") << QStringList{QStringLiteral("\"特价\"小米")};
        // No name holds an apostrophe, so the right result is an empty list. The character must
        // reach the query as plain text and not end a string in it.
        QTest::newRow("an apostrophe") << QStringLiteral("'") << QStringList{};
        // No name contains an underscore, yet 大米 is found: "_" keeps its SQL LIKE meaning of
        // exactly one character.
        QTest::newRow("wildcards as typed") << QStringLiteral("大_") << QStringList{QStringLiteral("大米")};
    }
    void searchByGoodsName()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, shown);
        TPriceFixture f;
        Fill(f);
        f.pricePage->actPriceSearchGoodsName->trigger();
        QVERIFY(f.pricePage->panPriceSearch->isVisible() || !f.pricePage->panPriceSearch->isHidden());
        Search(f, keyword);
        QCOMPARE(f.ShownGoods(), shown);
        // The search narrows the "all" query through the extra condition and does not switch to a
        // query code of its own.
        QCOMPARE(MoneyPrice->QueryCode, int(qcAll));
        QVERIFY(MoneyPrice->WhereActive && MoneyPrice->ExtraWhereActive);
    }

    // An empty keyword changes nothing, also with a search in force; Enter in the field searches.
    void emptyKeywordAndEnter()
    {
        TPriceFixture f;
        Fill(f);
        Search(f, QString());
        QCOMPARE(f.ShownGoods().size(), 5);
        // With no search in force, an empty keyword must not switch one on, as a condition
        // matching every name would.
        QVERIFY(!MoneyPrice->ExtraWhereActive);
        f.pricePage->txtPriceGoodsName->setText(QStringLiteral("鸡"));
        QTest::keyClick(f.pricePage->txtPriceGoodsName, Qt::Key_Return);
        QCOMPARE(f.ShownGoods(), QStringList{QStringLiteral("鸡蛋")});
        // Emptying the field is not a way to end a search: the list stays at the one match for 鸡.
        Search(f, QString());
        QCOMPARE(f.ShownGoods(), QStringList{QStringLiteral("鸡蛋")});
    }

    // The search stays in force when the bar is hidden and when the page is opened again (also
    // after the ledger page); "关闭" lists every price again.
    void searchLastsUntilClosed()
    {
        TPriceFixture f;
        Fill(f);
        f.pricePage->actPriceSearchGoodsName->trigger();
        Search(f, QStringLiteral("米"));
        // The same action shows and hides the bar, so this second trigger hides it while the three
        // matches stay listed.
        f.pricePage->actPriceSearchGoodsName->trigger();
        QVERIFY(f.pricePage->panPriceSearch->isHidden());
        QCOMPARE(f.ShownGoods().size(), 3);
        // Goes to the ledger page and back. Both the condition and the keyword in the field must
        // survive, so that the user can see why just three rows are listed.
        f.Open();
        f.OpenPrice();
        QCOMPARE(f.ShownGoods().size(), 3);
        QCOMPARE(f.pricePage->txtPriceGoodsName->text(), QStringLiteral("米"));

        // The bar is hidden at this point and is shown again to reach its close button, which
        // drops both conditions besides hiding it.
        f.pricePage->actPriceSearchGoodsName->trigger();
        f.pricePage->btnPriceSearchClose->click();
        QVERIFY(f.pricePage->panPriceSearch->isHidden());
        QCOMPARE(f.ShownGoods().size(), 5);
        QVERIFY(!MoneyPrice->WhereActive && !MoneyPrice->ExtraWhereActive);
    }

    // With a search in force, a price added through the entry window that does not match is not
    // listed after the window closes.
    void addWithSearchInForce()
    {
        TPriceFixture f;
        Fill(f);
        Search(f, QStringLiteral("米"));
        TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actInsertRecord")); },
                                   [&] {
                                       frmPriceInput->cboGoodsName->setEditText(QStringLiteral("苹果"));
                                       frmPriceInput->txtMoney->setValue(6);
                                       // This button saves and keeps the window open, so one modal
                                       // showing can add a goods that does not match and then one
                                       // that does.
                                       frmPriceInput->btnSaveRecord->click();
                                       frmPriceInput->cboGoodsName->setEditText(QStringLiteral("糯米"));
                                       frmPriceInput->txtMoney->setValue(5);
                                       frmPriceInput->btnSaveQuit->click();
                                   });
        // All five old rows and both new ones are stored, 7 in total, but the grid lists the three
        // earlier matches plus 糯米, 4 in total.
        QCOMPARE(f.Prices().size(), 7);
        QCOMPARE(f.ShownGoods().size(), 4);
        QVERIFY(f.ShownGoods().contains(QStringLiteral("糯米")));
        QVERIFY(!f.ShownGoods().contains(QStringLiteral("苹果")));
    }

    void deleteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("no") << int(Msg::No) << 2;
        QTest::newRow("yes") << int(Msg::Yes) << 1;
    }
    void deleteAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        TPriceFixture f;
        f.AddPrice(QStringLiteral("2010-02-01"), QStringLiteral("大米"), QStringLiteral("斤"), 2.5);
        f.AddPrice(QStringLiteral("2010-03-01"), QStringLiteral("鸡蛋"), QStringLiteral("斤"), 4);
        f.OpenPrice();
        // In date order row 1 is 鸡蛋. If the answer is Yes, 大米 must be the row that remains.
        f.pricePage->grdPrice->setCurrentShownRow(1);
        Msg::clearShown();
        Msg::queueAnswer(Msg::Button(answer));
        QVERIFY(f.main->RunAction(QStringLiteral("actDeleteRecord")));
        QCOMPARE(f.Prices().size(), left);
        // The question is expected for both answers; the notice that the record is gone follows
        // just after Yes.
        QStringList expected{QStringLiteral("请确认是否要删除该记录？")};
        if (answer == Msg::Yes) {
            expected << QStringLiteral("记录已经删除");
            QCOMPARE(f.Prices(), QStringList{QStringLiteral("2010-02-01|大米|斤|2.5|")});
            QCOMPARE(f.ShownGoods(), QStringList{QStringLiteral("大米")});
        }
        QCOMPARE(Msg::shownTexts(), expected);
    }

    // Deleting the last row disables modify and delete; add stays.
    void lastRowDeleted()
    {
        TPriceFixture f;
        f.AddPrice(QStringLiteral("2010-02-01"), QStringLiteral("大米"), QStringLiteral("斤"), 2.5);
        f.OpenPrice();
        // The command asks before it deletes, so the answer has to be waiting when it runs.
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(f.main->RunAction(QStringLiteral("actDeleteRecord")));
        QVERIFY(f.Prices().isEmpty());
        QVERIFY(!f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
        QVERIFY(!f.main->Action(QStringLiteral("actDeleteRecord"))->isEnabled());
        QVERIFY(f.main->Action(QStringLiteral("actInsertRecord"))->isEnabled());
    }

    // Odd rows in the income colour, even rows in the grid's own.
    void alternatingRowColour()
    {
        TPriceFixture f;
        // Five rows give both colour cases something to check.
        Fill(f);
        QAbstractItemModel *model = f.pricePage->grdPrice->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QVariant colour = model->index(r, 1).data(Qt::BackgroundRole);
            // The rows called odd are counted from one, so they are the indexes 0, 2 and 4 here.
            // For the others the model supplies no valid colour, which leaves the grid to paint
            // its own.
            if (r % 2 == 0)
                QCOMPARE(colour.value<QColor>(), QColor(0xC0, 0xDC, 0xC0));
            else
                QVERIFY(!colour.value<QColor>().isValid());
        }
    }
};

MOJUE_TEST_MAIN(TestPricePage)
#include "tst_pricepage.moc"
