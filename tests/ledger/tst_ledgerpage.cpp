// The ledger page: its opening, the record commands of module 1, deletion with its questions,
// the double click, the shortcut of "增加" and the date-range panel's alert.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "platform/FileDialogs.h"
#include "platform/TDBGrid.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sqlite3.h>

class TestLedgerPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingShowsAllRecords()
    {
        TLedgerFixture f(false);
        f.Open();
        f.AddRow("2010-03-02", "支出", 1234.5, "电视");
        f.AddRow("2010-03-01", "收入", 5000, "工资", "工资");
        f.Open();
        QCOMPARE(AppMain->CurrentModule, int(mdShouZhi));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("墨蕨账簿-收支"));
        QCOMPARE(f.main->PageStack()->currentWidget(), f.page);
        QCOMPARE(MoneyShouZhi->QueryCode, int(qcAll));
        QCOMPARE(MoneyShouZhi->InputForm.object(), static_cast<QObject *>(frmShouZhiInput));
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
        QVERIFY(f.main->Action("actEditRecord")->isEnabled());
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("日期：全部"));
        // Columns set up, sorted by date then id, amounts formatted.
        const QStringList headings = f.page->grdShouZhi->shownHeadings();
        QCOMPARE(headings.mid(0, 5), (QStringList{"序号", "日期", "类别", "子类", "金额"}));
        QCOMPARE(headings.at(8), QStringLiteral("分配到"));
        QCOMPARE(headings.at(9), QStringLiteral("来源"));
        const QStringList rows = f.page->grdShouZhi->shownRows();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].startsWith(QStringLiteral("2|2010-03-01|收入|工资|5,000.00|")));
        QVERIFY(rows[1].startsWith(QStringLiteral("1|2010-03-02|支出|餐饮|1,234.50|")));
    }

    void aBrokenTableDefinitionIsReported()
    {
        TLedgerFixture f(false);
        QVERIFY(QFile::remove(CurrentUser->UserDir + "db.ini"));
        f.main->RunAction("actFuncShouZhi");
        QCOMPARE(Msg::shownMessages().size(), 1);
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Critical);
        QVERIFY(!f.main->Action("actInsertRecord")->isEnabled());
        QVERIFY(!f.main->RunAction("actInsertRecord"));
    }

    void anEmptyLedgerOffersOnlyAdding()
    {
        TLedgerFixture f;
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled());
        QVERIFY(!f.main->Action("actDeleteRecord")->isEnabled());
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 0.00"));
    }

    // Ctrl+A opens the entry window from wherever the focus is on the page: the grid and the
    // search bar's fields leave the key to "增加" (the date-range panel keeps it, see below).
    void ctrlABelongsToAdding_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("the grid") << "grdShouZhi";
        QTest::newRow("the keyword field") << "txtSZSearchNoteKeyword";
        QTest::newRow("an amount field") << "txtSZSearchMoney1";
        QTest::newRow("the comparison list") << "cboSZSearchMoney";
    }
    void ctrlABelongsToAdding()
    {
        QFETCH(QString, field);
        TLedgerFixture f;
        f.AddRow("2010-03-02", "支出", 12, "a");
        f.Open();
        f.ShowMain();
        QVERIFY(f.page->actShouZhiQueryAll->shortcut().isEmpty());
        int owners = 0;
        for (QAction *a : f.main->findChildren<QAction *>())
            owners += a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_A);
        QCOMPARE(owners, 1);
        if (field != QLatin1String("grdShouZhi"))
            f.main->RunAction("actSearch");
        auto *target = f.page->findChild<QWidget *>(field);
        QVERIFY(target && target->isVisible());
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);

        // Whether the key opened the window: looked at from inside the window's event loop, or
        // once the key is handled when no window opened.
        auto pressCtrlA = [&] {
            bool looked = false;
            bool opened = false;
            int mode = 0;
            QTimer::singleShot(0, [&] {
                looked = true;
                opened = frmShouZhiInput->isVisible();
                mode = MoneyShouZhi->EditMode;
                if (opened)
                    frmShouZhiInput->reject();
            });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            [&] { QTRY_VERIFY(looked); }();
            return opened && mode == emAdd;
        };
        QVERIFY(pressCtrlA());
        QCOMPARE(f.Count(), 1);

        // With the record commands switched off (a page without entry window), Ctrl+A opens nothing.
        f.main->SetRecordActionsEnabled(false);
        f.ShowMain();
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(!pressCtrlA());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        f.Open();
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
    }

    // The date-range panel floats over the page as a window of its own, and its fields keep
    // their keys: Ctrl+A selects the field's text (no entry window, the panel stays open), Ctrl+S
    // and Ctrl+D reach no command either, and what is typed over the selection, key by key or
    // committed by an input method, becomes the field's value; 确认 then shows that range.
    void theDateRangePanelKeepsItsKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("committed"); // through an input method, else key by key
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown"); // the dates shown after 确认
        const QStringList fifthOn{"2010-03-05", "2010-03-05", "2010-03-20", "2010-03-31"};
        const QStringList toTwentieth{"2010-03-01", "2010-03-05", "2010-03-05", "2010-03-20"};
        const QStringList march{"2010-03-01", "2010-03-05", "2010-03-05", "2010-03-20", "2010-03-31"};
        for (const bool committed : {false, true}) {
            const char *how = committed ? "committed" : "keys";
            QTest::addRow("start date, %s", how) << "dateShouZhiBegin" << committed << "2010-03-05" << fifthOn;
            QTest::addRow("end date, %s", how) << "dateShouZhiEnd" << committed << "2010-03-20" << toTwentieth;
            QTest::addRow("year, %s", how) << "spinShouzhiYear" << committed << "2010" << march;
            QTest::addRow("month, %s", how) << "spinShouzhiMonth" << committed << "4" << QStringList{"2010-04-01"};
        }
    }
    void theDateRangePanelKeepsItsKeys()
    {
        QFETCH(QString, field);
        QFETCH(bool, committed);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        TLedgerFixture f;
        for (const char *date :
             {"2010-02-28", "2010-03-01", "2010-03-05", "2010-03-05", "2010-03-20", "2010-03-31", "2010-04-01"})
            f.AddRow(date, "支出", 10, "a");
        f.Open();
        f.ShowMain();
        // The panel on March 2010, except for the field typed in.
        TShouZhiPage *page = f.page;
        page->spinShouzhiYear->setValue(field == QLatin1String("spinShouzhiYear") ? 2009 : 2010);
        page->spinShouzhiMonth->setValue(3);
        page->dateShouZhiBegin->setDate(QDate(2010, 3, 1));
        page->dateShouZhiEnd->setDate(QDate(2010, 3, 31));
        QVERIFY(f.main->RunAction("actShouZhiDateRange"));
        QVERIFY(page->panShouZhiDateRange->isVisible());
        auto *target = page->findChild<QAbstractSpinBox *>(field);
        QVERIFY(target);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        auto *edit = target->findChild<QLineEdit *>();
        QVERIFY(edit);

        // Whether a key opened a window or asked a question: looked at from inside the window's
        // event loop, or once the key is handled when nothing opened.
        auto press = [&](Qt::Key key) {
            bool looked = false;
            QWidget *opened = nullptr;
            QTimer::singleShot(0, [&] {
                looked = true;
                opened = QApplication::activeModalWidget();
                if (opened)
                    opened->close();
            });
            QTest::keyClick(target, key, Qt::ControlModifier);
            [&] { QTRY_VERIFY(looked); }();
            return opened;
        };
        const int rows = f.Count();
        Msg::clearShown();
        for (const Qt::Key key : {Qt::Key_S, Qt::Key_D, Qt::Key_A})
            QCOMPARE(press(key), nullptr);
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(f.Count(), rows);
        QVERIFY(page->panShouZhiDateRange->isVisible());
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(!edit->text().isEmpty());
        QCOMPARE(edit->selectedText(), edit->text());

        if (committed) {
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QCoreApplication::sendEvent(target, &commit);
        } else {
            QTest::keyClicks(target, typed);
        }
        if (auto *date = qobject_cast<QDateEdit *>(target))
            QCOMPARE(date->date().toString(QStringLiteral("yyyy-MM-dd")), typed);
        else
            QCOMPARE(static_cast<QSpinBox *>(target)->value(), typed.toInt());
        QTest::mouseClick(page->btnSZDR_OK, Qt::LeftButton);
        QVERIFY(!page->panShouZhiDateRange->isVisible());
        QCOMPARE(f.ShownDates(), shown);
    }

    // Opening the search bar puts the focus in the keyword field, ready for typing.
    void theSearchBarTakesTheKeyword()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-02", "支出", 12, "午饭");
        f.AddRow("2010-03-03", "支出", 30, "车费");
        f.Open();
        f.ShowMain();
        f.page->grdShouZhi->setFocus();
        f.main->RunAction("actSearch");
        QCOMPARE(QApplication::focusWidget(), f.page->txtSZSearchNoteKeyword);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("车"));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(TLedgerFixture::ShownColumn(f.page->grdShouZhi, QStringLiteral("note")), QStringList{"车费"});
    }

    // Registering a user from the menu leaves the signed-in user at work: without a tray the
    // window may never be shown again, so no command waits for the next sign-in. A later showing
    // asks for it.
    void registeringAUserKeepsTheCommandsWorking()
    {
        TLedgerFixture f;
        f.AddRow("2010-03-02", "支出", 12, "a");
        f.Open();
        f.ShowMain();
        {
            Fixture::TModalScript script;
            script.Then(Fixture::Register(QStringLiteral("gamma"), QStringLiteral("wxyz"), QStringLiteral("g@h.i")));
            QVERIFY(f.main->RunAction(QStringLiteral("actFuncNewUser")));
            QCOMPARE(script.Run(), QStringList{"frmNewUser"});
        }
        QCOMPARE(ReadIniString(AppMain->UsersIni, "user2", "NickName", ""), QStringLiteral("gamma"));
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->UserID, 1);

        // The export writes its file.
        QTemporaryDir out;
        Msg::clearShown();
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("a.csv")));
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("收支数据导出成功。")});
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("a.csv"))));
        // Adding still opens the entry window of the signed-in user's ledger.
        TLedgerFixture::WhileModal([&] { QTest::keyClick(f.main.get(), Qt::Key_A, Qt::ControlModifier); },
                                   [&] {
                                       QVERIFY(frmShouZhiInput->isVisible());
                                       EntryInput::Type(frmShouZhiInput->txtMoney, QStringLiteral("8"));
                                       frmShouZhiInput->btnSaveQuit->click();
                                   });
        QCOMPARE(f.Count(), 2);

        // The next showing of the window asks for the sign-in again.
        Fixture::TModalScript script;
        script.Then(Fixture::SignInAs(QStringLiteral("gamma"), QStringLiteral("wxyz")));
        f.main->hide();
        f.main->show();
        QTRY_COMPARE(script.Run(), QStringList{"frmUserLogin"});
        QCOMPARE(CurrentUser->Status, int(usLoggedIn));
        QCOMPARE(CurrentUser->UserID, 2);
        // A showing after that asks nothing.
        f.main->hide();
        f.main->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(script.Run(), QStringList{"frmUserLogin"});
    }

    void addingRefreshesTheView()
    {
        TLedgerFixture f;
        f.Today(QDate(2011, 1, 15));
        TLedgerFixture::WhileModal([&] { f.main->RunAction("actInsertRecord"); },
                                   [&] {
                                       frmShouZhiInput->txtMoney->setText(QStringLiteral("88"));
                                       frmShouZhiInput->btnSaveRecord->click();
                                       frmShouZhiInput->txtMoney->setText(QStringLiteral("12"));
                                       frmShouZhiInput->btnSaveQuit->click();
                                   });
        QCOMPARE(f.ShownDates(), (QStringList{"2011-01-15", "2011-01-15"}));
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 100.00"));
        QCOMPARE(f.page->grdShouZhi->shownHeadings().at(0), QStringLiteral("序号"));
        QVERIFY(f.main->Action("actEditRecord")->isEnabled());
        QVERIFY(f.main->Action("actDeleteRecord")->isEnabled());
    }

    // "继续增加" keeps the window open: the grid behind shows the new row with its headings and
    // display formats, and the date field has the focus with its whole text selected, so typing
    // replaces the date.
    void continuedEntryKeepsTheGridFormatted_data()
    {
        QTest::addColumn<bool>("monthView");
        QTest::newRow("all rows") << false;
        QTest::newRow("a month view") << true;
    }
    void continuedEntryKeepsTheGridFormatted()
    {
        QFETCH(bool, monthView);
        TLedgerFixture f;
        f.Today(QDate(2011, 1, 15));
        f.AddRow("2011-01-02", "支出", 1234.5, "a");
        f.Open();
        if (monthView)
            QVERIFY(f.main->RunAction("actShouZhiQueryThisMonth"));
        TLedgerFixture::WhileModal(
            [&] { f.main->RunAction("actInsertRecord"); },
            [&] {
                TfrmShouZhiInput *w = frmShouZhiInput;
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
                EntryInput::Type(w->txtMoney, QStringLiteral("2345.5"));
                w->btnSaveRecord->setFocus();
                QTest::keyClick(w->btnSaveRecord, Qt::Key_Return);
                QCOMPARE(f.Count(), 2);
                const QStringList headings = f.page->grdShouZhi->shownHeadings();
                QCOMPARE(headings.mid(0, 5), (QStringList{"序号", "日期", "类别", "子类", "金额"}));
                QCOMPARE(TLedgerFixture::ShownColumn(f.page->grdShouZhi, QStringLiteral("money")),
                         (QStringList{"1,234.50", "2,345.50"}));
                QCOMPARE(QApplication::focusWidget(), w->datDate);
                QCOMPARE(w->datDate->selectedText(), QStringLiteral("2011-01-15"));
                QTest::keyClicks(w->datDate, QStringLiteral("2011-01-20"));
                QCOMPARE(w->datDate->text(), QStringLiteral("2011-01-20"));
                w->reject();
            });
    }

    // Saving in the all-rows view reads only the written row where the rows on show are still
    // what the database holds: the rows, their order (also under a heading's sort, whose ties
    // keep the reading order) and the sums are those of a full reading. A row written by anyone
    // else since the rows were read makes it read them all.
    void savingShowsWhatAFullReadingShows_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<int>("elsewhere"); // 0 nothing, 1 this connection, 2 another connection
        QTest::addColumn<bool>("reused");
        QTest::newRow("add") << false << 0 << true;
        QTest::newRow("modify") << true << 0 << true;
        QTest::newRow("add after a write on the same connection") << false << 1 << false;
        QTest::newRow("modify after a write on another connection") << true << 2 << false;
    }
    void savingShowsWhatAFullReadingShows()
    {
        QFETCH(bool, modify);
        QFETCH(int, elsewhere);
        QFETCH(bool, reused);
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 5));
        f.AddRow("2010-03-04", "支出", 20, "b");
        f.AddRow("2010-03-02", "收入", 500, "a", "工资");
        f.AddRow("2010-03-04", "支出", 20, "c");
        f.AddRow("2010-03-01", "支出", 7.25, "d");
        f.AddRow("2010-03-04", "支出", 3, "e");
        f.Open();
        TDBGrid *grid = f.page->grdShouZhi;
        QCOMPARE(grid->model()->rowCount(), 5);
        grid->setCurrentShownRow(3);
        // The other write comes while the entry window is open (before it, the command reads the
        // rows on show anew).
        TLedgerFixture::WhileModal([&] { f.main->RunAction(modify ? "actEditRecord" : "actInsertRecord"); },
                                   [&] {
                                       if (elsewhere == 1) {
                                           f.AddRow("2010-03-03", "支出", 20, "f");
                                       } else if (elsewhere == 2) {
                                           TSqlConnection other;
                                           other.open(CurrentUser->UserDir + "zi.vudeva");
                                           other.execute("update shouzhi set money = 20, note = 'g' where id = 4");
                                       }
                                       frmShouZhiInput->txtMoney->setText(QStringLiteral("20"));
                                       frmShouZhiInput->txtNote->setText(QStringLiteral("改"));
                                       frmShouZhiInput->btnSaveQuit->click();
                                   });
        QCOMPARE(MoneyShouZhi->ReusedShownRows, reused);
        const int money = grid->fieldColumn("money");
        auto shown = [&] {
            QStringList texts = grid->shownRows();
            grid->sortByColumn(money, Qt::AscendingOrder);
            texts << grid->shownRows();
            MoneyShouZhi->DefaultSort();
            return texts << f.Caption("panShouru") << f.Caption("panZhichu") << f.Caption("panYuE");
        };
        const QStringList afterSave = shown();
        const int rows = 5 + (elsewhere == 1 ? 1 : 0) + (modify ? 0 : 1);
        QCOMPARE(afterSave.size(), 2 * rows + 3);
        f.Open();
        QCOMPARE(shown(), afterSave);
        QVERIFY(afterSave.join('\n').contains(QStringLiteral("|改|")));
    }

    // Whatever the grid keeps between commands (the whole table while the file is unchanged, the
    // status-bar sums carried forward by the written row, the order with the written row moved to
    // its place), a write shows the rows, their order and the sums a full reading shows: adding,
    // modifying and deleting in the month and the all-rows views, with or without a heading's
    // sort before.
    void aWriteShowsWhatAFullReadingShows_data()
    {
        QTest::addColumn<bool>("month");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("headingSort");
        for (bool month : {false, true})
            for (const char *action : {"add", "modify", "delete"})
                for (bool heading : {false, true})
                    QTest::addRow("%s %s%s", month ? "month" : "all rows", action, heading ? ", sorted by 金额" : "")
                        << month << QString::fromLatin1(action) << heading;
    }
    void aWriteShowsWhatAFullReadingShows()
    {
        QFETCH(bool, month);
        QFETCH(QString, action);
        QFETCH(bool, headingSort);
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 5));
        f.AddRow("2010-03-04", "支出", 20, "b");
        f.AddRow("2010-02-27", "收入", 1000.0001, "二月", "工资");
        f.AddRow("2010-03-02", "收入", 500.25, "a", "工资");
        f.AddRow("2010-03-04", "支出", 20, "c");
        f.AddRow("2010-03-01", "支出", 7.2549, "d");
        f.AddRow("2010-03-04", "支出", 3.1, "e");
        f.AddRow("2010-02-28", "支出", 0.0051, "二月底");
        f.Open();
        TDBGrid *grid = f.page->grdShouZhi;
        const int money = grid->fieldColumn("money");
        // Shown twice first: what is kept from the first showing serves the second.
        f.main->RunAction(month ? "actShouZhiQueryThisMonth" : "actShouZhiQueryAll");
        f.main->RunAction("actShouZhiQueryAll");
        f.main->RunAction(month ? "actShouZhiQueryThisMonth" : "actShouZhiQueryAll");
        QCOMPARE(grid->model()->rowCount(), month ? 5 : 7);
        if (headingSort)
            grid->sortByColumn(money, Qt::DescendingOrder);
        grid->setCurrentShownRow(2);
        if (action == QLatin1String("delete")) {
            Msg::queueAnswer(Msg::Yes);
            f.main->RunAction("actDeleteRecord");
        } else {
            TLedgerFixture::WhileModal(
                [&] { f.main->RunAction(action == QLatin1String("modify") ? "actEditRecord" : "actInsertRecord"); },
                [&] {
                    // A date inside the others: the row goes among them, tied with one on the date.
                    frmShouZhiInput->datDate->setDate(QDate(2010, 3, 2));
                    frmShouZhiInput->txtMoney->setText(QStringLiteral("20"));
                    frmShouZhiInput->txtNote->setText(QStringLiteral("改"));
                    frmShouZhiInput->btnSaveQuit->click();
                });
            QCOMPARE(MoneyShouZhi->ReusedShownRows, !month);
        }
        auto shown = [&] {
            QStringList texts = grid->shownRows();
            grid->sortByColumn(money, Qt::AscendingOrder);
            texts << grid->shownRows();
            MoneyShouZhi->DefaultSort();
            return texts << f.Caption("panShouru") << f.Caption("panZhichu") << f.Caption("panYuE")
                         << f.Caption("lblDateRange");
        };
        const QStringList afterWrite = shown();
        QCOMPARE(afterWrite.size(), 2 * grid->model()->rowCount() + 4);
        QCOMPARE(afterWrite.join('\n').contains(QStringLiteral("|改|")), action != QLatin1String("delete"));
        // A full reading: another program's commit changes nothing the grid shows but is a change
        // of the file, so nothing kept from before is taken.
        {
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open((CurrentUser->UserDir + "zi.vudeva").toUtf8().constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "create table probe (x); drop table probe", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(other);
        }
        f.Open();
        if (month)
            f.main->RunAction("actShouZhiQueryThisMonth");
        QCOMPARE(shown(), afterWrite);
    }

    // The whole table kept from an earlier showing is shown again only while the file holds what
    // it held then: a write by this engine, by another connection of the program or by another
    // program in between is read.
    void theKeptWholeTableFollowsEveryWrite_data()
    {
        QTest::addColumn<int>("writer"); // 0 none, 1 the ledger's connection, 2 another connection
        QTest::newRow("nothing written") << 0;
        QTest::newRow("the ledger's connection") << 1;
        QTest::newRow("another connection") << 2;
    }
    void theKeptWholeTableFollowsEveryWrite()
    {
        QFETCH(int, writer);
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 5));
        f.AddRow("2010-03-04", "支出", 20, "b");
        f.AddRow("2010-01-02", "收入", 500, "a", "工资");
        f.Open();
        TDBGrid *grid = f.page->grdShouZhi;
        const QStringList before = grid->shownRows();
        const QString income = f.Caption("panShouru");
        f.main->RunAction("actShouZhiQueryThisMonth");
        QCOMPARE(grid->model()->rowCount(), 1);
        if (writer == 1) {
            f.AddRow("2010-01-03", "收入", 1.5, "新");
        } else if (writer == 2) {
            TSqlConnection other;
            other.open(CurrentUser->UserDir + "zi.vudeva");
            other.execute("update shouzhi set money = 501.5, note = '新' where note = 'a'");
        }
        f.main->RunAction("actShouZhiQueryAll");
        if (writer == 0) {
            QCOMPARE(grid->shownRows(), before);
            QCOMPARE(f.Caption("panShouru"), income);
            return;
        }
        QVERIFY(grid->shownRows().join('\n').contains(QStringLiteral("|新|")));
        QCOMPARE(f.Caption("panShouru"), QStringLiteral("收入: 501.50"));
    }

    void deletingAPlanCopyAsksTwice()
    {
        TLedgerFixture f(false);
        f.Open();
        f.AddRow("2010-03-01", "支出", 10, "早饭");
        f.AddRow("2010-03-02", "支出", 20, "方案里的", "餐饮", "方案A");
        f.Open();
        f.page->grdShouZhi->setCurrentShownRow(1);
        const QString planText = QStringLiteral(
            "您选中的记录是通过\"收支方案\"功能增加后自动\r\n同步到收支中。删除的话有可能造成数据不同步，\r\n"
            "建议您在收支方案功能中进行删除。\r\n\r\n如果您确认要收支中删除的话，请选择\"是\"按钮。");

        Msg::queueAnswer(Msg::No);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(Msg::shownTexts(), QStringList{planText});
        QCOMPARE(Msg::shownMessages().first().defaultButton, Msg::No);
        QCOMPARE(f.Count(), 2);

        Msg::clearShown();
        Msg::queueAnswer(Msg::Yes);
        Msg::queueAnswer(Msg::No);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(Msg::shownTexts(), (QStringList{planText, "请确认是否要删除该记录？"}));
        QCOMPARE(f.Count(), 2);

        Msg::clearShown();
        Msg::queueAnswer(Msg::Yes);
        Msg::queueAnswer(Msg::Yes);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(Msg::shownTexts(), (QStringList{planText, "请确认是否要删除该记录？", "记录已经删除"}));
        QCOMPARE(f.Stored(QStringLiteral("note")), QStringList{"早饭"});
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-01"});
        QCOMPARE(f.Caption("panZhichu"), QStringLiteral("支出: 10.00"));

        // An ordinary row asks once; the last row gone leaves only adding.
        Msg::clearShown();
        Msg::queueAnswer(Msg::Yes);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(Msg::shownTexts(), (QStringList{"请确认是否要删除该记录？", "记录已经删除"}));
        QCOMPARE(f.Count(), 0);
        QVERIFY(!f.main->Action("actEditRecord")->isEnabled());
        QVERIFY(!f.main->Action("actDeleteRecord")->isEnabled());
        QVERIFY(f.main->Action("actInsertRecord")->isEnabled());
    }

    void deleteTakesTheIdOfTheRowUnderTheCursor()
    {
        TLedgerFixture f(false);
        f.Open();
        f.AddRow("2010-03-05", "支出", 1, "五号");
        f.AddRow("2010-03-01", "支出", 2, "一号");
        f.AddRow("2010-03-03", "支出", 3, "三号");
        f.Open();
        f.page->grdShouZhi->sortByColumn(f.page->grdShouZhi->fieldColumn("money"), Qt::DescendingOrder);
        f.page->grdShouZhi->setCurrentShownRow(0); // 三号, by the amount
        Msg::queueAnswer(Msg::Yes);
        f.main->RunAction("actDeleteRecord");
        QCOMPARE(f.Stored(QStringLiteral("note")), (QStringList{"五号", "一号"}));
    }

    // Ctrl+T reloads the month: its first shown row is highlighted, and Ctrl+D deletes that row,
    // the one the user sees highlighted.
    void aReloadHighlightsTheRowTheCommandsActOn()
    {
        TLedgerFixture f(false);
        f.Today(QDate(2010, 3, 20));
        f.Open();
        f.AddRow("2010-02-27", "支出", 1, "二月");
        f.AddRow("2010-03-05", "支出", 2, "五号");
        f.AddRow("2010-03-01", "支出", 3, "一号");
        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        grid->setCurrentShownRow(2);
        QTest::keyClick(f.main.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(f.ShownDates(), (QStringList{"2010-03-01", "2010-03-05"}));
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(grid->selectionModel()->isRowSelected(0, QModelIndex()));
        Msg::queueAnswer(Msg::Yes);
        QTest::keyClick(f.main.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(Msg::shownTexts(), (QStringList{"请确认是否要删除该记录？", "记录已经删除"}));
        QCOMPARE(f.Stored(QStringLiteral("note")), (QStringList{"二月", "五号"}));
        // The reload after the delete highlights the next first row.
        QVERIFY(grid->selectionModel()->isRowSelected(0, QModelIndex()));
        QCOMPARE(f.ShownColumn(grid, QStringLiteral("note")), QStringList{"五号"});
    }

    void doubleClickModifiesARealRow()
    {
        TLedgerFixture f(false);
        f.Open();
        f.AddRow("2010-03-01", "支出", 10, "早饭");
        f.Open();
        f.ShowMain();
        TDBGrid *grid = f.page->grdShouZhi;
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        // A double click is a click and a second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QString title;
        TLedgerFixture::WhileModal([&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); },
                                   [&] {
                                       title = frmShouZhiInput->windowTitle();
                                       frmShouZhiInput->reject();
                                   });
        QCOMPARE(MoneyShouZhi->EditMode, int(emModify));
        QCOMPARE(title, QStringLiteral("墨蕨账簿-收支-修改记录"));

        // Below the last row there is no row: nothing opens, even though the table has rows.
        MoneyShouZhi->EditMode = 0;
        QTimer::singleShot(0, [] {
            if (frmShouZhiInput->isVisible())
                frmShouZhiInput->reject();
        });
        const QPoint empty(cell.center().x(), grid->viewport()->height() - 3);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, empty);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(MoneyShouZhi->EditMode, 0);
    }

    // The main window closed while a box of a delete or a save is up (the desktop's session ends,
    // or the program is told to end): the command under the box goes on to its end with the window
    // and the ledger it works on, what it wrote stays written, and only then does the session end
    // and the program end.
    void closingWhileABoxIsUp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("stored");
        const QString ask = QStringLiteral("请确认是否要删除该记录？");
        QTest::newRow("delete, at its question, the box closed with the window")
            << "delete" << ask << int(Msg::No) << QStringList{"早饭", "午饭"};
        QTest::newRow("delete, at its question, answered yes")
            << "delete" << ask << int(Msg::Yes) << QStringList{"早饭"};
        QTest::newRow("delete, as it tells the row is gone")
            << "delete" << QStringLiteral("记录已经删除") << int(Msg::Ok) << QStringList{"早饭"};
        QTest::newRow("save of a zero amount, at its question, answered yes")
            << "save" << QStringLiteral("请确认是否要输入一条金额为零的记录？") << int(Msg::Yes)
            << QStringList{"早饭", "午饭", "零"};
    }
    void closingWhileABoxIsUp()
    {
        QFETCH(QString, command);
        QFETCH(QString, box);
        QFETCH(int, answer);
        QFETCH(QStringList, stored);
        auto noAnswerer = qScopeGuard([] { Msg::setTestAnswerer({}); });
        TLedgerFixture f;
        f.Today(QDate(2010, 3, 5));
        f.AddRow("2010-03-01", "支出", 10, "早饭");
        f.AddRow("2010-03-02", "支出", 20, "午饭");
        f.Open();
        f.ShowMain();
        f.page->grdShouZhi->setCurrentShownRow(1);
        const QString file = CurrentUser->UserDir + QStringLiteral("zi.vudeva");
        bool inCommand = false, endedInCommand = false;
        int ended = 0;
        connect(f.main.get(), &TfrmMain::ProgramEnd, this, [&] {
            ++ended;
            endedInCommand = endedInCommand || inCommand;
        });
        bool closed = false;
        Msg::setTestAnswerer([&](const Msg::Shown &shown) {
            if (shown.text != box || closed)
                return Msg::None;
            closed = true;
            f.main->close();
            return Msg::Button(answer);
        });
        Msg::queueAnswer(Msg::Yes);
        inCommand = true;
        if (command == QLatin1String("delete")) {
            f.main->RunAction("actDeleteRecord");
        } else {
            TLedgerFixture::WhileModal([&] { f.main->RunAction("actInsertRecord"); },
                                       [&] {
                                           frmShouZhiInput->txtMoney->setText(QStringLiteral("0"));
                                           frmShouZhiInput->txtNote->setText(QStringLiteral("零"));
                                           frmShouZhiInput->btnSaveQuit->click();
                                       });
        }
        inCommand = false;
        QVERIFY(closed);
        QVERIFY(!f.main->isVisible());
        // The program ends once the command has come to its end, and once only.
        QTRY_COMPARE(ended, 1);
        QVERIFY(!endedInCommand);
        QCoreApplication::processEvents();
        QCOMPARE(ended, 1);
        TSqlConnection ledger;
        ledger.open(file);
        QStringList notes;
        const auto rows = ledger.select(QStringLiteral("select note from shouzhi order by id"));
        for (int r = 0; r < rows->rowCount(); ++r)
            notes << rows->text(r, 0);
        QCOMPARE(notes, stored);
    }

    void reopeningKeepsTheView()
    {
        TLedgerFixture f(false);
        f.Today(QDate(2010, 3, 20));
        f.Open();
        f.AddRow("2010-02-27", "支出", 10, "超市");
        f.AddRow("2010-03-02", "支出", 20, "超市");
        f.AddRow("2010-03-03", "支出", 30, "饭店");
        f.main->RunAction("actShouZhiQueryThisMonth");
        f.page->actSearch->trigger();
        f.page->txtSZSearchNoteKeyword->setText(QStringLiteral("超市"));
        f.page->btnSZSearchNote->click();
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-02"});
        f.Open();
        QCOMPARE(f.ShownDates(), QStringList{"2010-03-02"});
        QVERIFY(!f.page->panShouZhiSearch->isHidden());
        QCOMPARE(f.Caption("lblDateRange"), QStringLiteral("从2010-03-01到2010-03-31"));
    }

    void theRangePanelHidesOnAlert()
    {
        TLedgerFixture f;
        f.ShowMain();
        f.page->actShouZhiDateRange->trigger();
        QVERIFY(f.page->panShouZhiDateRange->isVisible());
        const QPoint at = f.page->btnSZDateRange->mapTo(f.page, QPoint(0, f.page->btnSZDateRange->height() + 1));
        QCOMPARE(f.page->panShouZhiDateRange->pos(), at);
        f.page->actShouZhiSort->trigger();
        QVERIFY(!f.page->panShouZhiDateRange->isVisible());
        f.page->actShouZhiDateRange->trigger();
        f.page->actShouZhiDateRange->trigger();
        QVERIFY(!f.page->panShouZhiDateRange->isVisible());
        f.page->actShouZhiDateRange->trigger();
        TLedgerFixture::WhileModal([&] { f.main->RunAction("actInsertRecord"); }, [] { frmShouZhiInput->reject(); });
        QVERIFY(!f.page->panShouZhiDateRange->isVisible());
    }

    void toolbarCarriesTheLayoutNames()
    {
        TLedgerFixture f;
        QStringList names;
        for (QAction *a : f.page->toolbarShouZhi->actions())
            names << a->objectName();
        QCOMPARE(names,
                 (QStringList{"btnInsertRecord", "btnEditRecord", "btnDeleteRecord", "btnSZQueryMonth",
                              "btnSZDateRange", "btnSearch", "btnShouZhiSort", "btnPrintPreview", "btnPrint",
                              "RzSpacer3", "btnExportCSV", "btnCustomToolbar"}));
        QStringList menu;
        for (QAction *a : f.page->mnuShouZhiQueryMonth->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(
            menu,
            (QStringList{
                "每日收支", "-",        "本月收支记录", "上月收支记录", "今年收支记录", "去年收支记录", "-",
                "全部显示", "-",        "一月(&1)",     "二月(&2)",     "三月(&3)",     "四月(&4)",     "五月(&5)",
                "六月(&6)", "七月(&7)", "八月(&8)",     "九月(&9)",     "十月(&0)",     "十一月(&-)",   "十二月(&=)"}));
    }
};

MOJUE_TEST_MAIN(TestLedgerPage)
#include "tst_ledgerpage.moc"
