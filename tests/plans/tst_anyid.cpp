// Rows written by another program with ids of any size (the ledger is a plain SQLite file: a
// database browser or sqlite3 may write id 4294967297, after which every new row's id is larger
// than 2^32): the record commands act on the highlighted row itself, the row saved last is the
// one highlighted, and a plan record's ledger copy is found by its sz_id, all 64 bits of them.
#include "TPlanFixture.h"
#include "TestMain.h"

#include "platform/TDateEdit.h"
#include "platform/TGridModel.h"
#include "platform/TNumericEdit.h"
#include "platform/TSortProxy.h"
#include "store/TSqlConnection.h"

#include <QScopeGuard>
#include <sqlite3.h>

namespace {

const QString kPlanName = QStringLiteral("房贷");
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// A statement run by another program on the user's ledger file.
void OtherProgram(const QString &sql)
{
    sqlite3 *db = nullptr;
    const QByteArray path = (CurrentUser->UserDir + QStringLiteral("zi.vudeva")).toUtf8();
    QCOMPARE(sqlite3_open(path.constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// A ledger row with that id, as another program writes it.
QString LedgerInsert(qint64 id, const QString &date, double money, const QString &note,
                     const QString &source = QString())
{
    return QStringLiteral("insert into shouzhi (id, date, kind, subkind, money, paymode, cartype, note, repeat, "
                          "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) "
                          "values (%1, '%2', '支出', '住房', %3, '现金', '', '%4', '', '', 0, 0, '本人', '%5', '', '', "
                          "'', '');")
        .arg(QString::number(id), date, QString::number(money), note, source);
}

// The id of a grid's row, all of it (none where the cell holds no whole number).
std::optional<qint64> IdOfSourceRow(const TDBGrid *grid, int sourceRow)
{
    const TGridModel *rows = grid->dataSource();
    if (!rows || sourceRow < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 id = rows->value(sourceRow, rows->fieldColumn(QStringLiteral("id"))).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<qint64> HighlightedId(const TDBGrid *grid)
{
    return IdOfSourceRow(grid, grid->currentSourceRow());
}

// The row of that id highlighted, as the user clicks it.
void Highlight(TDBGrid *grid, qint64 id)
{
    for (int shown = 0; shown < grid->model()->rowCount(); ++shown) {
        const QModelIndex source = grid->sortProxy()->mapToSource(grid->model()->index(shown, 0));
        if (IdOfSourceRow(grid, source.row()) == id) {
            grid->setCurrentShownRow(shown);
            QCOMPARE(HighlightedId(grid), std::optional<qint64>(id));
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row of id %1 on show").arg(id)));
}

QString Id(qint64 id)
{
    return QString::number(id);
}

} // namespace

class TestAnyId : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { TLedgerFixture::Today(QDate(2026, 3, 4)); }

    // Each command on the row another program wrote with id `id`, beside ordinary rows 1 to 3
    // (a plan record 1 with its copy 1 too): only that row is acted on. "add" and "plan add" are
    // saved after it, so the new row's id follows it.
    void everyCommandActsOnTheRowOfItsId_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<qint64>("id");
        // A ledger too large to hold whole: its rows are read a page at a time.
        QTest::addColumn<bool>("large");
        const QList<QPair<QString, qint64>> ids{{"2^31-1", 2147483647LL}, {"2^31", 2147483648LL},
                                                {"2^32+1", 4294967297LL}, {"2^63-1", kMax},
                                                {"negative", -5},         {"-2^63", kMin}};
        for (const auto &[name, id] : ids) {
            QTest::addRow("delete, %s", qPrintable(name)) << "delete" << id << false;
            QTest::addRow("modify, %s", qPrintable(name)) << "modify" << id << false;
            QTest::addRow("plan modify, %s", qPrintable(name)) << "plan modify" << id << false;
            QTest::addRow("plan delete, %s", qPrintable(name)) << "plan delete" << id << false;
        }
        for (const auto &[name, id] : ids) {
            if (id == kMax)
                continue; // nothing is added after the largest id: the database says it is full
            QTest::addRow("add after %s", qPrintable(name)) << "add" << id << false;
            QTest::addRow("plan add after %s", qPrintable(name)) << "plan add" << id << false;
        }
        QTest::newRow("delete, 2^32+1, a large ledger") << "delete" << 4294967297LL << true;
        QTest::newRow("modify, 2^32+1, a large ledger") << "modify" << 4294967297LL << true;
        QTest::newRow("add after 2^32, a large ledger") << "add" << 4294967296LL << true;
    }
    void everyCommandActsOnTheRowOfItsId()
    {
        QFETCH(QString, command);
        QFETCH(qint64, id);
        QFETCH(bool, large);
        const int pendingAbove = TMoney::PendingReadAbove;
        const int wholeUpTo = TMoney::ReadWholeUpTo;
        if (large) {
            TMoney::PendingReadAbove = 20;
            TMoney::ReadWholeUpTo = 20;
        }
        auto restore = qScopeGuard([=] {
            TMoney::PendingReadAbove = pendingAbove;
            TMoney::ReadWholeUpTo = wholeUpTo;
        });
        TPlanFixture f;
        f.AddPlan(kPlanName);
        f.OpenPlanPage();
        const QString planTable = CurrentPlan->TableName;
        // Ordinary rows 1 to 3 (row 1 a plan record's copy), more of them for a large ledger; then
        // the other program's rows: a ledger row of that id, and for the plan commands a plan
        // record of that id whose copy is that ledger row.
        QString rows = LedgerInsert(1, "2026-01-01", 1, "早餐(外卖)", kPlanName)
            + LedgerInsert(2, "2026-01-02", 2, "午餐") + LedgerInsert(3, "2026-01-03", 3, "晚餐");
        for (int i = 4; large && i < 60; ++i)
            rows += LedgerInsert(i, QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate), i, "餐");
        rows += LedgerInsert(id, "2026-02-01", 99, "别的程序(外卖)", command.startsWith("plan") ? kPlanName : "");
        const QString planColumns = QStringLiteral("(id, date, kind, subkind, detailkind, money, paymode, cartype, "
                                                   "note, currencymark, exchangerate, foreigncurrency, applyto, "
                                                   "sz_id, mark1, mark2, mark3)");
        rows += QStringLiteral("insert into \"%1\" %2 values (1, '2026-01-01', '支出', '住房', '外卖', 1, '现金', '', "
                               "'早餐', '', 0, 0, '本人', 1, '', '', '');")
                    .arg(planTable, planColumns);
        if (command != QLatin1String("plan add"))
            rows += QStringLiteral("insert into \"%1\" %2 values (%3, '2026-02-01', '支出', '住房', '外卖', 99, "
                                   "'现金', '', '别的程序', '', 0, 0, '本人', %3, '', '', '');")
                        .arg(planTable, planColumns, Id(id));
        OtherProgram(rows);
        const QStringList ledgerBefore = f.Stored(QStringLiteral("id, money, note"));
        const QStringList planBefore = f.PlanRows(QStringLiteral("id, money, sz_id"));
        auto without = [](QStringList list, const QString &row) {
            list.removeAll(row);
            return list;
        };
        const QString ledgerRow = Id(id) + "|99|别的程序(外卖)";
        const QString planRow = Id(id) + "|99|" + Id(id);
        QVERIFY(ledgerBefore.contains(ledgerRow));
        QVERIFY(command == QLatin1String("plan add") || planBefore.contains(planRow));

        if (command == QLatin1String("plan modify") || command == QLatin1String("plan delete")
            || command == QLatin1String("plan add")) {
            f.OpenPlanPage();
            TDBGrid *grid = f.planPage->grdPlan;
            if (command == QLatin1String("plan add")) {
                // The copy's id follows the other program's row: the plan record keeps all of it.
                f.WithModal([&] { QVERIFY(f.main->RunAction("actInsertRecord")); },
                            [&](QDialog &) {
                                EntryInput::Type(frmPlanInput->txtMoney, "7");
                                EntryInput::Type(frmPlanInput->txtNote, "新");
                                QTest::mouseClick(frmPlanInput->btnSaveQuit, Qt::LeftButton);
                            });
                const QString copy = Id(qMax<qint64>(id, 3) + 1);
                QCOMPARE(f.Stored(QStringLiteral("id, money, note")), ledgerBefore + QStringList{copy + "|7|新(建材)"});
                QCOMPARE(f.PlanRows(QStringLiteral("money, sz_id")).last(), "7|" + copy);
                QCOMPARE(Id(frmPlanInput->ShouZhiId), copy);
                return;
            }
            Highlight(grid, id);
            if (command == QLatin1String("plan modify")) {
                f.WithModal([&] { QVERIFY(f.main->RunAction("actEditRecord")); },
                            [&](QDialog &) {
                                EntryInput::Type(frmPlanInput->txtMoney, "7");
                                QTest::mouseClick(frmPlanInput->btnSaveQuit, Qt::LeftButton);
                            });
                QCOMPARE(qint64(frmPlanInput->PlanRecordId), id);
                QCOMPARE(qint64(frmPlanInput->ShouZhiId), id);
                QStringList ledger = ledgerBefore;
                ledger.replace(ledger.indexOf(ledgerRow), Id(id) + "|7|别的程序(外卖)");
                QCOMPARE(f.Stored(QStringLiteral("id, money, note")), ledger);
                QStringList plan = planBefore;
                plan.replace(plan.indexOf(planRow), Id(id) + "|7|" + Id(id));
                QCOMPARE(f.PlanRows(QStringLiteral("id, money, sz_id")), plan);
            } else {
                Msg::queueAnswer(Msg::Yes);
                QVERIFY(f.main->RunAction("actDeleteRecord"));
                QCOMPARE(f.Stored(QStringLiteral("id, money, note")), without(ledgerBefore, ledgerRow));
                QCOMPARE(f.PlanRows(QStringLiteral("id, money, sz_id")), without(planBefore, planRow));
            }
            return;
        }

        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        QCOMPARE(grid->dataSource()->pendingRows() != nullptr, large);
        if (command == QLatin1String("add")) {
            TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actInsertRecord")); },
                                       [&] {
                                           Type(frmShouZhiInput->datDate, QStringLiteral("2026-01-15"));
                                           Type(frmShouZhiInput->txtMoney, QStringLiteral("7"));
                                           QTest::mouseClick(frmShouZhiInput->btnSaveQuit, Qt::LeftButton);
                                       });
            // The row added is the one highlighted.
            const qint64 added = qMax<qint64>(id, large ? 59 : 3) + 1;
            QCOMPARE(f.Stored(QStringLiteral("max(id)")), QStringList{Id(added)});
            QCOMPARE(HighlightedId(grid), std::optional<qint64>(added));
            return;
        }
        Highlight(grid, id);
        if (command == QLatin1String("modify")) {
            TLedgerFixture::WhileModal([&] { f.main->RunAction(QStringLiteral("actEditRecord")); },
                                       [&] {
                                           Type(frmShouZhiInput->txtMoney, QStringLiteral("7"));
                                           QTest::mouseClick(frmShouZhiInput->btnSaveQuit, Qt::LeftButton);
                                       });
            QStringList ledger = ledgerBefore;
            ledger.replace(ledger.indexOf(ledgerRow), Id(id) + "|7|别的程序(外卖)");
            QCOMPARE(f.Stored(QStringLiteral("id, money, note")), ledger);
            // The row modified stays the one highlighted.
            QCOMPARE(HighlightedId(grid), std::optional<qint64>(id));
            return;
        }
        Msg::queueAnswer(Msg::Yes);
        QVERIFY(f.main->RunAction(QStringLiteral("actDeleteRecord")));
        QCOMPARE(Msg::shownTexts().value(Msg::shownTexts().size() - 1), QStringLiteral("记录已经删除"));
        QCOMPARE(f.Stored(QStringLiteral("id, money, note")), without(ledgerBefore, ledgerRow));
    }

    // The helper queries read ids and counts whole: a count column holding an id beyond 2^53 (no
    // double holds it) is that id; the largest id in a table is the last one's.
    void helperQueriesReadAllOfAnId_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("2^31") << 2147483648LL;
        QTest::newRow("2^32+1") << 4294967297LL;
        QTest::newRow("2^53+1") << 9007199254740993LL;
        QTest::newRow("2^63-1") << kMax;
        QTest::newRow("-2^63") << kMin;
    }
    void helperQueriesReadAllOfAnId()
    {
        QFETCH(qint64, id);
        TLedgerFixture f;
        OtherProgram(LedgerInsert(id, "2026-02-01", 99, "别的程序"));
        QCOMPARE(qint64(MoneyShouZhi->QueryCount(QStringLiteral("select id as count from shouzhi"))), id);
        QCOMPARE(qint64(MoneyShouZhi->QueryCount(QStringLiteral("select ? as count"), {Id(id)})), id);
        QCOMPARE(qint64(GetLastId(MoneyShouZhi, QStringLiteral("shouzhi"))), id);
        QCOMPARE(qint64(MoneyShouZhi->CountRows(QStringLiteral("shouzhi"))), qint64(1));
        MoneyShouZhi->DeleteById(id);
        QCOMPARE(qint64(MoneyShouZhi->CountRows(QStringLiteral("shouzhi"))), qint64(0));
    }

private:
    static void Type(QWidget *field, const QString &text) { EntryInput::Type(field, text); }
};

MOJUE_TEST_MAIN(TestAnyId)
#include "tst_anyid.moc"
