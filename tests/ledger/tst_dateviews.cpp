// The ledger's date views, the day bar, the date-range panel with its saved default, and the
// search by note and amount.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "platform/TNumericEdit.h"
#include "store/Tools.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// Year, month and day are padded to a fixed width, so comparing two such strings as text gives the
// same order as comparing the dates.
QString Day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The default "(none)" keeps a key that was never written apart from one that holds an empty value
// or 0.
QString DateRangeKey(const char *key)
{
    return ReadIniString(CurrentUser->MyIni, "daterange", QString::fromLatin1(key), "(none)");
}

// A March 2010 ledger with rows around it.
void AddMarchRows(TLedgerFixture &f)
{
    // The first and last rows lie one day outside March, so a range that is off by a day at either
    // end changes the count: seven rows in all, five of them in March. 5 March holds an expense
    // and an income, so that date appears twice whenever both are shown.
    f.AddRow("2010-02-28", "支出", 5, "超市");
    f.AddRow("2010-03-01", "支出", 100, "超市");
    f.AddRow("2010-03-05", "支出", 120, "超市购物");
    f.AddRow("2010-03-05", "收入", 1000, "奖金", "奖金");
    f.AddRow("2010-03-20", "支出", 200, "饭店");
    f.AddRow("2010-03-31", "支出", 1000.5, "超市大采购");
    f.AddRow("2010-04-01", "支出", 7, "超市");
}

} // namespace

// The tests check a view from several sides: the query state held in MoneyShouZhi, the caption
// that tells the user the range, and the dates in the grid. The date fields are a further piece of
// state, because closing a bar or saving a default reads them back. Views that depend on the
// current day fix it with Today first.
class TestDateViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateCommands_data()
    {
        QTest::addColumn<QString>("command");
        // A 0 here leaves the year field at 2009; another number is set just before the command
        // runs.
        QTest::addColumn<int>("yearBefore");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        // Today is 2011-01-15; the fields start at 2009 / 6.
        QTest::newRow("this month") << "actShouZhiQueryThisMonth" << 0 << "2011-01-01"
                                    << "2011-01-31" << 2011 << 1;
        // January has to step back over the year: from 2011-01-15 the last month is December 2010,
        // and the year field follows.
        QTest::newRow("last month") << "actShouZhiQueryLastMonth" << 0 << "2010-12-01"
                                    << "2010-12-31" << 2010 << 12;
        // A year command moves the year field only. The month stays at the 6 set before, although
        // the range covers the whole year.
        QTest::newRow("this year") << "mnuSZDateThisyear" << 0 << "2011-01-01"
                                   << "2011-12-31" << 2011 << 6;
        QTest::newRow("last year") << "mnuSZDateLastyear" << 0 << "2010-01-01"
                                   << "2010-12-31" << 2010 << 6;
        // A month command takes its year from today, not from the field: with the field at 2008
        // the range is March 2011, and the field keeps 2008 while the month becomes 3.
        QTest::newRow("march") << "mnuSZMonth3" << 2008 << "2011-03-01"
                               << "2011-03-31" << 2008 << 3;
        // Commands separated by commas run in turn. The month commands must reckon from today and
        // not from what a year command left in the fields, so the result is the same as for the
        // single command.
        QTest::newRow("this year, then this month") << "mnuSZDateThisyear,actShouZhiQueryThisMonth" << 0 << "2011-01-01"
                                                    << "2011-01-31" << 2011 << 1;
        QTest::newRow("this year, then last month") << "mnuSZDateThisyear,actShouZhiQueryLastMonth" << 0 << "2010-12-01"
                                                    << "2010-12-31" << 2010 << 12;
    }
    void dateCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, yearBefore);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, year);
        QFETCH(int, month);
        TLedgerFixture f;
        f.Today(QDate(2011, 1, 15));
        f.AddRow("2010-12-31", "支出", 1);
        f.AddRow("2011-01-01", "支出", 2);
        f.AddRow("2011-03-31", "支出", 3);
        // 2009 and 6 differ from today's year and month, so a field that a command failed to set
        // is noticed.
        f.page->spinShouzhiYear->setValue(2009);
        f.page->spinShouzhiMonth->setValue(6);
        if (yearBefore)
            f.page->spinShouzhiYear->setValue(yearBefore);
        for (const QString &name : command.split(QLatin1Char(',')))
            QVERIFY(f.main->RunAction(name));
        QCOMPARE(MoneyShouZhi->QueryCode, int(qcDateRange));
        QCOMPARE(Day(MoneyShouZhi->DateFrom), from);
        QCOMPARE(Day(MoneyShouZhi->DateTo), to);
        QCOMPARE(f.page->spinShouzhiYear->value(), year);
        QCOMPARE(f.page->spinShouzhiMonth->value(), month);
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("从") + from + QStringLiteral("到") + to);
        QVERIFY(f.page->RangeInForce());
        // Comparing the texts is enough here because yyyy-MM-dd sorts in date order.
        for (const QString &shown : f.ShownDates())
            QVERIFY(shown >= from && shown <= to);
    }

    void yearAndMonthFieldsDeriveTheDates()
    {
        TLedgerFixture f;
        f.page->spinShouzhiYear->setValue(2012);
        f.page->spinShouzhiMonth->setValue(2);
        QCOMPARE(Day(f.page->dateShouZhiBegin->date()), QStringLiteral("2012-02-01"));
        // 2012 is a leap year, so the end date comes out as the 29th. A fixed month length would
        // give the 28th.
        QCOMPARE(Day(f.page->dateShouZhiEnd->date()), QStringLiteral("2012-02-29"));
        // Setting the value a field already shows re-derives nothing.
        f.page->dateShouZhiBegin->setDate(QDate(2012, 2, 10));
        // A spin box reports a change only when its value really changes, so the begin date set by
        // hand on the 10th survives.
        f.page->spinShouzhiMonth->setValue(2);
        QCOMPARE(Day(f.page->dateShouZhiBegin->date()), QStringLiteral("2012-02-10"));
    }

    void dayBar()
    {
        TLedgerFixture f;
        AddMarchRows(f);
        f.Open();
        f.page->spinSZDayYear->setValue(2012);
        f.page->spinSZDayMonth->setValue(2);
        // The row is added after the ledger was opened, so it can appear only if the button runs
        // the query again.
        f.AddRow("2012-02-29", "支出", 29);
        f.page->btnSZDayOk->click();
        QCOMPARE(Day(MoneyShouZhi->DateFrom), QStringLiteral("2012-02-29"));
        QCOMPARE(Day(MoneyShouZhi->DateTo), QStringLiteral("2012-02-29"));
        // The slider's range follows the length of the bar's month, 29 days here, so it cannot
        // stand on a day that does not exist.
        QCOMPARE(f.page->trackSZDay->maximum(), 29);
        QCOMPARE(f.page->trackSZDay->value(), 29);
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2012-02-29"));
        QCOMPARE(f.ShownDates(), QStringList{"2012-02-29"});
        // Moving the slider shows that day of the bar's month.
        f.page->trackSZDay->setValue(3);
        // The day is put together from the bar's year and month and the slider's position: 2012, 2
        // and 3 give 2012-02-03.
        QCOMPARE(Day(MoneyShouZhi->DayDate), QStringLiteral("2012-02-03"));
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2012-02-03"));
    }

    void dayViewShowsTodayEvenWhenTheSliderStandsOnIt()
    {
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 1));
        AddMarchRows(f);
        f.Open();
        // The slider already stands on 1, which is today's day. Setting it to 1 again sends no
        // change signal, so a view that waited for that signal would never be built. The checks
        // below prove that the command shows the day regardless.
        QCOMPARE(f.page->trackSZDay->value(), 1);
        f.main->RunAction("actShouZhiDay");
        QVERIFY(!f.page->panShouZhiDay->isHidden());
        QCOMPARE(f.page->trackSZDay->maximum(), 31);
        QCOMPARE(f.page->spinSZDayYear->value(), 2010);
        QCOMPARE(f.page->spinSZDayMonth->value(), 3);
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-01"});
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("2010-03-01"));
    }

    void dayBarAndSearchBarExcludeEachOther()
    {
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 5));
        AddMarchRows(f);
        f.Open();
        f.page->actSearch->trigger();
        f.page->txtSZSearchNoteKeyword->setText(QStringLiteral("超市"));
        f.page->btnSZSearchNote->click();
        QVERIFY(MoneyShouZhi->ExtraWhereActive);
        // Opening the day bar closes the search bar and drops its filter with it. A filter left on
        // behind a hidden bar would hide rows without any sign of why.
        f.main->RunAction("actShouZhiDay");
        QVERIFY(f.page->panShouZhiSearch->isHidden());
        QVERIFY(!MoneyShouZhi->ExtraWhereActive);
        // Both rows of 5 March are back, including the income noted 奖金, which the search for 超市
        // had left out.
        QCOMPARE(f.ShownDates(), (QStringList{"2010-03-05", "2010-03-05"})); // unfiltered
        f.page->actSearch->trigger();
        QVERIFY(!f.page->panShouZhiSearch->isHidden());
        QVERIFY(f.page->panShouZhiDay->isHidden());
        // Closing the day bar opens the page again with the range of the date fields.
        f.main->RunAction("actShouZhiDay");
        // The fields are set while the day bar is open. Closing it reads them at that moment, so
        // the range is April 2010 and not the one in force before.
        f.page->spinShouzhiYear->setValue(2010);
        f.page->spinShouzhiMonth->setValue(4);
        f.page->btnSZCDayClose->click();
        QVERIFY(f.page->panShouZhiDay->isHidden());
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("从2010-04-01到2010-04-30"));
    }

    void search()
    {
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 20));
        AddMarchRows(f);
        f.ShowMain();
        f.main->RunAction("actShouZhiQueryThisMonth");
        // The five March rows are the base on which the searches below work; a search narrows the
        // current view and does not replace it.
        QCOMPARE(f.ShownDates().size(), 5);
        f.page->actSearch->trigger();
        TShouZhiPage *p = f.page;

        p->txtSZSearchNoteKeyword->setText(QStringLiteral("超市"));
        // Return in the keyword field does the same as the search button.
        QTest::keyClick(p->txtSZSearchNoteKeyword, Qt::Key_Return);
        QCOMPARE(f.ShownDates(), (QStringList{"2010-03-01", "2010-03-05", "2010-03-31"}));
        // The totals follow the filter: 100 + 120 + 1000.5 = 1,220.50. No income matches, so that
        // side falls to 0.00 although March has an income of 1000.
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 1,220.50"));
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 0.00"));
        // Wildcards typed by the user act as such; an apostrophe is only a character.
        p->txtSZSearchNoteKeyword->setText(QStringLiteral("超_购"));
        p->btnSZSearchNote->click();
        // The underscore stands for exactly one character, and the pattern may match anywhere in
        // the note. 超_购 therefore finds 超市购物 but not 超市大采购, where three characters lie between the
        // two ends.
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-05"});
        p->txtSZSearchNoteKeyword->setText(QStringLiteral("a'b"));
        p->btnSZSearchNote->click();
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(f.ShownDates().isEmpty());
        p->txtSZSearchNoteKeyword->clear();
        p->btnSZSearchNote->click();
        // An empty keyword ends the search; it is not taken as a pattern to match.
        QVERIFY(!MoneyShouZhi->ExtraWhereActive);
        QCOMPARE(f.ShownDates().size(), 5);

        p->cboSZSearchMoney->setCurrentText(QStringLiteral("介于"));
        QVERIFY(!p->txtSZSearchMoney2->isHidden() && !p->lblSZSearchMoney2->isHidden());
        p->txtSZSearchMoney1->setText(QStringLiteral("100"));
        // The first amount must be strictly less than the second, so even an equal pair is
        // refused.
        p->txtSZSearchMoney2->setText(QStringLiteral("100"));
        p->btnSZSearchMoney->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"选择\"介于\"搜索方式，前面的金额必须小于后面的金额。"});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        QCOMPARE(QApplication::focusWidget(), p->txtSZSearchMoney1);
        // A refused search changes nothing: no filter is set and the five rows stay on show.
        QVERIFY(!MoneyShouZhi->ExtraWhereActive);
        QCOMPARE(f.ShownDates().size(), 5);
        p->txtSZSearchMoney2->setText(QStringLiteral("200"));
        // Enter in the first amount moves on to the second, Enter there searches.
        p->txtSZSearchMoney1->setFocus();
        QTest::keyClick(p->txtSZSearchMoney1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), p->txtSZSearchMoney2);
        QTest::keyClick(p->txtSZSearchMoney2, Qt::Key_Return);
        // Both ends belong to the range: 100 and 200 are found along with the 120 between them.
        QCOMPARE(f.ShownDates(), (QStringList{"2010-03-01", "2010-03-05", "2010-03-20"}));
        // The amounts travel as numbers in a list of their own, apart from the condition text, so
        // they are compared as numbers.
        QCOMPARE(MoneyShouZhi->ExtraWhereValues, (QVariantList{100.0, 200.0}));
        p->cboSZSearchMoney->setCurrentText(QStringLiteral("大于等于"));
        QVERIFY(p->txtSZSearchMoney2->isHidden());
        p->txtSZSearchMoney1->setText(QStringLiteral("1,000"));
        p->btnSZSearchMoney->click();
        // The typed "1,000" is read as 1000 despite its separator. The comparison includes the
        // bound and looks at both kinds, so it finds the income of exactly 1000 and the expense of
        // 1000.5.
        QCOMPARE(f.ShownDates(), (QStringList{"2010-03-05", "2010-03-31"}));
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 1,000.00"));
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 1,000.50"));
        p->cboSZSearchMoney->setCurrentText(QStringLiteral("等于"));
        p->txtSZSearchMoney1->setText(QStringLiteral("200"));
        p->btnSZSearchMoney->click();
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-20"});

        // The search holds through a change of view, and inside the all-records view.
        f.main->RunAction("actShouZhiQueryAll");
        // The view now covers all seven rows, but the amount filter is still on, so the one row of
        // 200 remains.
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-20"});
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("日期：全部"));
        // Closing the bar ends it.
        p->btnSZSearchClose->click();
        QVERIFY(p->panShouZhiSearch->isHidden());
        QVERIFY(!MoneyShouZhi->ExtraWhereActive);
        QCOMPARE(f.ShownDates().size(), 7);
    }

    void defaultRangeRoundTrip()
    {
        TLedgerFixture f;
        f.Today(QDate(2011, 1, 15));
        AddMarchRows(f);
        TShouZhiPage *p = f.page;
        p->actShouZhiDateRange->trigger();
        p->spinShouzhiYear->setValue(2010);
        p->spinShouzhiMonth->setValue(3);
        // Saving the default also puts the range in force, which is why the five March rows are on
        // show below without a click on OK.
        p->btnSZDR_SetDefault->click();
        QCOMPARE(Msg::shownTexts(), QStringList{"日期范围已经保存。"});
        QCOMPARE(DateRangeKey("daterange"), QStringLiteral("1"));
        QCOMPARE(DateRangeKey("year"), QStringLiteral("2010"));
        QCOMPARE(DateRangeKey("month"), QStringLiteral("3"));
        // The dates are stored as day numbers counted from 1899-12-30. 2010-03-01 is 40238, and
        // the 31st lies 30 days later at 40268; serials() checks the same pair.
        QCOMPARE(DateRangeKey("begindate"), QStringLiteral("40238"));
        QCOMPARE(DateRangeKey("enddate"), QStringLiteral("40268"));
        QCOMPARE(f.ShownDates().size(), 5);

        // The next sign-in shows March 2010.
        f.Restart();
        // A fresh page stands at 1900 until the default range is applied. From here on the test
        // goes through f.page, because p was taken before the restart.
        QCOMPARE(f.page->spinShouzhiYear->value(), 1900);
        f.main->Services.ApplyDefaultDateRange();
        QCOMPARE(MoneyShouZhi->QueryCode, int(qcDateRange));
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("从2010-03-01到2010-03-31"));
        QCOMPARE(f.ShownDates().size(), 5);

        // "取消默认": only the switch is written; all records on show.
        f.page->btnSZDR_CancelDefault->click();
        QCOMPARE(DateRangeKey("daterange"), QStringLiteral("0"));
        QCOMPARE(DateRangeKey("year"), QStringLiteral("2010"));
        QCOMPARE(DateRangeKey("begindate"), QStringLiteral("40238"));
        QCOMPARE(DateRangeKey("enddate"), QStringLiteral("40268"));
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("日期：全部"));
        QCOMPARE(MoneyShouZhi->QueryCode, int(qcAll));
        // Cancelling takes the fields to today's year and month, although 2010 and 3 are still
        // kept in the file.
        QCOMPARE(f.page->spinShouzhiYear->value(), 2011);
        QCOMPARE(f.page->spinShouzhiMonth->value(), 1);
        QVERIFY(!f.page->RangeInForce());
        QVERIFY(f.page->panShouZhiDateRange->isHidden());
        // Without a default the sign-in leaves all records and sets this year and month.
        f.Restart();
        // The old year and dates are still in the file, so this proves that the switch alone
        // decides whether they are used.
        f.main->Services.ApplyDefaultDateRange();
        QCOMPARE(MoneyShouZhi->QueryCode, int(qcAll));
        QCOMPARE(f.page->spinShouzhiYear->value(), 2011);
        QCOMPARE(f.page->spinShouzhiMonth->value(), 1);
    }

    void aSavedRangeComesBackAsSaved()
    {
        TLedgerFixture f;
        AddMarchRows(f);
        TShouZhiPage *p = f.page;
        p->spinShouzhiYear->setValue(2010);
        p->spinShouzhiMonth->setValue(3);
        // The dates are set after the year and month, because a change to either of those derives
        // both dates anew and would overwrite them.
        p->dateShouZhiBegin->setDate(QDate(2010, 3, 5));
        p->dateShouZhiEnd->setDate(QDate(2010, 4, 20));
        p->btnSZDR_SetDefault->click();
        f.Restart();
        f.main->Services.ApplyDefaultDateRange();
        // The stored dates win over the stored year and month. Deriving them again from 2010 and 3
        // would give 2010-03-01 to 2010-03-31, and the row of 1 April would be missing.
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("从2010-03-05到2010-04-20"));
        QCOMPARE(f.ShownDates(), (QStringList{"2010-03-05", "2010-03-05", "2010-03-20", "2010-03-31", "2010-04-01"}));
    }

    void cancelShowsAllRecords()
    {
        TLedgerFixture f;
        f.Today(QDate(2011, 1, 15));
        AddMarchRows(f);
        TShouZhiPage *p = f.page;
        p->spinShouzhiYear->setValue(2010);
        p->spinShouzhiMonth->setValue(3);
        p->btnSZDR_OK->click();
        QCOMPARE(f.ShownDates().size(), 5);
        // A range is put in force first, so that the checks after the cancel show it being taken
        // back and not merely absent.
        QVERIFY(p->RangeInForce());
        p->actShouZhiDateRange->trigger();
        p->btnSZDR_Cancel->click();
        QCOMPARE(MoneyShouZhi->QueryCode, int(qcAll));
        QCOMPARE(f.ShownDates().size(), 7);
        QCOMPARE(p->spinShouzhiYear->value(), 2011);
        QCOMPARE(p->spinShouzhiMonth->value(), 1);
        QVERIFY(!p->RangeInForce());
        QVERIFY(p->panShouZhiDateRange->isHidden());
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("日期：全部"));
        // A begin date after the end date gives an empty view.
        p->dateShouZhiBegin->setDate(QDate(2010, 3, 31));
        // The reversed range is neither refused nor swapped. It matches no row, and without a row
        // the edit command is disabled.
        p->dateShouZhiEnd->setDate(QDate(2010, 3, 1));
        p->btnSZDR_OK->click();
        QVERIFY(f.ShownDates().isEmpty());
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled());
    }

    void serials_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("serial");
        // The base date itself is number 0, which fixes the origin; the other two rows are the
        // values that defaultRangeRoundTrip expects in the file.
        QTest::newRow("base") << QDate(1899, 12, 30) << 0.0;
        QTest::newRow("march 1st") << QDate(2010, 3, 1) << 40238.0;
        QTest::newRow("march 31st") << QDate(2010, 3, 31) << 40268.0;
    }
    void serials()
    {
        QFETCH(QDate, date);
        QFETCH(double, serial);
        QCOMPARE(TShouZhiPage::DateToSerial(date), serial);
        QCOMPARE(TShouZhiPage::SerialToDate(serial), date);
        // 40238.75 means 18:00 on 1 March 2010 and must still give that day. Three quarters is
        // past the half, so rounding in place of cutting off would land on the next day.
        QCOMPARE(TShouZhiPage::SerialToDate(serial + 0.75), date); // a time of day is dropped
    }
};

MOJUE_TEST_MAIN(TestDateViews)
#include "tst_dateviews.moc"
