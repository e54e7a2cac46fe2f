// The record-page base: the record commands of a page that lists one table, on a page made for
// the test over the price table (the delete question, the row it acts on, the page's own
// steps, the entry window and the double click).
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "pages/TRecordPage.h"
#include "platform/Modal.h"
#include "platform/TSortProxy.h"

#include <QDialog>

namespace {

const QString kDeleteQuestion = QStringLiteral("请确认是否要删除该记录？");
const QString kDeleted = QStringLiteral("记录已经删除");

// A record page over table price for module 6, not added to the frame: the test calls its
// commands itself and counts the page's own steps.
class TTestRecordPage : public TRecordPage {
public:
    explicit TTestRecordPage(TfrmMain *main) : TRecordPage(main, QStringLiteral("tabTest"), mdPrice)
    {
        grid = new TDBGrid(this);
        grid->setObjectName(QStringLiteral("grdTest"));
        // A child of the page, so it is freed with it. Its object name is what Modal::RunDialogs()
        // reports, and the tests compare against that text.
        window = new QDialog(this);
        window->setObjectName(QStringLiteral("frmTestInput"));
    }
    QList<int> ModuleIds() const override { return {}; }

    // Binds the price engine to the grid, which has to come before the first Show(), since Show()
    // queries and lays out columns through that engine.
    void Open()
    {
        OpenEngine(MoneyPrice, QStringLiteral("price"), nullptr, grid);
        Show();
    }
    // Reads the table again and sets the columns up anew. Rows put in by plain SQL, as AddPrice
    // does, reach the grid only after this call.
    void Show()
    {
        MoneyPrice->BuildSelect();
        MoneyPrice->OpenQuery();
        MoneyPrice->SetupGridColumns();
    }

    TDBGrid *grid;
    QDialog *window;
    bool allowDelete = true;
    // Source rows, not shown rows, in the order the base asked about them; an empty list means the
    // base stopped before asking the page.
    QList<int> askedRows;
    // Counts only the reloads the base requests through ReloadRecords(); a test calling Show()
    // itself leaves it unchanged.
    int reloads = 0;
    int afterEntries = 0;

protected:
    TMoney *RecordEngine() const override { return MoneyPrice; }
    QDialog *RecordWindow() const override { return window; }
    TDBGrid *RecordGrid() const override { return grid; }
    void ReloadRecords() override
    {
        ++reloads;
        Show();
    }
    void AfterEntry() override { ++afterEntries; }
    // The base calls this before it puts the question to the user, so a refusal here ends the
    // delete without any message.
    bool MayDelete(int sourceRow) override
    {
        askedRows << sourceRow;
        return allowDelete;
    }
};

class TRecordPageFixture : public TLedgerFixture {
public:
    TRecordPageFixture() : TLedgerFixture(false)
    {
        test = new TTestRecordPage(main.get());
        // The main window owns the page, so the fixture never deletes it and the pointer is good
        // for as long as the window lives.
        test->setParent(main.get());
        test->Open();
    }
    // The runners set by the tests capture by reference, in some cases a local of the test
    // function, so none may stay installed once the test is over.
    ~TRecordPageFixture() { Modal::SetTestRunner({}); }

    // Returns the id of the new row. The date is the same for every row, so rows differ only in
    // id, name and price.
    int AddPrice(const QString &goods, double price)
    {
        ExecSql(MoneyPrice,
                QStringLiteral(
                    "insert into price (date, goodsname, unitname, price, note) values ('2026-03-01', ?, '个', ?, '')"),
                {goods, price});
        return GetLastId(MoneyPrice, QStringLiteral("price"));
    }
    // Reads the table, not the grid, in id order: the result shows what is really stored, whatever
    // the grid's sort or a missing reload would show.
    QStringList Goods() const
    {
        return RowTexts(MoneyPrice, QStringLiteral("select goodsname from price order by id"));
    }

    TTestRecordPage *test = nullptr;
};

} // namespace

class TestRecordPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QTest runs this before every data row too, so the messages and dialogs counted in a test
        // are its own.
        Msg::clearShown();
        Modal::ClearRunDialogs();
    }

    // Rows stored 苹果, 香蕉, 梨 and shown in descending name order (香蕉, 苹果, 梨): the cursor's
    // shown row is not the stored row of the same number, and the row deleted is the one shown.
    void deleteAsksAndActsOnTheRowUnderTheCursor_data()
    {
        QTest::addColumn<int>("shownRow");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QStringList>("left");
        const QStringList all{QStringLiteral("苹果"), QStringLiteral("香蕉"), QStringLiteral("梨")};
        QTest::newRow("first shown, yes")
            << 0 << int(Msg::Yes) << true << QStringList{QStringLiteral("苹果"), QStringLiteral("梨")};
        // The telling case: shown row 1 is 苹果, which is stored row 0. Taking the shown number for
        // a stored one would delete 香蕉 and leave 苹果 and 梨 instead.
        QTest::newRow("second shown, yes")
            << 1 << int(Msg::Yes) << true << QStringList{QStringLiteral("香蕉"), QStringLiteral("梨")};
        // 梨 is row 2 in both orders, so this case covers the end of the list but cannot tell the
        // two numberings apart.
        QTest::newRow("last shown, yes") << 2 << int(Msg::Yes) << true
                                         << QStringList{QStringLiteral("苹果"), QStringLiteral("香蕉")};
        QTest::newRow("second shown, no") << 1 << int(Msg::No) << true << all;
        // Yes is queued here as well, so it is the page's refusal and not the answer that keeps
        // the rows.
        QTest::newRow("page refuses") << 1 << int(Msg::Yes) << false << all;
    }
    void deleteAsksAndActsOnTheRowUnderTheCursor()
    {
        QFETCH(int, shownRow);
        QFETCH(int, answer);
        QFETCH(bool, allow);
        QFETCH(QStringList, left);
        TRecordPageFixture f;
        f.AddPrice(QStringLiteral("苹果"), 1);
        f.AddPrice(QStringLiteral("香蕉"), 2);
        f.AddPrice(QStringLiteral("梨"), 3);
        f.test->Show();
        TDBGrid *grid = f.test->grid;
        // Sorting the proxy reorders only what is shown; the source rows keep their order, which
        // is what sets the two numberings apart.
        grid->sortProxy()->sort(grid->fieldColumn(QStringLiteral("goodsname")), Qt::DescendingOrder);
        QCOMPARE(TLedgerFixture::ShownColumn(grid, QStringLiteral("goodsname")),
                 (QStringList{QStringLiteral("香蕉"), QStringLiteral("苹果"), QStringLiteral("梨")}));
        grid->setCurrentShownRow(shownRow);
        // Taken before the command, because a delete reloads the list and the cursor may then
        // stand on another record.
        const int sourceRow = grid->currentSourceRow();
        f.test->allowDelete = allow;

        Msg::queueAnswer(Msg::Button(answer));
        f.test->DeleteRecord(mdPrice);

        // Asked exactly once in every case, with No as well as with Yes, and with the source row
        // instead of the shown one.
        QCOMPARE(f.test->askedRows, QList<int>{sourceRow});
        QCOMPARE(f.Goods(), left);
        const auto shown = Msg::shownMessages();
        if (!allow) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown[0].text, kDeleteQuestion);
        QCOMPARE(shown[0].icon, Msg::Question);
        // With No as the default button, a stray Enter deletes nothing.
        QCOMPARE(shown[0].defaultButton, Msg::No);
        if (answer == Msg::Yes) {
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[1].text, kDeleted);
            // One reload after a real delete, none after No: the list is read again only when the
            // table has changed.
            QCOMPARE(f.test->reloads, 1);
            QCOMPARE(grid->model()->rowCount(), 2);
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(f.test->reloads, 0);
        }
    }

    void deleteWithoutARowOrForAnotherModuleDoesNothing()
    {
        TRecordPageFixture f;
        f.test->DeleteRecord(mdPrice); // an empty list
        f.AddPrice(QStringLiteral("苹果"), 1);
        f.test->Show();
        // There is a row now, so only the foreign module id can stop this command, and it does so
        // before the page is asked.
        f.test->DeleteRecord(mdShouZhi);
        QVERIFY(Msg::shownMessages().isEmpty());
        QVERIFY(f.test->askedRows.isEmpty());
        QCOMPARE(f.Goods(), QStringList{QStringLiteral("苹果")});
    }

    void addAndModifyRunTheEntryWindow_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("add") << false;
        QTest::newRow("modify") << true;
    }
    void addAndModifyRunTheEntryWindow()
    {
        QFETCH(bool, modify);
        TRecordPageFixture f;
        f.AddPrice(QStringLiteral("苹果"), 1);
        f.test->Show();
        int mode = 0;
        // Stands in for running the dialog. EditMode is read while the window would be open, which
        // shows that the base sets it before the window runs.
        Modal::SetTestRunner([&](QDialog &) {
            mode = MoneyPrice->EditMode;
            return int(QDialog::Rejected);
        });
        f.test->InsertRecord(mdPrice, modify);
        QCOMPARE(Modal::RunDialogs(), QStringList{QStringLiteral("frmTestInput")});
        QCOMPARE(mode, modify ? int(emModify) : int(emAdd));
        // The runner returned Rejected, so AfterEntry() is called even when the user cancels the
        // entry window.
        QCOMPARE(f.test->afterEntries, 1);
        // Not the page's module: nothing runs.
        f.test->InsertRecord(mdShouZhi, false);
        QCOMPARE(Modal::RunDialogs().size(), 1);
    }

    // After every reload the first shown row is highlighted; modify and delete act on the
    // highlighted row only, and do nothing while no row is highlighted.
    void theCommandsActOnTheHighlightedRowOnly()
    {
        TRecordPageFixture f;
        // Should a command wrongly open the window, it is recorded and closed at once instead of
        // blocking the test.
        Modal::SetTestRunner([&](QDialog &) { return int(QDialog::Rejected); });
        f.AddPrice(QStringLiteral("苹果"), 1);
        f.AddPrice(QStringLiteral("香蕉"), 2);
        f.test->Show();
        MoneyPrice->DefaultSort();
        QCOMPARE(f.test->grid->currentIndex().row(), 0);
        QVERIFY(f.test->grid->selectionModel()->isRowSelected(0, QModelIndex()));
        QCOMPARE(f.test->grid->currentSourceRow(), 0);
        // The highlight taken away (a Ctrl+click on the row): no command acts on the row.
        const QRect cell = f.test->grid->visualRect(f.test->grid->model()->index(0, 2));
        QTest::mouseClick(f.test->grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        QVERIFY(!f.test->grid->selectionModel()->hasSelection());
        // The source row follows the highlight, so it is -1 once the selection is empty; this is
        // the value the commands go by.
        QCOMPARE(f.test->grid->currentSourceRow(), -1);
        f.test->InsertRecord(mdPrice, true);
        f.test->DoubleClick(mdPrice);
        // With Yes waiting, a delete that got as far as the question would go through and show up
        // in the stored names below.
        Msg::queueAnswer(Msg::Yes);
        f.test->DeleteRecord(mdPrice);
        QVERIFY(Modal::RunDialogs().isEmpty());
        QVERIFY(Msg::shownMessages().isEmpty());
        QCOMPARE(f.Goods(), (QStringList{QStringLiteral("苹果"), QStringLiteral("香蕉")}));
        // A reload highlights the first shown row again.
        f.test->Show();
        QCOMPARE(f.test->grid->currentSourceRow(), 0);
    }

    void doubleClickModifiesOnlyOnARow()
    {
        TRecordPageFixture f;
        Modal::SetTestRunner([&](QDialog &) { return int(QDialog::Rejected); });
        QVERIFY(!f.test->HasRows(mdPrice));
        f.test->DoubleClick(mdPrice);
        QVERIFY(Modal::RunDialogs().isEmpty());
        f.AddPrice(QStringLiteral("苹果"), 1);
        f.test->Show();
        QVERIFY(f.test->HasRows(mdPrice));
        // The list has a row, yet the answer for another module is no: HasRows looks at the module
        // as well as the count.
        QVERIFY(!f.test->HasRows(mdShouZhi));
        int mode = 0;
        Modal::SetTestRunner([&](QDialog &) {
            mode = MoneyPrice->EditMode;
            return int(QDialog::Rejected);
        });
        f.test->DoubleClick(mdPrice);
        QCOMPARE(Modal::RunDialogs(), QStringList{QStringLiteral("frmTestInput")});
        QCOMPARE(mode, int(emModify));
    }
};

MOJUE_TEST_MAIN(TestRecordPage)
#include "tst_recordpage.moc"
