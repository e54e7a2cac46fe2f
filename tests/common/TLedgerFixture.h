#pragma once
// A fresh program folder with one registered user who is signed in, the main window with its
// ledger page (opened unless asked not to), the data module and the income/expense entry window,
// as the program makes them. Rows go straight into the user's database.
#include "EntryInput.h"
#include "TestMain.h"

#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "mainwin/uMain.h"
#include "pages/TShouZhiPage.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TDBGrid.h"
#include "platform/TRowSet.h"
#include "store/TUserFileSync.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QLabel>
#include <QTimer>
#include <functional>
#include <memory>

class TLedgerFixture {
public:
    explicit TLedgerFixture(bool openLedger = true)
    {
        Msg::clearShown();
        MakeWindows();
        TUser *u = CurrentUser;
        u->UserID = 1;
        u->NickName = QStringLiteral("测试用户");
        u->Email = QStringLiteral("ceshi@example.com");
        u->PwdMD5 = QStringLiteral("e10adc3949ba59abbe56e057f20f883e");
        SetUserPaths();
        u->CreateUserDir();
        u->SaveToMyIni();
        u->SaveToUsersIni(AppMain->UsersIni);
        AppMain->SetUserCount(1);
        TUserFileSync::Sync(AppMain->CopyFileIni, AppMain->ConfigDir, u->UserDir);
        u->Status = usLoggedIn;
        page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
        if (openLedger)
            Open();
    }
    // The main window goes with its session and its windows (their global names go back to
    // nullptr as they are freed).
    ~TLedgerFixture()
    {
        main.reset();
        Clock::setFixed(QDateTime());
    }

    // The program closed and started again, the same user signed in (the ledger page opened).
    void Restart()
    {
        main.reset();
        MakeWindows();
        SetUserPaths();
        CurrentUser->Status = usLoggedIn;
        page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
        Open();
    }

    // The main window on screen and active (keys and focus need it); the user is signed in already,
    // so the start-up sequence does nothing.
    void ShowMain()
    {
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QCoreApplication::processEvents();
    }

    void Open() { QVERIFY(main->RunAction(QStringLiteral("actFuncShouZhi"))); }

    static void Today(const QDate &date) { Clock::setFixed(QDateTime(date, QTime(10, 0))); }

    // Adds a ledger row; returns its id.
    int AddRow(const QString &date, const QString &kind, double money, const QString &note = QString(),
               const QString &subkind = QStringLiteral("餐饮"), const QString &source = QString())
    {
        ExecSql(MoneyShouZhi,
                QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, "
                               "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, "
                               "mark4) values (?, ?, ?, ?, '现金', '', ?, '', '', 0, 0, '本人', ?, '', '', '', '')"),
                {date, kind, subkind, money, note, source});
        return GetLastId(MoneyShouZhi, QStringLiteral("shouzhi"));
    }
    // The stored rows as "date|kind|subkind|money|note", in id order.
    QStringList Stored(const QString &columns = QStringLiteral("date, kind, subkind, money, note")) const
    {
        return RowTexts(MoneyShouZhi,
                        QStringLiteral("select ") + columns + QStringLiteral(" from shouzhi order by id"));
    }
    // The rows of a select on the engine's database, each row's texts joined by "|".
    static QStringList RowTexts(TMoney *engine, const QString &sql)
    {
        return TestEnv::rowLines(*engine->RunHelper(sql));
    }
    int Count() const { return Stored(QStringLiteral("id")).size(); }
    // The texts a grid shows in a column, in its order.
    static QStringList ShownColumn(const TDBGrid *grid, const QString &field)
    {
        QStringList out;
        const int column = grid->fieldColumn(field);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }
    // The dates the grid shows, in its order.
    QStringList ShownDates() const { return ShownColumn(page->grdShouZhi, QStringLiteral("date")); }
    QString Caption(const char *pane) const { return main->findChild<QLabel *>(QString::fromLatin1(pane))->text(); }

    // An entry window shown in edit mode 1000 or 1001 of its engine and active, as the record
    // commands show it.
    template <class Window>
    static Window *ShowEntryOf(TMoney *engine, Window *w, int mode)
    {
        engine->EditMode = mode;
        w->show();
        w->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(w)); }();
        return w;
    }
    static TfrmShouZhiInput *ShowEntry(int mode) { return ShowEntryOf(MoneyShouZhi, frmShouZhiInput, mode); }

    // Types text into the focused-to widget key by key (Chinese characters too).
    static void TypeText(QWidget *widget, const QString &text) { EntryInput::TypeText(widget, text); }

    // Runs `inside` once the modal window that `open` shows is up; `inside` must close it.
    static void WhileModal(const std::function<void()> &open, const std::function<void()> &inside)
    {
        bool ran = false;
        QTimer timer; // gone with this call, so a modal window that never opened leaves nothing behind
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ran = true;
            inside();
        });
        timer.start(0);
        open();
        QVERIFY(ran);
    }

    TestEnv::ProgramFolder folder;
    std::unique_ptr<TfrmMain> main;

private:
    void MakeWindows()
    {
        main = std::make_unique<TfrmMain>();
        frmDbMain = new TfrmDbMain(main.get());
        frmShouZhiInput = new TfrmShouZhiInput(main.get());
        frmPriceInput = new TfrmPriceInput(main.get());
        frmBudgetInput = new TfrmBudgetInput(main.get());
    }
    static void SetUserPaths()
    {
        TUser *u = CurrentUser;
        u->UserID = 1;
        u->NickName = QStringLiteral("测试用户");
        u->UserDir = AppMain->UsersDir + QStringLiteral("user1/");
        u->MyIni = u->UserDir + QStringLiteral("my.ini");
        u->ListIni = u->UserDir + QStringLiteral("list.ini");
        u->ChartIni = u->UserDir + QStringLiteral("chart.ini");
        u->PlanIni = u->UserDir + QStringLiteral("plan.ini");
    }

public:
    TShouZhiPage *page = nullptr;
};
