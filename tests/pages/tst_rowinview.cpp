// After "修改" the modified row, and after "增加" the row added last, is the highlighted row of
// the list and in view, wherever the default sort puts it.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "TTransFixture.h"
#include "platform/TDateEdit.h"
#include "platform/TGridModel.h"
#include "platform/TNumericEdit.h"
#include "platform/TPendingRows.h"
#include "store/uMoney.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>

using namespace EntryInput;

namespace {

// The id of the highlighted row of a grid, -1 when none.
int HighlightedId(const TDBGrid *grid)
{
    const int row = grid->currentSourceRow();
    const TGridModel *rows = grid->dataSource();
    if (row < 0 || !rows)
        return -1;
    return rows->value(row, rows->fieldColumn(QStringLiteral("id"))).toInt();
}

// Whether the highlighted row is drawn inside the grid's viewport.
bool HighlightedInView(TDBGrid *grid)
{
    const QRect cell = grid->visualRect(grid->currentIndex());
    return grid->currentIndex().isValid() && grid->viewport()->rect().contains(cell.center());
}

} // namespace

class TestRowInView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ledgerModifyAndAdd_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("continued");
        // A ledger too large to hold whole: its rows are read a page at a time, never all of them.
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("modify, moved to the end") << "actEditRecord"
                                                  << "2010-12-31" << false << false;
        QTest::newRow("modify, keeps its place") << "actEditRecord"
                                                 << "2010-01-03" << false << false;
        QTest::newRow("add, in the middle") << "actInsertRecord"
                                            << "2010-02-10" << false << false;
        QTest::newRow("add, at the end") << "actInsertRecord"
                                         << "2010-12-31" << false << false;
        QTest::newRow("add twice with 继续增加") << "actInsertRecord"
                                                 << "2010-02-10" << true << false;
        QTest::newRow("modify, too large a ledger") << "actEditRecord"
                                                    << "2010-12-31" << false << true;
        QTest::newRow("add, too large a ledger") << "actInsertRecord"
                                                 << "2010-02-10" << false << true;
    }
    void ledgerModifyAndAdd()
    {
        QFETCH(QString, command);
        QFETCH(QString, date);
        QFETCH(bool, continued);
        QFETCH(bool, tooLarge);
        const int pendingAbove = TMoney::PendingReadAbove;
        const int wholeUpTo = TMoney::ReadWholeUpTo;
        if (tooLarge) {
            TMoney::PendingReadAbove = 20;
            TMoney::ReadWholeUpTo = 20;
        }
        auto restore = qScopeGuard([=] {
            TMoney::PendingReadAbove = pendingAbove;
            TMoney::ReadWholeUpTo = wholeUpTo;
        });
        TLedgerFixture f;
        for (int i = 0; i < 80; ++i)
            f.AddRow(QDate(2010, 1, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("支出"), 10 + i);
        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        grid->setCurrentShownRow(2);
        grid->scrollToTop();
        const int before = HighlightedId(grid);
        const bool modify = command == QLatin1String("actEditRecord");
        TLedgerFixture::WhileModal([&] { f.main->RunAction(command); },
                                   [&] {
                                       TfrmShouZhiInput *w = frmShouZhiInput;
                                       if (continued) {
                                           Type(w->txtMoney, QStringLiteral("1"));
                                           QTest::mouseClick(w->btnSaveRecord, Qt::LeftButton);
                                       }
                                       Type(w->datDate, date);
                                       Type(w->txtMoney, QStringLiteral("7"));
                                       QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
                                   });
        const int expected = modify ? before : f.Stored(QStringLiteral("max(id)")).first().toInt();
        QCOMPARE(HighlightedId(grid), expected);
        QVERIFY(HighlightedInView(grid));
        const QStringList row = TLedgerFixture::RowTexts(
            MoneyShouZhi, QStringLiteral("select date, money from shouzhi where id = ") + QString::number(expected));
        QCOMPARE(row, QStringList{date + QStringLiteral("|7")});
        // The commands act on it.
        QVERIFY(f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
        if (tooLarge) {
            // Nothing read every row: the rows on show are still read a page at a time.
            const TPendingRows *pending = grid->dataSource()->pendingRows();
            QVERIFY(pending);
            QVERIFY(!pending->hasArrived());
        }
    }

    // The same on another page of the record commands: a transfer added at the end of a long list.
    void transferAdded()
    {
        TTransFixture f;
        for (int i = 0; i < 80; ++i)
            f.AddTransfer(QDate(2010, 1, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("现金"),
                          QStringLiteral("银行存款"), 10 + i);
        f.OpenTrans();
        f.ShowMain();
        TDBGrid *grid = f.trans->grdTrans;
        grid->scrollToTop();
        TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actInsertRecord")); },
                                   [&] {
                                       Type(frmTransInput->datDate, QStringLiteral("2011-01-01"));
                                       Type(frmTransInput->txtMoney, QStringLiteral("5"));
                                       QTest::mouseClick(frmTransInput->btnSaveQuit, Qt::LeftButton);
                                   });
        QCOMPARE(HighlightedId(grid), GetLastId(MoneyTrans, QStringLiteral("trans")));
        QVERIFY(HighlightedInView(grid));
    }
};

MOJUE_TEST_MAIN(TestRowInView)
#include "tst_rowinview.moc"
