// Another program opens the ledger too (a database tool, sqlite3): it changes rows while the
// ledger is on show, or holds the file's write lock. The window then shows a fresh reading at the
// latest when the user acts or comes back to the window, never a mixture of before and after;
// a record it deleted is neither deleted nor modified again and the user is told so; while it
// holds the file, a command says so at once and changes nothing.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "platform/Modal.h"
#include "platform/TGridModel.h"
#include "platform/TNumericEdit.h"
#include "platform/TPendingRows.h"
#include "store/uMoney.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <sqlite3.h>

namespace {

const QString kDeleteQuestion = QStringLiteral("请确认是否要删除该记录？");
const QString kDeleted = QStringLiteral("记录已经删除");

QString LedgerPath()
{
    return CurrentUser->UserDir + QStringLiteral("zi.vudeva");
}

// One statement of another program on the ledger.
void AnotherProgramRuns(const QString &sql)
{
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(LedgerPath().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    const int rc = sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(rc, SQLITE_OK);
}

// Another program holding the ledger's write lock until it is gone.
class AnotherProgramsLock {
public:
    AnotherProgramsLock()
    {
        sqlite3_open(LedgerPath().toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
        m_held = sqlite3_exec(m_db, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~AnotherProgramsLock()
    {
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// Ledger rows in one statement: ids 1..count, dates spread over 2010, notes "说明<id>".
void AddRows(int count)
{
    ExecSql(MoneyShouZhi,
            QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, "
                           "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) "
                           "with recursive c(i) as (select 1 union all select i + 1 from c where i < ?) "
                           "select date('2010-01-01', '+' || (i * 7 % 365) || ' days'), "
                           "case when i % 3 then '支出' else '收入' end, '餐饮', i + 0.5, '现金', '', '说明' || i, '', "
                           "'', 0, 0, '本人', '', '', '', '', '' from c"),
            {count});
}

// The shown row of a record, -1 when the grid does not show it.
int ShownRowOf(TDBGrid *grid, qint64 id)
{
    const TGridModel *rows = grid->dataSource();
    const int column = rows->fieldColumn(QStringLiteral("id"));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data(TGridModel::RawValueRole).toLongLong() == id)
            return r;
    return -1;
}

// The main window left for another window and activated again.
void ActivateAgain(TLedgerFixture &f)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The ledger large enough to be read a page at a time (never whole), or held in memory.
struct LedgerSize {
    explicit LedgerSize(bool pages) : readAbove(TMoney::PendingReadAbove), wholeUpTo(TMoney::ReadWholeUpTo)
    {
        if (pages) {
            TMoney::PendingReadAbove = 20;
            TMoney::ReadWholeUpTo = 20;
        }
    }
    ~LedgerSize()
    {
        TMoney::PendingReadAbove = readAbove;
        TMoney::ReadWholeUpTo = wholeUpTo;
    }
    int readAbove;
    int wholeUpTo;
};

constexpr int kRows = 300;

} // namespace

class TestOtherProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Msg::clearShown();
        Modal::ClearRunDialogs();
    }

    // Another program edits, deletes or adds a row while the ledger is on show; at the user's next
    // command, or when the window is activated again, the page is what a fresh reading shows.
    void aChangeOfAnotherProgramIsShownWhole_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("trigger");
        const QList<QPair<const char *, const char *>> changes{
            {"edit", "update shouzhi set note = '别的程序改的', money = 0.25 where id = 250"},
            {"delete", "delete from shouzhi where id = 251"},
            {"insert",
             "insert into shouzhi (date, kind, subkind, money, paymode, note, applyto) values "
             "('2010-01-02', '支出', '餐饮', 3, '现金', '别的程序加的', '本人')"}};
        for (bool pages : {false, true})
            for (const auto &[name, sql] : changes)
                for (const char *trigger : {"command", "activation"})
                    QTest::addRow("%s, %s, %s", pages ? "pages" : "held rows", name, trigger)
                        << pages << QString::fromUtf8(sql) << QString::fromLatin1(trigger);
    }
    void aChangeOfAnotherProgramIsShownWhole()
    {
        QFETCH(bool, pages);
        QFETCH(QString, change);
        QFETCH(QString, trigger);
        const LedgerSize size(pages);
        TLedgerFixture f;
        AddRows(kRows);
        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        QCOMPARE(grid->dataSource()->pendingRows() != nullptr, pages);
        grid->setCurrentShownRow(0);
        grid->scrollToTop();
        QCoreApplication::processEvents();
        const QStringList before = grid->shownRows();

        AnotherProgramRuns(change);
        if (trigger == QLatin1String("command")) {
            // A command of the user: delete the first row, answered No.
            Msg::queueAnswer(Msg::No);
            QVERIFY(f.main->RunAction(QStringLiteral("actDeleteRecord")));
            QCOMPARE(Msg::shownTexts(), QStringList{kDeleteQuestion});
        } else {
            ActivateAgain(f);
        }
        const QStringList shown = grid->shownRows();
        QVERIFY(shown != before);
        // A fresh reading of the page.
        f.Open();
        QCOMPARE(shown, grid->shownRows());
        QCOMPARE(grid->model()->rowCount(), f.Count());
    }

    // The record under the cursor deleted by another program: delete and modify say it is gone,
    // change nothing, and the page shows the fresh reading.
    void aRecordAnotherProgramDeletedIsNotActedOn_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("said");
        for (bool pages : {false, true}) {
            QTest::addRow("%s, delete", pages ? "pages" : "held rows")
                << pages << "actDeleteRecord" << QStringLiteral("要删除的记录已经不存在");
            QTest::addRow("%s, modify", pages ? "pages" : "held rows")
                << pages << "actEditRecord" << QStringLiteral("要修改的记录已经不存在");
        }
    }
    void aRecordAnotherProgramDeletedIsNotActedOn()
    {
        QFETCH(bool, pages);
        QFETCH(QString, command);
        QFETCH(QString, said);
        const LedgerSize size(pages);
        TLedgerFixture f;
        AddRows(kRows);
        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        const int row = ShownRowOf(grid, 5);
        QVERIFY(row >= 0);
        grid->setCurrentShownRow(row);
        QCoreApplication::processEvents();

        AnotherProgramRuns(QStringLiteral("delete from shouzhi where id = 5"));
        const QStringList stored = f.Stored();
        QVERIFY(f.main->RunAction(command));
        QCOMPARE(Modal::RunDialogs(), QStringList()); // no entry window
        const QStringList texts = Msg::shownTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(said), qPrintable(texts.first()));
        QVERIFY(!texts.contains(kDeleted));
        QCOMPARE(f.Stored(), stored);
        QCOMPARE(ShownRowOf(grid, 5), -1);
        QCOMPARE(grid->model()->rowCount(), kRows - 1);
    }

    // While another program holds the file's write lock, a command says so at once and changes
    // nothing; a save in the entry window leaves the window open with what was typed.
    void aCommandWhileAnotherProgramHoldsTheFileSaysSo_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QString>("command");
        for (bool pages : {false, true})
            for (const char *command : {"delete", "add", "save"})
                QTest::addRow("%s, %s", pages ? "pages" : "held rows", command)
                    << pages << QString::fromLatin1(command);
    }
    void aCommandWhileAnotherProgramHoldsTheFileSaysSo()
    {
        QFETCH(bool, pages);
        QFETCH(QString, command);
        const LedgerSize size(pages);
        TLedgerFixture f;
        AddRows(kRows);
        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        grid->setCurrentShownRow(3);
        QCoreApplication::processEvents();
        const QStringList stored = f.Stored();
        const QStringList shown = grid->shownRows();
        QElapsedTimer took;
        bool stayedOpen = false;
        if (command == QLatin1String("save")) {
            TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actEditRecord")); },
                                       [&] {
                                           TfrmShouZhiInput *w = frmShouZhiInput;
                                           EntryInput::Type(w->txtMoney, QStringLiteral("7"));
                                           AnotherProgramsLock lock;
                                           QVERIFY(lock.held());
                                           took.start();
                                           QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
                                           stayedOpen = w->isVisible();
                                           w->reject();
                                       });
            QVERIFY(stayedOpen);
        } else {
            AnotherProgramsLock lock;
            QVERIFY(lock.held());
            took.start();
            QVERIFY(f.main->RunAction(command == QLatin1String("add") ? QStringLiteral("actInsertRecord")
                                                                      : QStringLiteral("actDeleteRecord")));
            QVERIFY2(took.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
            QCOMPARE(Modal::RunDialogs(), QStringList()); // no entry window over a held file
        }
        const QStringList texts = Msg::shownTexts();
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.last().contains(QStringLiteral("其他程序")), qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(!texts.contains(kDeleted));
        QCOMPARE(f.Stored(), stored);
        // The rows on show are still shown once the lock is gone (nothing emptied them for good).
        QTRY_COMPARE_WITH_TIMEOUT(grid->shownRows(), shown, 10000);
    }
};

MOJUE_TEST_MAIN(TestOtherProgram)
#include "tst_otherprogram.moc"
