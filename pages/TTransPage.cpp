/*
 * Shows two views in one grid: the list of transfers and the balances of the transfer accounts.
 * The page command opens the list, and actTransBal switches between the views by
 * AppMain->CurrentModule, which the opening-balance command also checks to see whether balances
 * must be reread. The list is read through MoneyTrans; the balances are computed, written to a
 * table of their own and read back through MoneyTransBal. Attach must run after the constructor,
 * which makes the toolbar and the two actions that some of its buttons use.
 */
#include "pages/TTransPage.h"

#include "entry/uTransInput.h"
#include "entry/uTransInputFirstMoney.h"
#include "pages/TPageHost.h"
#include "pages/TRowColors.h"
#include "pages/TStatusTotals.h"
#include "platform/HintText.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "store/TTransaction.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTransTable = QStringLiteral("trans");
const QString kBalTable = QStringLiteral("transbal");
// The captions of actTransBal name the view a click leads to: the first stands while the list is
// on show, the second while the balances are.
const QString kListCaption = QStringLiteral("转账账户余额");
const QString kBalCaption = QStringLiteral("返回转账记录");

} // namespace

TTransPage::TTransPage(TPageHost *main) : TRecordPage(main, QStringLiteral("tabTrans"), mdTrans)
{
    RzToolbar4 = new QToolBar(this);
    RzToolbar4->setObjectName(QStringLiteral("RzToolbar4"));
    RzToolbar4->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RzToolbar4->setMovable(false);
    RzToolbar4->toggleViewAction()->setVisible(false);

    actTransBal = new QAction(kListCaption, this);
    actTransBal->setObjectName(QStringLiteral("actTransBal"));
    actTransBal->setIcon(StandardIcon(QStyle::SP_FileDialogListView));
    connect(actTransBal, &QAction::triggered, this, [this] { RunCommand([this] { actTransBalExecute(); }); });
    actTransFirstMoney = new QAction(QStringLiteral("输入期初金额"), this);
    actTransFirstMoney->setObjectName(QStringLiteral("actTransFirstMoney"));
    actTransFirstMoney->setIcon(StandardIcon(QStyle::SP_FileDialogInfoView));
    connect(actTransFirstMoney, &QAction::triggered, this,
            [this] { RunCommand([this] { actTransFirstMoneyExecute(); }); });

    grdTrans = new TDBGrid(this);
    grdTrans->setObjectName(QStringLiteral("grdTrans"));
    grdTrans->setCellColorCallback(TRowColors::AlternatingCallback());
    // A double click on a real row asks for the modify command (nothing on the balance view).
    connect(grdTrans, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            RunCommand([this] { Main()->grdShouZhiDblClickCell(); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzToolbar4);
    layout->addWidget(grdTrans, 1);
}

QList<int> TTransPage::ModuleIds() const
{
    return {mdTrans, mdTransBal};
}

// Ties a button to an action in one of two ways. With followAction true the action becomes the
// button's default action, and a non-empty hint is written onto the action itself. With false the
// action is shared with other pages, so its own hints are left alone: the button carries this
// page's hints and copies caption, icon and enabling.
QToolButton *TTransPage::AddButton(const QString &name, QAction *action, int width, const QString &hint,
                                   const QString &longHint, bool followAction)
{
    auto *b = new QToolButton(RzToolbar4);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumWidth(width);
    b->setAutoRaise(true);
    if (followAction) {
        // Caption, icon, hint and enabling follow the action; the button keeps nothing of its own.
        b->setDefaultAction(action);
    } else {
        // The frame's shared record commands: the button runs the action and follows its
        // caption and enabling, with this page's own hints.
        auto sync = [b, action] {
            b->setText(action->text());
            b->setIcon(action->icon());
            b->setEnabled(action->isEnabled());
        };
        // The changed signal reports only later changes, so the first state is copied at once. The
        // button is the context of the connection below, so the copying ends when the button is
        // destroyed.
        sync();
        connect(action, &QAction::changed, b, sync);
        connect(b, &QToolButton::clicked, action, [action] {
            if (action->isEnabled())
                action->trigger();
        });
        b->setToolTip(hint);
        b->setWhatsThis(HintText::WhatsThis(longHint));
        b->setStatusTip(hint);
    }
    // The print buttons pass an empty hint and so keep the tips their actions already have.
    if (followAction && !hint.isEmpty()) {
        action->setToolTip(hint);
        action->setWhatsThis(HintText::WhatsThis(longHint));
        action->setStatusTip(hint);
    }
    RzToolbar4->addWidget(b)->setObjectName(name);
    return b;
}

void TTransPage::Attach()
{
    TPageHost *main = Main();
    // The calls add the buttons in the order they stand in the bar. The record and print actions
    // are the host's, looked up by name; the other two are this page's own.
    btnTransAdd =
        AddButton(QStringLiteral("btnTransAdd"), main->Action(QStringLiteral("actInsertRecord")), 60,
                  QStringLiteral("增加一条转账记录"),
                  QStringLiteral("点击\"[MAROON]增加[DEF]\"按钮会显示\r\n转账输入窗口，用来输\r\n入转账记录。\r\n\r\n"
                                 "快捷键：CTRL+A"),
                  false);
    btnTransEdit = AddButton(
        QStringLiteral("btnTransEdit"), main->Action(QStringLiteral("actEditRecord")), 60,
        QStringLiteral("修改选中的转账记录"),
        QStringLiteral("点击\"[MAROON]修改[DEF]\"按钮显示转账\r\n修改窗口，用来修改选中\r\n的转账记录。\r\n\r\n"
                       "快捷键：CTRL+S"),
        false);
    btnTransDelete = AddButton(
        QStringLiteral("btnTransDelete"), main->Action(QStringLiteral("actDeleteRecord")), 60,
        QStringLiteral("删除选中的转账记录"),
        QStringLiteral("点击\"[MAROON]删除[BLACK]\"按钮会删除\r\n当前电子表格中选中的\r\n记录，在正式删除前会\r\n"
                       "需要您的再次确认。\r\n\r\n删除的记录不能恢复。\r\n请慎重操作。\r\n\r\n快捷键：CTRL+D"),
        false);
    btnTransBal = AddButton(
        QStringLiteral("btnTransBal"), actTransBal, 100, QStringLiteral("显示各个转账账户的余额情况"),
        QStringLiteral("点击\"[MAROON]转账账户余额[BLACK]\"按钮会显示\r\n所有账户的转入、转出和余额情况。\r\n\r\n"
                       "账户的期初金额可以通过点击\"[MAROON]输\r\n入期初金额[BLACK]\"来输入"),
        true);
    btnTransFirstMoney = AddButton(
        QStringLiteral("btnTransFirstMoney"), actTransFirstMoney, 100, QStringLiteral("输入转账账户的期初金额"),
        QStringLiteral("点击\"[MAROON]输入期初金额[BLACK]\"按钮输入\r\n各个转账账户的期初金额，用\r\n"
                       "来计算转账账户的余额。"),
        true);
    RzToolButton3 = AddButton(QStringLiteral("RzToolButton3"), main->Action(QStringLiteral("actFuncPrintPreview")), 60,
                              QString(), QString(), true);
    RzToolButton4 = AddButton(QStringLiteral("RzToolButton4"), main->Action(QStringLiteral("actFuncPrint")), 60,
                              QString(), QString(), true);

    AttachPageCommand(QStringLiteral("actFuncTrans"), [this] { actFuncTransExecute(); });
}

// ---------------------------------------------------------------------------------------------
// Transfer list

void TTransPage::actFuncTransExecute()
{
    TPageHost *main = Main();
    // A full opening, whichever view was on show: module, title, engine of the grid, record
    // actions and button caption are all set here, because the balance view changes each of them.
    AppMain->CurrentModule = mdTrans;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-转账"));
    TMoney *m = MoneyTrans;
    OpenEngine(m, kTransTable, frmTransInput, grdTrans);
    // Rebuilds the list statement without the columns no one types in; every transfer is listed.
    m->HideColumns(QStringLiteral("applyto,source,sz_id,saving_id,mark1,mark2,mark3"));
    // Runs after HideColumns, so that the query opens with the rebuilt statement.
    m->OpenQuery();
    main->ShowPage(this);
    main->SetRecordActionsEnabled(true);
    actTransBal->setText(kListCaption);
    m->SetupGridColumns();
    m->DefaultSort();
    FinishView();
}

// A lighter reload than the opening: the statement is built and opened again without OpenEngine,
// HideColumns, the title or the buttons. FinishView is left to Reread, which first puts the cursor
// back.
void TTransPage::ReloadList()
{
    MoneyTrans->BuildSelect();
    MoneyTrans->OpenQuery();
    MoneyTrans->SetupGridColumns();
    MoneyTrans->DefaultSort();
}

void TTransPage::RefreshStatusBar(int module)
{
    // The balance view leaves the status bar as it stands.
    if (module != mdTrans)
        return;
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->Refresh(module);
}

TMoney *TTransPage::RecordEngine() const
{
    // Stays the transfer engine on the balance view too, where the record actions are switched
    // off.
    return MoneyTrans;
}

QDialog *TTransPage::RecordWindow() const
{
    return frmTransInput;
}

// ---------------------------------------------------------------------------------------------
// Account balances

void TTransPage::actTransBalExecute()
{
    TPageHost *main = Main();
    // On the balance view the same command leads back to the list, through the full opening, so
    // the transfers are read again rather than an earlier state restored.
    if (AppMain->CurrentModule == mdTransBal) {
        main->SetRecordActionsEnabled(true);
        actFuncTransExecute();
        actTransBal->setText(kListCaption);
        AppMain->CurrentModule = mdTrans;
        return;
    }
    AppMain->CurrentModule = mdTransBal;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-转账账户余额"));
    actTransBal->setText(kBalCaption);
    // Balance rows are computed, not typed in, so the record actions are off while they show.
    main->SetRecordActionsEnabled(false);
    ShowBalances();
}

void TTransPage::ShowBalances()
{
    TMoney *m = MoneyTransBal;
    // Made afresh at every entry: dropped (the opening made it when missing) and created again.
    OpenEngine(m, kBalTable, nullptr, grdTrans);
    // The balance table is rebuilt whole or not at all.
    TTransaction rebuild(m->Conn);
    // Dropping the table removes the rows of the last visit, so an account since taken off the
    // list leaves nothing behind.
    if (m->TableExists(kBalTable))
        m->DropTable();
    m->CreateTable();
    FillTransBalances();
    // Committed once all rows are in and before the select is opened. An exception during the fill
    // skips this line, and the rebuild is not committed.
    rebuild.commit();
    m->BuildSelect();
    m->OpenQuery();
    m->SetupGridColumns();
}

void TTransPage::FillTransBalances()
{
    const QStringList accounts = TransBal::Accounts(CurrentUser->ListIni);
    // The results are read below by the index of the account, so entry i must belong to
    // accounts[i].
    TransBalances = TransBal::Compute(MoneyTransBal, accounts, CurrentUser->MyIni);
    for (int i = 0; i < accounts.size(); ++i) {
        const rTransBal &b = TransBalances[i];
        // The values go in by position, with no column names: account, opening, out, in, balance.
        // Total out stands before total in, and the order must agree with the columns of the
        // balance table.
        MoneyTransBal->InsertFromList({accounts[i], TransBal::AmountText(b.Opening), TransBal::AmountText(b.TotalOut),
                                       TransBal::AmountText(b.TotalIn), TransBal::AmountText(b.Balance)});
    }
}

void TTransPage::actTransFirstMoneyExecute()
{
    {
        // Made for this command and freed when its modal run ends, however it ends.
        TfrmTransInputFirstMoney window(Main()->Window());
        // How the window was closed is not looked at, so balances on show are reread after a
        // cancel as well. The block ends first, so the window is already destroyed by then.
        Modal::Exec(window);
    }
    // The balances on show are worked out again from the opening balances just saved.
    if (AppMain->CurrentModule == mdTransBal)
        Reread(mdTransBal);
}

void TTransPage::Reread(int module)
{
    if (module == mdTransBal) {
        // The same account stays under the cursor.
        const int row = grdTrans->currentIndex().isValid() ? grdTrans->currentIndex().row() : -1;
        // The rebuild replaces the rows, so the cursor was noted as a row number beforehand. It is
        // set again only if that row still exists: with row 4 noted and four accounts left, rows 0
        // to 3, none is set here.
        ShowBalances();
        if (row >= 0 && row < grdTrans->model()->rowCount())
            grdTrans->setCurrentShownRow(row);
    } else if (module == mdTrans) {
        // Transfers are found again by id, not by row number, since the new sort can move them.
        // Without a current id the cursor stays where the reload leaves it.
        const std::optional<qint64> id = CurrentRowId(MoneyTrans, grdTrans);
        ReloadList();
        if (id)
            ShowRowOfId(*id);
        FinishView();
    }
}
