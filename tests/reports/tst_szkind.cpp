/*
 * Checks the report page that groups ledger entries by date, kind, payment mode, person or
 * currency. A test fills a fixture's ledger, opens the page and runs report commands on the main
 * window, then reads the outcome from the grid rows, the pane captions, the window title and the
 * shared MoneySZK engine. The page takes its date view from the ledger at opening, so a test that
 * changes the ledger's view or the apply-to list has to open the page again before it looks. The
 * last test lowers a shared threshold to push the counting onto a thread and compares that result
 * with one counted at once.
 */
#include "TestMain.h"

#include "TReportsFixture.h"
#include "mainwin/TToolbarLayout.h"
#include "store/Tools.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <sqlite3.h>

// QFETCH finds a value by column name and type, so a column changed in a _data slot has to be
// changed in the slot that reads it too. Tests that open the page build a fixture of their own, so
// their ledger entries don't carry over from one another.
class TestSZKind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Opening the page must run the expense report by date without a further command. The sums tie
    // together: 5 for 交通 and 10 for 餐饮 make 15 on 1 March, 30 more on 2 March gives the 45.00 of
    // the pane.
    void openingShowsExpenseByDate()
    {
        TReportsFixture f;
        f.AddSample();
        f.OpenSZK();
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-按照日期-支出归类"));
        QCOMPARE(AppMain->CurrentModule, 2);
        QCOMPARE(f.main->PageStack()->currentWidget(), static_cast<QWidget *>(f.szk));
        QCOMPARE(f.Rows(), QStringList({"2010-03-01|支出|15", "2010-03-02|支出|30"}));
        // The report page shows sums, not ledger entries, so the commands that insert, edit or
        // delete a record have to be off while it is open. The action's name is the failure
        // message, because the loop alone wouldn't tell which one failed.
        for (const char *name : {"actInsertRecord", "actEditRecord", "actDeleteRecord"})
            QVERIFY2(!f.main->Action(name)->isEnabled(), name);
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 45.00"));
        // The toolbar in its design order, with the layout names the customise command saves.
        QCOMPARE(TToolbarLayout::Controls(f.szk->toolbarSZK),
                 QStringList({"btnSZKDay", "btnSZKSubKind", "btnSZKPaymode", "btnSZKApplyto", "btnSZKCurrency",
                              "btnSZKChart", "RzToolButton1", "RzToolButton2", "RzSpacer4", "RzToolButton17"}));
        QCOMPARE(f.szk->btnSZKDay->menu()->actions(),
                 QList<QAction *>({f.szk->actSZKDayZhichu, f.szk->actSZKDayShouru}));
        QCOMPARE(f.szk->btnSZKDay->toolTip(), QStringLiteral("按照日期对支出或收入归类分析"));
    }

    // Each row gives the command, the query code it must leave in MoneySZK, the title after the
    // common prefix, and the expected grid rows. The shape of a row depends on the report: by kind
    // it is kind, subkind, sum, number of entries and average, so 支出|餐饮|40|2|20 means two entries
    // of 40 together, 20 on average.
    void reports_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("day income") << "actSZKDayShouru" << 2101 << "按照日期-收入归类"
                                    << QStringList{"2010-03-02|收入|1000", "2010-03-03|收入|1000"};
        QTest::newRow("kind expense") << "actSZKZhiChu" << 2103 << "按照收支类别-支出归类"
                                      << QStringList{"支出|交通|5|1|5", "支出|餐饮|40|2|20"};
        QTest::newRow("kind income") << "actSZKShouRu" << 2102 << "按照收支类别-收入归类"
                                     << QStringList{"收入|奖金|200|1|200", "收入|工资|1800|2|900"};
        QTest::newRow("paymode expense") << "actSZKPaymodeZhichu" << 2104 << "按照支付方式-支出归类"
                                         << QStringList{"支出|信用卡||5", "支出|现金||40"};
        QTest::newRow("paymode income") << "actSZKPaymodeShouru" << 2105 << "按照支付方式-收入归类"
                                        << QStringList{"收入|储蓄卡||200", "收入|现金||1800"};
        QTest::newRow("person expense") << "actSZKApplytoZhihu0" << 2110 << "按照分配到-支出归类"
                                        << QStringList{"爸爸|支出|10", "妈妈|支出|35"};
        QTest::newRow("person income") << "actSZKApplytoShouru0" << 2111 << "按照分配到-收入归类"
                                       << QStringList{"爸爸|收入|1000", "妈妈|收入|1000"};
        // The same 45 of expenses split by person and subkind: 妈妈 has 5 and 30, which is the 35 of
        // the plain person report, and 爸爸 has 10. These rows are listed by rising sum because this
        // report is compared in order.
        QTest::newRow("person subkind expense")
            << "actSZKApplytoZhichu" << 2106 << "按照分配到-支出的子类归类"
            << QStringList{"妈妈|支出|交通|5", "爸爸|支出|餐饮|10", "妈妈|支出|餐饮|30"};
        QTest::newRow("person subkind income")
            << "actSZKApplytoShouru" << 2107 << "按照分配到-收入的子类归类"
            << QStringList{"妈妈|收入|奖金|200", "妈妈|收入|工资|800", "爸爸|收入|工资|1000"};
        QTest::newRow("currency") << "actSZKCurrency" << 2108 << "按照外币-支出归类" << QStringList{"USD|支出|交通|5"};
    }
    // Runs one command on a freshly opened page and checks engine, title and grid together. The
    // final check on shown messages also catches a report that gives the right rows but puts up a
    // message box on the way.
    void reports()
    {
        QFETCH(QString, command);
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        TReportsFixture f;
        f.AddSample();
        f.OpenSZK();
        QVERIFY(f.main->RunAction(command));
        QCOMPARE(MoneySZK->QueryCode, code);
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-") + title);
        // Lists of different length are left unsorted, so the failure shows them as the page had
        // them. Codes 2106 and 2107 are never sorted: their sums all differ, so the order is part
        // of what is tested.
        QStringList shown = f.Rows();
        // Rows of equal money keep the database's order; compare those as sets.
        if (shown.size() == rows.size() && code != 2106 && code != 2107) {
            std::sort(shown.begin(), shown.end());
            std::sort(rows.begin(), rows.end());
        }
        QCOMPARE(shown, rows);
        QCOMPARE(f.szk->grdSZKind->model()->rowCount(), rows.size());
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    // Takes one ledger through three date views: all records, a single day, and the current month.
    // After each change the page is opened again, since that is when the report takes over the
    // ledger's view.
    void reportsFollowTheLedgersDateView()
    {
        TReportsFixture f;
        f.AddSample();
        f.Add("2010-02-27", "支出", "餐饮", 7);
        // All records.
        QVERIFY(f.main->RunAction("actShouZhiQueryAll"));
        f.OpenSZK();
        QCOMPARE(f.Rows(), QStringList({"2010-02-27|支出|7", "2010-03-01|支出|15", "2010-03-02|支出|30"}));
        QVERIFY(!MoneySZK->StatUseDateRange);
        // The day view of 2010-03-02, with the ledger's search on top: only the day counts.
        TReportsFixture::Today(QDate(2010, 3, 2));
        QVERIFY(f.main->RunAction("actFuncShouZhi"));
        QVERIFY(f.main->RunAction("actShouZhiDay"));
        // The search is set directly on the ledger's engine and would leave out everything below
        // 999. The day's sum of 30 still appears, which shows that the report takes the date from
        // the ledger but not the search.
        MoneyShouZhi->ExtraWhereActive = true;
        MoneyShouZhi->ExtraWhereText = QStringLiteral("\"money\" >= ?");
        MoneyShouZhi->ExtraWhereValues = {999.0};
        f.OpenSZK();
        QCOMPARE(f.Rows(), QStringList({"2010-03-02|支出|30"}));
        // A report run without reopening the page keeps the day it was opened with. Only the 30 of
        // 2 March is left, so the row reads one entry with an average of 30, and both ends of the
        // date range are that same day.
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        QCOMPARE(f.Rows(), QStringList({"支出|餐饮|30|1|30"}));
        QCOMPARE(MoneySZK->StatDateFrom, QStringLiteral("2010-03-02"));
        QCOMPARE(MoneySZK->StatDateTo, QStringLiteral("2010-03-02"));
        // This month (a date range): February's row stays out.
        QVERIFY(f.main->RunAction("actFuncShouZhi"));
        // Today is still the 2 March 2010 set above, so the month is March: the 15 and the 30 are
        // in, and the 7 of 27 February is out.
        QVERIFY(f.main->RunAction("actShouZhiQueryThisMonth"));
        f.OpenSZK();
        QCOMPARE(f.Rows(), QStringList({"2010-03-01|支出|15", "2010-03-02|支出|30"}));
    }

    // A half goes to the even last digit: 12.345 lies between 12.34 and 12.35 and becomes 12.34,
    // while 12.355 becomes 12.36. Most such decimals have no exact double, so a half can only be
    // recognised after a first rounding to four decimals.
    void averagesRoundHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("shown");
        QTest::newRow("12.345") << 12.345 << 12.34;
        QTest::newRow("12.355") << 12.355 << 12.36;
        QTest::newRow("12.3449") << 12.3449 << 12.34;
        QTest::newRow("12.34501") << 12.34501 << 12.34; // four decimals first: 12.3450, a half, to the even 12.34
        QTest::newRow("negative") << -12.345 << -12.34;
        QTest::newRow("whole") << 20.0 << 20.0;
    }
    void averagesRoundHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(double, shown);
        QCOMPARE(TSZKindPage::RoundAverage(value), shown);
    }

    // The two averages are chosen to be exact halves: (12.34 + 12.35) / 2 = 12.345 shows as 12.34,
    // and (12.35 + 12.36) / 2 = 12.355 shows as 12.36. Rounding halves up would give 12.35 for the
    // first and fail.
    void reportAveragesAreRoundedOnlyOnScreen()
    {
        TReportsFixture f;
        f.Add("2010-03-01", "支出", "餐饮", 12.34);
        f.Add("2010-03-02", "支出", "餐饮", 12.35);
        f.Add("2010-03-01", "支出", "交通", 12.35);
        f.Add("2010-03-02", "支出", "交通", 12.36);
        f.OpenSZK();
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        const auto rows = MoneySZK->Query->rows();
        const int avg = rows->columnIndex("avg");
        const int subkind = rows->columnIndex("subkind");
        // Keyed by subkind, so the check doesn't depend on the order in which the report returns
        // its two rows.
        QMap<QString, double> shown;
        for (int r = 0; r < rows->rowCount(); ++r)
            shown[rows->text(r, subkind)] = rows->value(r, avg).toDouble();
        QCOMPARE(shown.value("餐饮"), 12.34);
        QCOMPARE(shown.value("交通"), 12.36);
        // The grid shows the rounded values; the table keeps the exact averages.
        const int column = f.szk->grdSZKind->fieldColumn("avg");
        QStringList cells;
        for (int r = 0; r < f.szk->grdSZKind->model()->rowCount(); ++r)
            cells << f.szk->grdSZKind->dataSource()->value(r, column).toString();
        QCOMPARE(cells.size(), 2);
        QVERIFY(cells.contains("12.34") && cells.contains("12.36"));
        QString stored;
        // Reads the report's table directly, past the rounding done for display. The tolerance of
        // 1e-9 allows for floating-point error but is far below the 0.005 that a rounded 12.34
        // would be off.
        QueryFirstValue(MoneySZK, "select avg from szkzhichu where subkind = ?", {QStringLiteral("餐饮")}, "avg",
                        stored);
        QVERIFY2(qAbs(stored.toDouble() - 12.345) < 1e-9, qPrintable(stored));
    }

    // Each person in the apply-to list gets one item in the expense submenu and one in the income
    // submenu. The tag holds the submenu and the position counted from 1: the second expense item
    // is 302, the first income item 401.
    void applytoItemsRunThePersonsReport()
    {
        TReportsFixture f;
        f.AddSample();
        f.SetApplyto({"爸爸", "妈妈"});
        f.OpenSZK();
        const QList<QAction *> zhichu = f.Items("mnuApplytoZhichuSubkind");
        const QList<QAction *> shouru = f.Items("mnuApplytoShouruSubkind");
        QCOMPARE(zhichu.size(), 2);
        QCOMPARE(shouru.size(), 2);
        QCOMPARE(zhichu[0]->text(), QStringLiteral("爸爸"));
        QCOMPARE(zhichu[1]->property("tag").toInt(), 302);
        QCOMPARE(shouru[0]->property("tag").toInt(), 401);
        QCOMPARE(shouru[1]->property("tag").toInt(), 402);
        // The items belong to the main window, not to the submenu. QMenu::clear() deletes only
        // actions the menu itself owns, so whoever rebuilds these menus has to get rid of the old
        // items separately.
        QCOMPARE(zhichu[0]->parent(), f.main.get());
        // The apply-to menu: its four commands, a separator, the two submenus.
        const QList<QAction *> top = f.szk->mnuSZKApplyto->actions();
        QCOMPARE(top.size(), 7);
        QVERIFY(top[4]->isSeparator());
        QCOMPARE(top[5]->menu(), f.szk->mnuApplytoZhichuSubkind);
        QCOMPARE(top[6]->text(), QStringLiteral("按照分配到-收入的子类到"));

        // The second income item is 妈妈, so 爸爸's 1000 must be missing from the rows. The expense
        // item triggered next has to replace both the code and the person, and the pane then sums
        // only the filtered rows.
        shouru[1]->trigger();
        QCOMPARE(MoneySZK->QueryCode, 2113);
        QCOMPARE(MoneySZK->ApplytoFilter, QStringLiteral("妈妈"));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-按照分配到-收入归类1"));
        QCOMPARE(f.Rows(), QStringList({"妈妈|收入|奖金|200", "妈妈|收入|工资|800"}));
        zhichu[0]->trigger();
        QCOMPARE(MoneySZK->QueryCode, 2112);
        QCOMPARE(f.Rows(), QStringList({"爸爸|支出|餐饮|10"}));
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 10.00"));
    }

    // The submenus are built when the page opens, not when the list is saved. The main window's
    // list holds the items of both submenus: three persons make 6, two make 4. Old items left in
    // it at a reopening would make it grow instead.
    void applytoItemsFollowTheListAtEachOpening()
    {
        TReportsFixture f;
        f.SetApplyto({"爸爸", "妈妈", "R&D"});
        f.OpenSZK();
        QCOMPARE(f.Items("mnuApplytoZhichuSubkind").size(), 3);
        QCOMPARE(f.main->ReportMenuActions.size(), 6);
        // A value with "&" shows as it is and filters by itself.
        QAction *rd = f.Items("mnuApplytoShouruSubkind").at(2);
        // Qt reads a single & in an action's text as the mark of a shortcut key, so it is doubled
        // for display. The filter must still be the plain value, or no ledger entry of that person
        // would match.
        QCOMPARE(rd->text(), QStringLiteral("R&&D"));
        rd->trigger();
        QCOMPARE(MoneySZK->ApplytoFilter, QStringLiteral("R&D"));

        f.SetApplyto({"爸爸", "妈妈"});
        QCOMPARE(f.Items("mnuApplytoShouruSubkind").size(), 3); // until the next opening
        f.OpenSZK();
        QCOMPARE(f.Items("mnuApplytoZhichuSubkind").size(), 2);
        QCOMPARE(f.Items("mnuApplytoShouruSubkind").size(), 2);
        QCOMPARE(f.main->ReportMenuActions.size(), 4);

        // An empty list gives empty submenus; a missing one too.
        f.SetApplyto({});
        f.OpenSZK();
        QVERIFY(f.Items("mnuApplytoZhichuSubkind").isEmpty());
        // Removes the whole section, a different case from the list saved empty just before; both
        // have to give empty submenus.
        EraseIniSection(CurrentUser->ListIni, "shouzhi_applyto");
        f.OpenSZK();
        QVERIFY(f.Items("mnuApplytoShouruSubkind").isEmpty());
    }

    // Of 101 persons only the first 99 get items, which keeps the tags within 301 to 399 and 401
    // to 499. A hundredth expense item would get 400 and leave its block of numbers. The last item
    // is triggered to show that the highest tag still leads to the right person.
    void applytoMenusServeNinetyNineValues()
    {
        TReportsFixture f;
        QStringList values;
        for (int i = 1; i <= 101; ++i)
            values << QStringLiteral("人%1").arg(i);
        f.SetApplyto(values);
        f.OpenSZK();
        const QList<QAction *> zhichu = f.Items("mnuApplytoZhichuSubkind");
        const QList<QAction *> shouru = f.Items("mnuApplytoShouruSubkind");
        QCOMPARE(zhichu.size(), 99);
        QCOMPARE(shouru.size(), 99);
        QCOMPARE(zhichu.last()->property("tag").toInt(), 399);
        QCOMPARE(shouru.last()->property("tag").toInt(), 499);
        shouru.last()->trigger();
        QCOMPARE(MoneySZK->QueryCode, 2113);
        QCOMPARE(MoneySZK->ApplytoFilter, QStringLiteral("人99"));
    }

    // The expense and income reports by payment mode write to the same table, so a run has to
    // clear what the previous one left. Without that the second run would leave 4 rows instead of
    // 2, and the income report would still hold rows of kind 支出.
    void runningTwiceShowsTheRowsOnce()
    {
        TReportsFixture f;
        f.AddSample();
        f.OpenSZK();
        QVERIFY(f.main->RunAction("actSZKPaymodeZhichu"));
        const QStringList first = f.Rows();
        QVERIFY(f.main->RunAction("actSZKPaymodeZhichu"));
        QCOMPARE(f.Rows(), first);
        QCOMPARE(MoneySZK->CountRows("szkpaymode"), 2);
        // The income report of the same table replaces the expense rows.
        QVERIFY(f.main->RunAction("actSZKPaymodeShouru"));
        QCOMPARE(MoneySZK->CountRows("szkpaymode"), 2);
        QCOMPARE(MoneySZK->CountWhere("szkpaymode", "kind", "支出"), 0);
    }

    void aMismatchedTableDefinitionIsReported()
    {
        TReportsFixture f;
        f.AddSample();
        // Gives the definition of the expense table a field count that doesn't fit, before the
        // page opens.
        WriteIniInteger(CurrentUser->UserDir + "db.ini", "table_szkzhichu", "FieldCount", 3);
        f.OpenSZK();
        // Messages from the opening are dropped, so the one counted below comes from the report by
        // kind alone. RunAction still returns true: it tells that the command was run, not that
        // the report succeeded.
        Msg::clearShown();
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        QCOMPARE(Msg::shownTexts().size(), 1);
        QVERIFY(f.Rows().isEmpty());
        QCOMPARE(f.szk->grdSZKind->model()->rowCount(), 0);
        // The other reports still run.
        QVERIFY(f.main->RunAction("actSZKShouRu"));
        QCOMPARE(f.Rows().size(), 2);
    }

    // The reports of a large ledger are counted on a thread: the window's thread runs no grouping
    // over the ledger, the page says it is counting and stays responsive, and whatever happens
    // meanwhile (another report asked for, another program writing or holding the ledger, another
    // page shown) the report shown at the end is what a fresh reading counts.
    void aLargeLedgersReportIsCountedOnAThread_data()
    {
        // An empty command means the report that the opening itself starts. The second column
        // picks what happens while the count is running; "nothing" matches no branch of the test.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("by date, at the opening") << ""
                                                 << "nothing";
        QTest::newRow("by kind, expense") << "actSZKZhiChu"
                                          << "nothing";
        QTest::newRow("by person, income") << "actSZKApplytoShouru0"
                                           << "nothing";
        QTest::newRow("another report asked for meanwhile") << ""
                                                            << "another report";
        QTest::newRow("another program writes the ledger meanwhile") << ""
                                                                     << "program";
        QTest::newRow("another program holds the ledger a while") << ""
                                                                  << "lock";
        QTest::newRow("the ledger page shown meanwhile") << ""
                                                         << "ledger";
    }
    // Starts a count on the thread, disturbs it as the row says, waits for the end, and then
    // counts the same report again at once. Rows, title and captions of both have to be equal.
    void aLargeLedgersReportIsCountedOnAThread()
    {
        QFETCH(QString, command);
        QFETCH(QString, meanwhile);
        const int readAbove = TMoney::PendingReadAbove;
        TMoney::PendingReadAbove = 100;
        // The threshold and the statement hook are static and would reach into later tests. A
        // failing QVERIFY returns from the middle of the function, so they are put back by a guard
        // and not by lines at the end.
        auto restore = qScopeGuard([readAbove] {
            TMoney::PendingReadAbove = readAbove;
            TSqlConnection::SetStatementHook({});
        });
        TReportsFixture f;
        f.AddSample();
        // The 300 entries lift the ledger above the threshold of 100. Amounts are steps of 0.25,
        // from 1 to 75.75, which a double holds exactly, so the order of adding can't make the two
        // counts differ.
        for (int i = 0; i < 300; ++i)
            f.Add(QStringLiteral("2010-02-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                  i % 3 ? QStringLiteral("支出") : QStringLiteral("收入"),
                  i % 2 ? QStringLiteral("餐饮") : QStringLiteral("交通"), 0.25 * i + 1, QStringLiteral("现金"),
                  i % 5 ? QStringLiteral("爸爸") : QStringLiteral("妈妈"));
        const QString path = CurrentUser->UserDir + QStringLiteral("zi.vudeva");
        auto *working = f.main->findChild<QLabel *>(QStringLiteral("lblWorking"));
        QVERIFY(working);

        QStringList statements;
        TSqlConnection::SetStatementHook([&statements](const QString &sql) { statements << sql; });
        f.OpenSZK();
        // Remembers which command repeats the report expected at the end. The opening's own report
        // is the expense report by date.
        QString shown = command.isEmpty() ? QStringLiteral("actSZKDayZhichu") : command;
        if (!command.isEmpty())
            QVERIFY(f.main->RunAction(command));
        // At once: the page says it is counting.
        QVERIFY(MoneySZK->StatCounting());
        // isVisibleTo asks whether the label would show if the main window did, so the check holds
        // even when the window itself isn't on screen.
        QVERIFY(working->isVisibleTo(f.main.get()));
        QCOMPARE(working->text(), QStringLiteral("统计中…"));
        // No sum is shown before the report is counted.
        QCOMPARE(f.Caption(command == QLatin1String("actSZKApplytoShouru0") ? "panShouru" : "panZhichu"),
                 command == QLatin1String("actSZKApplytoShouru0") ? QStringLiteral("收入: 统计中…")
                                                                  : QStringLiteral("支出: 统计中…"));

        // Turns the event loop for at least the given time and measures every turn. A turn is
        // meant to take about 5 ms; 200 ms or more means that something on the window's thread was
        // waiting. QVERIFY2 leaves only this lambda: the failure is recorded, but the test goes
        // on.
        const auto goOn = [](int ms) {
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < ms) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QVERIFY2(turn.elapsed() < 200, "the window waited for the file");
            }
        };
        if (meanwhile == QLatin1String("another report")) {
            // The later request wins, so the final comparison has to be made with this report.
            shown = QStringLiteral("actSZKShouRu");
            QVERIFY(f.main->RunAction(shown));
            QVERIFY(MoneySZK->StatCounting());
        } else if (meanwhile == QLatin1String("program")) {
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
            sqlite3_busy_timeout(other, 5000);
            // Adds 1000 to every fourth entry through a separate connection. A result counted from
            // the ledger before this write would differ clearly from the fresh reading at the end.
            const int rc = sqlite3_exec(other, "update shouzhi set money = money + 1000 where id % 4 = 0", nullptr,
                                        nullptr, nullptr);
            // Closed before the result is checked, because a failing QCOMPARE returns at once and
            // would leave the connection open.
            sqlite3_close(other);
            QCOMPARE(rc, SQLITE_OK);
        } else if (meanwhile == QLatin1String("lock")) {
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
            sqlite3_busy_timeout(other, 5000);
            // The exclusive lock is held for 300 ms, longer than the 200 ms allowed for one turn,
            // so a window that waited for the file to be released would be caught.
            QCOMPARE(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
            goOn(300);
            sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        } else if (meanwhile == QLatin1String("ledger")) {
            // The report is given up: nothing of it is written while the ledger is on show.
            QVERIFY(f.main->RunAction(QStringLiteral("actFuncShouZhi")));
            QVERIFY(!working->isVisibleTo(f.main.get()));
            QVERIFY(!MoneySZK->StatCounting());
        }
        QElapsedTimer waited;
        waited.start();
        // Ends when the count is done or after 30 seconds. The check that follows tells the two
        // apart, so a count that never ends fails instead of hanging the test.
        while (MoneySZK->StatCounting() && waited.elapsed() < 30000)
            goOn(5);
        QVERIFY(!MoneySZK->StatCounting());
        // Recording stops here, so statements of the later fresh reading don't count against the
        // check for grouping.
        TSqlConnection::SetStatementHook({});
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(!working->isVisibleTo(f.main.get()));
        // Nothing grouped the ledger on the window's thread.
        for (const QString &sql : std::as_const(statements))
            QVERIFY2(!sql.contains(QLatin1String("group by")), qPrintable(sql));
        if (meanwhile == QLatin1String("ledger")) {
            // A result arriving late must not put a report's title on the ledger page. The page is
            // then opened again, still above the threshold, to have a counted report to compare.
            QCOMPARE(f.main->windowTitle().contains(QStringLiteral("归类")), false);
            f.OpenSZK();
            QTRY_VERIFY_WITH_TIMEOUT(!MoneySZK->StatCounting(), 30000);
        }
        const QStringList counted = f.Rows();
        const QString title = f.main->windowTitle();
        // Both captions are joined, so the comparison covers expense and income reports alike.
        const QString pane = f.Caption("panZhichu") + f.Caption("panShouru");
        QVERIFY(!counted.isEmpty());

        // A fresh reading, counted at once.
        TMoney::PendingReadAbove = 1 << 30;
        QVERIFY(f.main->RunAction(shown));
        QVERIFY(!MoneySZK->StatCounting());
        QCOMPARE(counted, f.Rows());
        QCOMPARE(title, f.main->windowTitle());
        QCOMPARE(pane, f.Caption("panZhichu") + f.Caption("panShouru"));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it, as the
// next line does.
MOJUE_TEST_MAIN(TestSZKind)
#include "tst_szkind.moc"
