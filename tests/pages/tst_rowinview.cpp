// After "修改" the modified row, and after "增加" the row added last, is the highlighted row of
// the list and in view, wherever the default sort puts it.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "TTransFixture.h"
#include "platform/TDateEdit.h"
#include "platform/TGridModel.h"
#include "platform/TNumericEdit.h"
#include "platform/TPendingRows.h"
#include "store/TReadingPlace.h"
#include "store/TSqlConnection.h"
#include "store/uMoney.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <atomic>
#include <chrono>
#include <thread>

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

    // A record saved while only the first rows of a ledger too large to hold are on show (the rest
    // still being read on a thread): where it goes among them it is highlighted there at once;
    // otherwise no row is highlighted and modify and delete wait, the status bar saying that the
    // rest is being read, until the whole ledger is there and the record is highlighted in view.
    // No command meanwhile acts on another row than the one saved.
    void savedBeforeTheWholeLedgerIsThere_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("amongFirst");
        QTest::newRow("add, among the first rows") << "actInsertRecord"
                                                   << "2010-02-15" << true;
        QTest::newRow("add, after the first rows") << "actInsertRecord"
                                                   << "2011-06-01" << false;
        QTest::newRow("modify, kept among the first rows") << "actEditRecord"
                                                           << "2010-02-16" << true;
        QTest::newRow("modify, moved after the first rows") << "actEditRecord"
                                                            << "2011-06-01" << false;
    }
    void savedBeforeTheWholeLedgerIsThere()
    {
        QFETCH(QString, command);
        QFETCH(QString, date);
        QFETCH(bool, amongFirst);
        const int pendingAbove = TMoney::PendingReadAbove;
        const int wholeUpTo = TMoney::ReadWholeUpTo;
        TMoney::PendingReadAbove = 20;
        TMoney::ReadWholeUpTo = 20;
        // The readings on threads wait, once they hold the file, until a write of the program begins
        // or the test lets them go: the rest of the ledger surely comes after the save.
        std::atomic_bool released{false};
        TSqlConnection::SetInsideReadingHook([&released] {
            while (!released.load() && !TReadingPlace::Held())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        auto restore = qScopeGuard([&] {
            released = true;
            TSqlConnection::SetInsideReadingHook({});
            TMoney::PendingReadAbove = pendingAbove;
            TMoney::ReadWholeUpTo = wholeUpTo;
        });
        TLedgerFixture f;
        // 700 rows, about two a day through 2010: more than the first rows shown.
        ExecSql(MoneyShouZhi,
                QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 699) "
                               "insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, "
                               "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, "
                               "mark4) select date('2010-01-01', '+' || (i * 7 % 365) || ' days'), '支出', '餐饮', "
                               "10 + i, '现金', '', '', '', '', 0, 0, '本人', '', '', '', '', '' from n"));
        f.Open();
        f.ShowMain();
        QVERIFY(MoneyShouZhi->ShowsFirstRows());
        TDBGrid *grid = f.page->grdShouZhi;
        grid->setCurrentShownRow(2);
        const int before = HighlightedId(grid);
        const bool modify = command == QLatin1String("actEditRecord");
        TLedgerFixture::WhileModal([&] { f.main->RunAction(command); },
                                   [&] {
                                       TfrmShouZhiInput *w = frmShouZhiInput;
                                       Type(w->datDate, date);
                                       Type(w->txtMoney, QStringLiteral("7"));
                                       QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
                                   });
        const int expected = modify ? before : f.Stored(QStringLiteral("max(id)")).first().toInt();
        QCOMPARE(TLedgerFixture::RowTexts(MoneyShouZhi,
                                          QStringLiteral("select date, money from shouzhi where id = ")
                                              + QString::number(expected)),
                 QStringList{date + QStringLiteral("|7")});
        // The rest is still being read.
        QVERIFY(MoneyShouZhi->ShowsFirstRows());
        if (amongFirst) {
            QCOMPARE(HighlightedId(grid), expected);
            QVERIFY(HighlightedInView(grid));
            QVERIFY(f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
            QVERIFY(f.main->Action(QStringLiteral("actDeleteRecord"))->isEnabled());
        } else {
            QCOMPARE(grid->currentSourceRow(), -1);
            QVERIFY(!f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
            QVERIFY(!f.main->Action(QStringLiteral("actDeleteRecord"))->isEnabled());
            QVERIFY(f.Caption("lblDateRange").contains(QStringLiteral("读取中")));
            // A delete asked for by its key meanwhile deletes nothing.
            const int count = f.Count();
            QTest::keyClick(f.main.get(), Qt::Key_D, Qt::ControlModifier);
            QCOMPARE(f.Count(), count);
        }
        released = true;
        QTRY_VERIFY_WITH_TIMEOUT(!MoneyShouZhi->ShowsFirstRows(), 20000);
        QCOMPARE(HighlightedId(grid), expected);
        QVERIFY(HighlightedInView(grid));
        QVERIFY(f.main->Action(QStringLiteral("actEditRecord"))->isEnabled());
        QVERIFY(f.main->Action(QStringLiteral("actDeleteRecord"))->isEnabled());
        QVERIFY(!f.Caption("lblDateRange").contains(QStringLiteral("读取中")));
        // The whole ledger in the order a full reading gives.
        QCOMPARE(TLedgerFixture::ShownColumn(grid, QStringLiteral("id")),
                 TLedgerFixture::RowTexts(MoneyShouZhi, QStringLiteral("select id from shouzhi order by date, id")));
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
