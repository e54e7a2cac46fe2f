// What the engine keeps between readings (the whole table, the status-bar sums) shows what a
// full reading shows after every kind of write: its own adds, modifies and deletes in either
// view, a report page rebuilding its own table, a write by another connection of the program (the
// settings window's import among them, a repeated statement, the ledger's indexes made again) and
// one by another program. Writes that leave the ledger as it was keep what was read; the engine's
// own writes are carried into it in place.
#include "EngineFixture.h"

#include "platform/GbkCodec.h"
#include "store/TCsvImport.h"
#include "store/TSqlRepeated.h"
#include "store/TTransaction.h"
#include "store/uConst.h"
#include "store/uDbMain.h"

#include <sqlite3.h>

class TestKept : public QObject {
    Q_OBJECT

    // What a view shows: its rows in the grid's order, sorted by 金额 (ties keep the reading's
    // order), and the two status-bar sums.
    static QStringList Shown(TMoney &m, TDBGrid &grid)
    {
        QStringList texts = grid.shownRows();
        grid.sortByColumn(grid.fieldColumn(QStringLiteral("money")), Qt::AscendingOrder);
        texts << grid.shownRows();
        m.DefaultSort();
        for (int code : {scLedgerShouru, scLedgerZhichu}) {
            m.StatCode = code;
            m.ComputeStat();
            texts << QString::number(m.StatValue, 'f', 6);
        }
        return texts;
    }
    static void AllRows(TMoney &m)
    {
        m.QueryCode = qcAll;
        m.SetDateRangeFilter();
        EngineFixture::show(m);
    }
    static void Search(TMoney &m, const QString &keyword)
    {
        m.QueryCode = qcAll;
        m.SetDateRangeFilter();
        m.ExtraWhereActive = true;
        m.ExtraWhereText = QStringLiteral("note like ?");
        m.ExtraWhereValues = {QString(QLatin1Char('%') + keyword + QLatin1Char('%'))};
        EngineFixture::show(m);
    }
    static void Month(TMoney &m)
    {
        m.QueryCode = qcDateRange;
        m.DateFrom = QDate(2010, 3, 1);
        m.DateTo = QDate(2010, 3, 31);
        m.SetDateRangeFilter();
        EngineFixture::show(m);
    }
    // The values of a ledger row for the engine's next write.
    static void SetValues(TMoney &m, const QString &date, const QString &kind, double money, const QString &note)
    {
        const QStringList names{
            "date",   "kind",         "subkind",      "money",           "paymode", "cartype", "note",
            "repeat", "currencymark", "exchangerate", "foreigncurrency", "applyto", "source",  "mark1",
            "mark2",  "mark3",        "mark4"};
        for (const QString &name : names)
            m.FieldDefs[m.ColumnOf(name)].CurrentValue = QString();
        m.FieldDefs[m.ColumnOf("date")].CurrentValue = date;
        m.FieldDefs[m.ColumnOf("kind")].CurrentValue = kind;
        m.FieldDefs[m.ColumnOf("subkind")].CurrentValue = QStringLiteral("餐饮");
        m.FieldDefs[m.ColumnOf("money")].CurrentValue = money;
        m.FieldDefs[m.ColumnOf("note")].CurrentValue = note;
        m.FieldDefs[m.ColumnOf("exchangerate")].CurrentValue = 0.0;
        m.FieldDefs[m.ColumnOf("foreigncurrency")].CurrentValue = 0.0;
    }

private Q_SLOTS:
    void aViewShowsWhatAFullReadingShowsAfterEveryWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("inMonth"); // the write is made while the month is shown
        // What the whole-table view shows afterwards: 0 the rows kept before, 1 those rows with the
        // written row put in place, 2 the rows read anew.
        QTest::addColumn<int>("rows");
        for (bool month : {false, true}) {
            const char *where = month ? "in the month view" : "in the all-rows view";
            QTest::addRow("add %s", where) << "add" << month << 1;
            QTest::addRow("modify %s", where) << "modify" << month << 1;
            QTest::addRow("modify moving a row out of the month %s", where) << "modify out" << month << 1;
            QTest::addRow("delete %s", where) << "delete" << month << 2;
        }
        QTest::newRow("a report rebuilds its table") << "report" << false << 0;
        QTest::newRow("the yearly analysis rebuilds its table") << "analysis" << false << 0;
        QTest::newRow("another connection of the program writes the ledger") << "connection" << false << 2;
        QTest::newRow("another connection of the program writes another table") << "other table" << false << 0;
        QTest::newRow("another program writes the ledger") << "program" << false << 2;
        QTest::newRow("another program writes another table") << "program other" << false << 2;
        QTest::newRow("the settings window imports two records") << "import" << false << 2;
        QTest::newRow("the settings window imports many records, its indexes made again")
            << "large import" << false << 2;
        QTest::newRow("a repeated statement inside a transaction") << "repeated" << false << 2;
        QTest::newRow("the ledger's indexes are made again") << "indexes" << false << 2;
    }
    void aViewShowsWhatAFullReadingShowsAfterEveryWrite()
    {
        QFETCH(QString, write);
        QFETCH(bool, inMonth);
        QFETCH(int, rows);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRow("2010-03-04", "支出", "餐饮", 20, "现金", "", "b");
        f.addLedgerRow("2010-02-27", "收入", "工资", 1000.01, "现金", "", "二月");
        f.addLedgerRow("2010-03-02", "收入", "工资", 500.25, "现金", "", "a");
        f.addLedgerRow("2010-03-04", "支出", "餐饮", 20, "现金", "", "c");
        f.addLedgerRow("2010-03-01", "支出", "餐饮", 7.25, "现金", "", "d");
        f.addLedgerRow("2010-03-04", "支出", "餐饮", 3.1, "现金", "", "e");
        AllRows(m);
        Shown(m, grid); // the sums kept too
        const auto keptRows = m.Query->rows();
        if (inMonth)
            Month(m);

        if (write == QLatin1String("add") || write.startsWith(QLatin1String("modify"))) {
            m.EditMode = write == QLatin1String("add") ? emAdd : emModify;
            SetValues(m, write == QLatin1String("modify out") ? "2010-04-01" : "2010-03-02", "支出", 20,
                      QStringLiteral("改"));
            if (m.EditMode == emModify)
                m.FieldDefs[1].CurrentValue = 3;
            m.SaveFormAndReopen();
        } else if (write == QLatin1String("delete")) {
            m.DeleteById(4);
        } else if (write == QLatin1String("report")) {
            TMoney szk;
            f.open(szk, QStringLiteral("szkzhichu"));
            szk.DropTable();
            szk.CreateTable();
            szk.QueryCode = qcKindZhichu;
            szk.BuildStatInsert();
            szk.RunStatInsert();
        } else if (write == QLatin1String("analysis")) {
            TMAK mak;
            f.open(mak, QStringLiteral("mak"));
            mak.DropTable();
            mak.CreateTable();
            QStringList row{QStringLiteral("餐饮")};
            for (int i = 0; i < 13; ++i)
                row << QString::number(mak.SumWhere("shouzhi", "money", "subkind", "餐饮", QString()) / 10000.0);
            mak.InsertFromList(row);
        } else if (write == QLatin1String("connection")) {
            f.db().execute(QStringLiteral("update shouzhi set money = 21 where id = 1"));
        } else if (write.endsWith(QLatin1String("import"))) {
            // The settings window's import, on the data module's connection of its own.
            QList<QByteArray> lines{GbkCodec::encode(QStringLiteral("日期;类别;大类;小类;金额;支付方式;分配到;说明")),
                                    GbkCodec::encode(QStringLiteral("2010-03-05;支出;饮食;午餐;-25.5;现金;全家;月饼")),
                                    GbkCodec::encode(QStringLiteral("2010-04-02;收入;工资;薪水;30.1;现金;;Bonus"))};
            if (write == QLatin1String("large import")) {
                for (int i = 0; i < 30; ++i)
                    lines << GbkCodec::encode(QStringLiteral("2010-%1-%2;%3;饮食;晚餐;%4;现金;;%5")
                                                  .arg(2 + i % 3, 2, 10, QLatin1Char('0'))
                                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                                  .arg(i % 4 ? QStringLiteral("支出") : QStringLiteral("收入"))
                                                  .arg(i + 0.25)
                                                  .arg(i % 2 ? QStringLiteral("月%1").arg(i) : QStringLiteral("b")));
            }
            const QString path = f.userDir() + QStringLiteral("import.csv");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(lines.join("\r\n") + "\r\n");
            file.close();
            TfrmDbMain dataModule;
            TSqlConnection *db = dataModule.dbImport;
            db->open(f.userDir() + db->DatabaseName);
            const QStringList indexesBefore =
                f.rows("select name from sqlite_master where type = 'index' order by name");
            {
                CsvImport::TCsvImportRun run(path, db, f.userDir(), true);
                while (run.Step(0)) {
                }
                QCOMPARE(run.Finish().Rows, lines.size() - 1);
            }
            db->close();
            QCOMPARE(f.rows("select name from sqlite_master where type = 'index' order by name"), indexesBefore);
        } else if (write == QLatin1String("repeated")) {
            TTransaction batch(&f.db());
            TSqlRepeated insert(&f.db(),
                                QStringLiteral("insert into shouzhi (date, kind, subkind, money, note) values "
                                               "(?, ?, ?, ?, ?)"));
            for (const QStringList &row : {QStringList{"2010-03-09", "收入", "工资", "12.5", "月底"},
                                           QStringList{"2011-01-01", "支出", "餐饮", "3", "Bb"}})
                insert.run(row.constData(), int(row.size()));
            batch.commit();
        } else if (write == QLatin1String("indexes")) {
            TTransaction batch(&f.db());
            const auto indexes =
                f.db().select(QStringLiteral("select name, sql from sqlite_master where type = 'index' and "
                                             "tbl_name = 'shouzhi' and sql is not null"));
            QVERIFY(indexes->rowCount() > 0);
            for (int r = 0; r < indexes->rowCount(); ++r)
                f.db().execute(QStringLiteral("drop index ") + QuoteIdent(indexes->text(r, 0)));
            for (int r = 0; r < indexes->rowCount(); ++r)
                f.db().execute(indexes->text(r, 1));
            batch.commit();
        } else if (write == QLatin1String("other table")) {
            f.db().execute(QStringLiteral("create table probe (x)"));
            f.db().execute(QStringLiteral("insert into probe values (1)"));
        } else {
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open((f.userDir() + QStringLiteral("zi.vudeva")).toUtf8().constData(), &other), SQLITE_OK);
            const char *sql = write == QLatin1String("program") ? "update shouzhi set note = 'x' where id = 2"
                                                                : "create table probe (x)";
            QCOMPARE(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
        }

        AllRows(m);
        const QStringList afterWrite = Shown(m, grid);
        // A full reading: an engine and a grid of their own.
        TMoney full;
        TDBGrid fullGrid;
        f.open(full, QStringLiteral("shouzhi"), &fullGrid);
        AllRows(full);
        QCOMPARE(afterWrite, Shown(full, fullGrid));
        const auto shownRows = m.Query->rows(); // what the whole-table view showed
        switch (rows) {
        case 0:
            QCOMPARE(shownRows, keptRows);
            break;
        case 1:
            QCOMPARE(shownRows->derivation().base, keptRows->serial());
            break;
        default:
            QVERIFY(shownRows != keptRows);
            QCOMPARE(shownRows->derivation().kind, TRowSet::NotDerived);
        }

        QCOMPARE(afterWrite.join('\n').contains(QStringLiteral("|改|")),
                 write == QLatin1String("add") || write.startsWith(QLatin1String("modify")));
        // The sums against the statements themselves.
        QCOMPARE(afterWrite.at(afterWrite.size() - 2).toDouble(),
                 f.value("select total(money) from shouzhi where kind = '收入'").toDouble());
        QCOMPARE(afterWrite.last().toDouble(),
                 f.value("select total(money) from shouzhi where kind = '支出'").toDouble());

        // A note search afterwards (picked from the kept rows where they still hold) shows what
        // the search of an engine that has read nothing shows.
        for (const QString &keyword : {QStringLiteral("改"), QStringLiteral("B"), QStringLiteral("月")}) {
            Search(m, keyword);
            TMoney fresh;
            TDBGrid freshGrid;
            f.open(fresh, QStringLiteral("shouzhi"), &freshGrid);
            Search(fresh, keyword);
            QCOMPARE(Shown(m, grid), Shown(fresh, freshGrid));
        }
        m.ExtraWhereActive = false;

        // The month view after it is the month a full reading shows.
        Month(m);
        Month(full);
        QCOMPARE(Shown(m, grid), Shown(full, fullGrid));
    }

    // The two sums of a search come from the rows it read, where every amount is whole cents;
    // other amounts are added by the statement. Either way they are the statement's sums.
    void theSumsOfASearchAreTheStatementsSums_data()
    {
        QTest::addColumn<double>("odd"); // one more amount
        QTest::newRow("cents") << 12.34;
        QTest::newRow("ten-thousandths") << 0.0051;
    }
    void theSumsOfASearchAreTheStatementsSums()
    {
        QFETCH(double, odd);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        for (int i = 0; i < 50; ++i)
            f.addLedgerRow(QStringLiteral("2010-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                           i % 3 ? "支出" : "收入", "餐饮", 0.1 * i + 0.07, "现金", "",
                           QStringLiteral("超市%1").arg(i));
        f.addLedgerRow("2010-03-05", "支出", "餐饮", odd, "现金", "", "超市x");
        m.QueryCode = qcAll;
        m.SetDateRangeFilter();
        m.ExtraWhereActive = true;
        m.ExtraWhereText = QStringLiteral("note like ?");
        m.ExtraWhereValues = {QStringLiteral("%市1%")};
        EngineFixture::show(m);
        QCOMPARE(grid.model()->rowCount(), 11);
        for (const auto &[code, kind] : {std::pair{scLedgerShouru, "收入"}, std::pair{scLedgerZhichu, "支出"}}) {
            m.StatCode = code;
            m.ComputeStat();
            QCOMPARE(QString::number(m.StatValue, 'f', 2),
                     QString::number(f.value(QStringLiteral("select total(money) from shouzhi where kind = ? and "
                                                            "note like '%市1%'"),
                                             {QString::fromUtf8(kind)})
                                         .toDouble(),
                                     'f', 2));
        }
    }

    // A note search over a large table not kept whole (too many rows to hold, or its rows still
    // being read on a thread) looks at every row in parts at once, each on a thread of its own: the
    // program's own connection runs no statement of the search, and the rows and sums are the
    // statement's, in the table's order.
    void aSearchOfATableNotKeptWholeIsReadInParts_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("tooLargeToHold");
        QTest::newRow("too large to hold") << QStringLiteral("超市1") << true;
        QTest::newRow("still being read") << QStringLiteral("超市1") << false;
        QTest::newRow("letters of either case") << QStringLiteral("b") << true;
        QTest::newRow("a wildcard typed") << QStringLiteral("超_2") << false;
        QTest::newRow("nothing found") << QStringLiteral("无此说明") << true;
    }
    void aSearchOfATableNotKeptWholeIsReadInParts()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, tooLargeToHold);
        const int readAbove = TMoney::PendingReadAbove;
        const int wholeUpTo = TMoney::ReadWholeUpTo;
        auto restore = qScopeGuard([=] {
            TMoney::PendingReadAbove = readAbove;
            TMoney::ReadWholeUpTo = wholeUpTo;
            TSqlConnection::SetStatementHook({});
        });
        TMoney::PendingReadAbove = 50;
        TMoney::ReadWholeUpTo = tooLargeToHold ? 100 : 1 << 30;
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(600, QStringLiteral("超市"));
        f.addLedgerRow("2010-04-01", "支出", "餐饮", 3.5, "现金", "", "Bread");
        f.addLedgerRow("2010-04-02", "收入", "工资", 7.25, "现金", "", "a bike");
        // Rowids spread wide, as a large table's are.
        f.anotherProgramRuns("update shouzhi set id = id * 1000");
        if (tooLargeToHold)
            EngineFixture::showAllRows(m);
        else
            EngineFixture::startAllRows(m); // the search follows before its rows are there

        QStringList statements;
        TSqlConnection::SetStatementHook([&statements](const QString &sql) { statements << sql; });
        m.ExtraWhereActive = true;
        m.ExtraWhereText = QStringLiteral("note like ?");
        m.ExtraWhereValues = {QString(QLatin1Char('%') + keyword + QLatin1Char('%'))};
        m.BuildSelect();
        m.OpenQuery();
        m.SetupGridColumns();
        m.DefaultSort();
        TSqlConnection::SetStatementHook({});
        for (const QString &sql : statements)
            QVERIFY2(!sql.contains(QLatin1String("like")), qPrintable(sql));

        auto cells = [](const TRowSet &rows) {
            QStringList out;
            for (int r = 0; r < rows.rowCount(); ++r)
                for (int c = 0; c < rows.columnCount(); ++c)
                    out << QString::number(int(rows.type(r, c))) + QLatin1Char(':') + rows.text(r, c);
            return out;
        };
        const auto fresh = f.db().select(m.SqlText, m.ExtraWhereValues);
        QCOMPARE(m.Query->rows()->columnNames(), fresh->columnNames());
        QCOMPARE(cells(*m.Query->rows()), cells(*fresh));
        QCOMPARE(grid.model()->rowCount(), fresh->rowCount());
        for (const auto &[code, kind] : {std::pair{scLedgerShouru, "收入"}, std::pair{scLedgerZhichu, "支出"}})
            QCOMPARE(QString::number(EngineFixture::statSum(m, code), 'f', 4),
                     QString::number(f.value(QStringLiteral("select total(money) from shouzhi where kind = ? and "
                                                            "note like ?"),
                                             {QString::fromUtf8(kind), m.ExtraWhereValues.first()})
                                         .toDouble(),
                                     'f', 4));
    }
};

MOJUE_TEST_MAIN(TestKept)
#include "tst_kept.moc"
