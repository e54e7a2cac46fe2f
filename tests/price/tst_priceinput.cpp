// The price entry window, driven through its real controls against a registered user.
#include "TestMain.h"

#include "TPriceFixture.h"
#include "platform/Modal.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"

#include <QPushButton>

using EntryInput::Leave;
using EntryInput::Pick;
using EntryInput::Type;

// Checks that the price entry window fills, validates and stores its fields in add and modify
// mode. Each test builds its own fixture, shows the window, types or picks in the real controls,
// clicks a button and then compares the rows of table price as joined text. Add mode is shown
// directly, while modify mode goes through the page's command and its modal loop. The window is
// the shared frmPriceInput, so a pointer to it stays usable after it closes and is shown again.
class TestPriceInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addShowsEmptyFieldsOverLoadedLists()
    {
        TPriceFixture f;
        // The day is set before the window is shown, because the date field is expected to start
        // with it.
        f.Today(QDate(2010, 3, 8));
        TfrmPriceInput *w = f.ShowPriceEntry(emAdd);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-物品单价-增加记录"));
        QCOMPARE(w->datDate->text(), QStringLiteral("2010-03-08"));
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        QCOMPARE(w->cboGoodsName->count(), f.GoodsCount(QStringLiteral("goodsname")));
        QCOMPARE(w->cboUnitName->count(), f.GoodsCount(QStringLiteral("unitname")));
        // Without this check the two count comparisons would also pass with 0 == 0, when neither
        // the lists nor the boxes hold anything.
        QVERIFY(w->cboGoodsName->count() > 0);
        QVERIFY(w->cboGoodsName->currentText().isEmpty());
        QVERIFY(w->cboUnitName->currentText().isEmpty());
        QCOMPARE(w->txtMoney->value(), 0.0);
        QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("增加后确认"));
        QVERIFY(w->btnSaveRecord->isVisible());
        QCOMPARE(w->btnSaveRecord->text(), QStringLiteral("继续增加"));
        QCOMPARE(w->btnClose->text(), QStringLiteral("关闭"));
        w->btnClose->click();
        QVERIFY(f.Prices().isEmpty());
    }

    // "继续增加" saves, keeps date, goods and unit, clears price and note and numbers the caption;
    // "增加后确认" saves and closes.
    void continuedEntryThenSaveAndClose()
    {
        TPriceFixture f;
        f.Today(QDate(2010, 3, 8));
        TfrmPriceInput *w = f.ShowPriceEntry(emAdd);
        Pick(w->cboGoodsName, QStringLiteral("鸡蛋"));
        Pick(w->cboUnitName, QStringLiteral("斤"));
        Type(w->txtMoney, QStringLiteral("1234.5"));
        Type(w->txtNote, QStringLiteral("超市"));
        w->btnSaveRecord->click();
        QCOMPARE(f.Prices(), QStringList{QStringLiteral("2010-03-08|鸡蛋|斤|1234.5|超市")});
        // The caption counts the record being entered, not those saved: after one save it names
        // the second.
        QCOMPARE(w->windowTitle(), QStringLiteral("墨蕨账簿-物品单价-增加记录-输入第2记录"));
        QCOMPARE(w->cboGoodsName->currentText(), QStringLiteral("鸡蛋"));
        QCOMPARE(w->cboUnitName->currentText(), QStringLiteral("斤"));
        QCOMPARE(w->datDate->text(), QStringLiteral("2010-03-08"));
        QCOMPARE(w->txtMoney->value(), 0.0);
        QVERIFY(w->txtNote->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->datDate);
        // Just the price is typed for the second record. Date, goods and unit come from the first,
        // and the cleared note shows up as the empty last field of the second row.
        Type(w->txtMoney, QStringLiteral("4.2"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(f.Prices().size(), 2);
        QCOMPARE(f.Prices().at(1), QStringLiteral("2010-03-08|鸡蛋|斤|4.2|"));
    }

    void zeroPriceAsks_data()
    {
        // The expected row count also tells whether the window stays open: 0 rows means the save
        // was called off and the window is still there.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("no keeps the window") << int(Msg::No) << 0;
        QTest::newRow("yes saves") << int(Msg::Yes) << 1;
    }
    void zeroPriceAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, rows);
        TPriceFixture f;
        TfrmPriceInput *w = f.ShowPriceEntry(emAdd);
        // The price is left at its initial 0, which is what triggers the question.
        Type(w->cboGoodsName, QStringLiteral("大米"));
        // Drops earlier messages, since the list below must hold exactly the one question.
        Msg::clearShown();
        Msg::queueAnswer(Msg::Button(answer));
        w->btnSaveQuit->click();
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("请确认是否要输入一条金额为零的记录？")});
        QCOMPARE(f.Prices().size(), rows);
        QCOMPARE(w->isVisible(), rows == 0);
        if (rows == 0) {
            // After No the cursor is put on the price, the field that caused the question. The
            // window then still has to be closed by hand; after Yes the save has closed it.
            QCOMPARE(QApplication::focusWidget(), w->txtMoney);
            w->btnClose->click();
        }
    }

    // The unit of the goods' first stored price row; a goods without prices leaves the unit alone.
    void pickingGoodsFillsItsFirstUnit()
    {
        TPriceFixture f;
        // The row stored first carries the later date. Expecting its unit 盒装 rather than 斤 shows
        // that "first" goes by the order of storing, not by date.
        f.AddPrice(QStringLiteral("2010-05-01"), QStringLiteral("鸡蛋"), QStringLiteral("盒装"), 9);
        f.AddPrice(QStringLiteral("2009-01-01"), QStringLiteral("鸡蛋"), QStringLiteral("斤"), 4);
        TfrmPriceInput *w = f.ShowPriceEntry(emAdd);
        // A unit is picked before the goods so that there is something to lose: 大米 has no price
        // row and must leave 升 in place, while 鸡蛋 replaces it.
        Pick(w->cboUnitName, QStringLiteral("升"));
        Pick(w->cboGoodsName, QStringLiteral("大米"));
        QCOMPARE(w->cboUnitName->currentText(), QStringLiteral("升"));
        Pick(w->cboGoodsName, QStringLiteral("鸡蛋"));
        QCOMPARE(w->cboUnitName->currentText(), QStringLiteral("盒装"));
        w->btnClose->click();
    }

    // A new name is appended to its pick list when left, offered from the next showing on; one
    // with an apostrophe is refused and not appended.
    void newNamesAndApostrophes()
    {
        TPriceFixture f;
        // The lengths are read from the user's list file instead of being written as numbers, so
        // the test does not depend on how many names a new user starts with.
        const int goods = f.GoodsCount(QStringLiteral("goodsname"));
        const int units = f.GoodsCount(QStringLiteral("unitname"));
        TfrmPriceInput *w = f.ShowPriceEntry(emAdd);
        Type(w->cboGoodsName, QStringLiteral("苹果"));
        Leave(w->cboGoodsName);
        Type(w->cboUnitName, QStringLiteral("箱"));
        Leave(w->cboUnitName);
        QCOMPARE(f.GoodsCount(QStringLiteral("goodsname")), goods + 1);
        // List entries are numbered from 1, so the appended name is found at the old count plus
        // one.
        QCOMPARE(f.GoodsItem(QStringLiteral("goodsname"), goods + 1), QStringLiteral("苹果"));
        QCOMPARE(f.GoodsItem(QStringLiteral("unitname"), units + 1), QStringLiteral("箱"));
        // The name is in the file but not yet among the items of the open box, which keeps it as
        // typed text.
        QCOMPARE(w->cboGoodsName->findText(QStringLiteral("苹果")), -1);
        QCOMPARE(w->cboGoodsName->currentText(), QStringLiteral("苹果"));

        Msg::clearShown();
        Type(w->cboGoodsName, QStringLiteral("It's"));
        Leave(w->cboGoodsName);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("输入的内容中有不合法字符，请重新输入。")});
        // A refused name brings the focus back to its field and leaves InputValid false. The count
        // stays at goods + 1, the one added by 苹果.
        QCOMPARE(QApplication::focusWidget(), w->cboGoodsName);
        QVERIFY(!MoneyPrice->InputValid);
        QCOMPARE(f.GoodsCount(QStringLiteral("goodsname")), goods + 1);
        w->btnClose->click();

        // Showing the window again reloads its lists. The returned pointer is not needed, as w
        // already points to the same window.
        f.ShowPriceEntry(emAdd);
        QVERIFY(w->cboGoodsName->findText(QStringLiteral("苹果")) >= 0);
        w->btnClose->click();
    }

    // The modify command through the page: the row under the cursor is shown and updated; a goods
    // no longer in its pick list is shown as typed text and kept.
    void modifyThroughThePage()
    {
        TPriceFixture f;
        f.AddPrice(QStringLiteral("2010-01-02"), QStringLiteral("大米"), QStringLiteral("斤"), 2.5,
                   QStringLiteral("旧"));
        f.AddPrice(QStringLiteral("2010-01-03"), QStringLiteral("火龙果"), QStringLiteral("斤"), 8);
        // The rows went straight into the table, so the page has to be opened again before its
        // grid lists them.
        f.OpenPrice();
        f.pricePage->grdPrice->setCurrentShownRow(0);
        QString title;
        // Starts as true so that the check after the modal call fails if the window was never
        // reached.
        bool saveRecordShown = true;
        // The command does not return until the entry window closes, so the second function works
        // on the window meanwhile and must end by closing it.
        TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actEditRecord")); },
                                   [&] {
                                       TfrmPriceInput *w = frmPriceInput;
                                       title = w->windowTitle();
                                       saveRecordShown = w->btnSaveRecord->isVisible();
                                       QCOMPARE(w->btnSaveQuit->text(), QStringLiteral("修改后确认"));
                                       QCOMPARE(w->cboGoodsName->currentText(), QStringLiteral("大米"));
                                       QCOMPARE(w->txtNote->text(), QStringLiteral("旧"));
                                       Type(w->txtMoney, QStringLiteral("2.8"));
                                       w->btnSaveQuit->click();
                                   });
        QCOMPARE(title, QStringLiteral("墨蕨账簿-物品单价-修改记录"));
        QVERIFY(!saveRecordShown);
        QCOMPARE(f.Prices().at(0), QStringLiteral("2010-01-02|大米|斤|2.8|旧"));
        // Still two rows: the save updated the row under the cursor instead of adding one.
        QCOMPARE(f.pricePage->grdPrice->model()->rowCount(), 2);

        f.pricePage->grdPrice->setCurrentShownRow(1);
        TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actEditRecord")); },
                                   [&] {
                                       TfrmPriceInput *w = frmPriceInput;
                                       // The values are read first and compared after the click. A
                                       // failing QCOMPARE returns at once, and before the click
                                       // that would leave the modal window open.
                                       const QString goods = w->cboGoodsName->currentText();
                                       const int index = w->cboGoodsName->currentIndex();
                                       w->btnSaveQuit->click();
                                       QCOMPARE(goods, QStringLiteral("火龙果"));
                                       QCOMPARE(index, -1);
                                   });
        // Saving without touching a field must write the goods back from the typed text, since
        // index -1 means no list item stands behind it.
        QCOMPARE(f.Prices().at(1), QStringLiteral("2010-01-03|火龙果|斤|8|"));
    }
};

MOJUE_TEST_MAIN(TestPriceInput)
#include "tst_priceinput.moc"
