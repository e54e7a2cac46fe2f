/*
 * Lists unit prices through MoneyPrice and narrows them by a keyword. The page holds no filter of
 * its own: the search writes its condition into MoneyPrice, and ReloadGrid builds the select from
 * what stands there. Opening, searching and the inherited record commands share that reload, so
 * the condition outlasts an added or deleted record. actFuncPriceExecute must have opened the
 * engine before rows can be loaded.
 */
#include "pages/TPricePage.h"

#include "entry/uPriceInput.h"
#include "pages/TPageHost.h"
#include "pages/TRowColors.h"
#include "pages/TStatusTotals.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TPricePage::TPricePage(TPageHost *main) : TRecordPage(main, QStringLiteral("tabPrice"), mdPrice)
{
    toolbarPrice = new QToolBar(this);
    toolbarPrice->setObjectName(QStringLiteral("toolbarPrice"));
    toolbarPrice->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbarPrice->setMovable(false);
    toolbarPrice->toggleViewAction()->setVisible(false);

    actPriceSearchGoodsName = new QAction(QStringLiteral("搜索"), this);
    actPriceSearchGoodsName->setObjectName(QStringLiteral("actPriceSearchGoodsName"));
    actPriceSearchGoodsName->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
    connect(actPriceSearchGoodsName, &QAction::triggered, this,
            [this] { RunCommand([this] { actPriceSearchGoodsNameExecute(); }); });

    // Must come before the layout below, which takes in the panPriceSearch made there.
    BuildSearchBar();

    grdPrice = new TDBGrid(this);
    grdPrice->setObjectName(QStringLiteral("grdPrice"));
    grdPrice->setCellColorCallback(TRowColors::AlternatingCallback());
    // The double click goes through the frame to the current module's page, so it relies on the
    // CurrentModule set by actFuncPriceExecute.
    connect(grdPrice, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            RunCommand([this] { Main()->grdShouZhiDblClickCell(); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbarPrice);
    layout->addWidget(panPriceSearch);
    layout->addWidget(grdPrice, 1);
}

QList<int> TPricePage::ModuleIds() const
{
    return {mdPrice};
}

void TPricePage::BuildSearchBar()
{
    panPriceSearch = new QFrame(this);
    panPriceSearch->setObjectName(QStringLiteral("panPriceSearch"));
    panPriceSearch->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panPriceSearch);
    row->setContentsMargins(6, 2, 6, 2);

    auto *group = new QGroupBox(QStringLiteral("物品名称搜索"), panPriceSearch);
    auto *groupRow = new QHBoxLayout(group);
    txtPriceGoodsName = new QLineEdit(group);
    txtPriceGoodsName->setObjectName(QStringLiteral("txtPriceGoodsName"));
    // Limits what is typed; the two "%" added by the search come on top, so the bound pattern can
    // reach 32 characters.
    txtPriceGoodsName->setMaxLength(30);
    txtPriceGoodsName->setToolTip(QStringLiteral("需要搜索的说明内容关键字"));
    btnPriceGoodsSearch = new QPushButton(QStringLiteral("搜索"), group);
    btnPriceGoodsSearch->setObjectName(QStringLiteral("btnPriceGoodsSearch"));
    btnPriceGoodsSearch->setToolTip(QStringLiteral("开始搜索符合说明内容条件的收支记录"));
    groupRow->addWidget(new QLabel(QStringLiteral("关键字："), group));
    groupRow->addWidget(txtPriceGoodsName, 1);
    groupRow->addWidget(btnPriceGoodsSearch);

    btnPriceSearchClose = new QPushButton(QStringLiteral("关闭"), panPriceSearch);
    btnPriceSearchClose->setObjectName(QStringLiteral("btnPriceSearchClose"));
    btnPriceSearchClose->setToolTip(QStringLiteral("关闭搜索工具栏"));
    row->addWidget(group);
    row->addStretch(1); // "关闭" keeps to the right edge
    row->addWidget(btnPriceSearchClose);
    // Hidden explicitly, so that showing the page does not bring the bar up with it and the first
    // run of the search command finds isHidden() true and opens it.
    panPriceSearch->hide();

    // The button and the Enter key in the box run the same search.
    connect(btnPriceGoodsSearch, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnPriceGoodsSearchClick(); }); });
    connect(txtPriceGoodsName, &QLineEdit::returnPressed, this,
            [this] { RunCommand([this] { btnPriceGoodsSearchClick(); }); });
    connect(btnPriceSearchClose, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnPriceSearchCloseClick(); }); });
}

void TPricePage::Attach()
{
    TPageHost *main = Main();
    auto button = [this](const QString &name, QAction *action) { AddToolButton(toolbarPrice, name, action); };
    // These five are the frame's own action objects, so enabling or disabling them there holds for
    // this page as well. The search action below belongs to the page.
    button(QStringLiteral("RzToolButton20"), main->Action(QStringLiteral("actInsertRecord")));
    button(QStringLiteral("RzToolButton21"), main->Action(QStringLiteral("actEditRecord")));
    button(QStringLiteral("RzToolButton22"), main->Action(QStringLiteral("actDeleteRecord")));
    button(QStringLiteral("RzToolButton18"), main->Action(QStringLiteral("actFuncPrintPreview")));
    button(QStringLiteral("RzToolButton19"), main->Action(QStringLiteral("actFuncPrint")));
    button(QStringLiteral("btnPriceSearch"), actPriceSearchGoodsName);

    AttachPageCommand(QStringLiteral("actFuncPrice"), [this] { actFuncPriceExecute(); });
}

// ---------------------------------------------------------------------------------------------
// Page opening and the list

void TPricePage::actFuncPriceExecute()
{
    TPageHost *main = Main();
    // Set before ReloadGrid, whose status-bar refresh goes to the page of the current module.
    AppMain->CurrentModule = mdPrice;
    main->Window()->setWindowTitle(QStringLiteral("墨蕨账簿-物品单价"));
    // Ties the engine to its table, entry window and grid; ReloadGrid works on the engine and so
    // has to follow.
    OpenEngine(MoneyPrice, QStringLiteral("price"), frmPriceInput, grdPrice);
    main->ShowPage(this);
    // The filter state stands as the last search left it.
    ReloadGrid();
    // The order matters: the first call enables add, modify and delete together, the second then
    // sets modify and delete by the rows shown. Swapped, an empty list would leave modify and
    // delete enabled.
    main->SetRecordActionsEnabled(true);
    main->UpdateRecordActions();
}

void TPricePage::ReloadGrid()
{
    // Filter changes take effect here, when the select is built; setting the fields on MoneyPrice
    // alone leaves the rows on show as they are.
    MoneyPrice->BuildSelect();
    MoneyPrice->OpenQuery();
    MoneyPrice->SetupGridColumns();
    MoneyPrice->DefaultSort();
    Main()->RefreshStatusBar();
}

void TPricePage::RefreshStatusBar(int module)
{
    // Without a totals panel there is nothing to refresh, and the call does nothing.
    if (TStatusTotals *totals = Main()->StatusTotals())
        totals->Refresh(module);
}

TMoney *TPricePage::RecordEngine() const
{
    return MoneyPrice;
}

QDialog *TPricePage::RecordWindow() const
{
    // While this is null, the inherited InsertRecord returns at once, for adding as for modifying;
    // deleting does not need the window.
    return frmPriceInput;
}

// ---------------------------------------------------------------------------------------------
// Search

void TPricePage::actPriceSearchGoodsNameExecute()
{
    // isHidden() tells the bar's own state, while isVisible() would also be false whenever the
    // page itself is off screen. Hiding the bar this way leaves the search in force;
    // btnPriceSearchCloseClick ends it.
    panPriceSearch->setVisible(panPriceSearch->isHidden());
    if (!panPriceSearch->isHidden())
        txtPriceGoodsName->setFocus();
}

void TPricePage::btnPriceGoodsSearchClick()
{
    // An empty box changes nothing, so a search already in force stays. The text is not trimmed: a
    // single space counts as a keyword and finds names containing one.
    const QString keyword = txtPriceGoodsName->text();
    if (keyword.isEmpty())
        return;
    TMoney *m = MoneyPrice;
    // The pattern is bound as one value; "%" and "_" typed by the user act as wildcards.
    m->ExtraWhereActive = true;
    // The one "?" takes the one value in the list below, so the two must change together. The
    // keyword "tea" is bound as "%tea%" and matches it anywhere in the name.
    m->ExtraWhereText = QStringLiteral("goodsname like ?");
    m->ExtraWhereValues = QVariantList{QVariant(QStringLiteral("%") + keyword + QStringLiteral("%"))};
    // Switched on together with ExtraWhereActive; closing the bar switches both off.
    m->WhereActive = true;
    m->QueryCode = qcAll;
    ReloadGrid();
}

void TPricePage::btnPriceSearchCloseClick()
{
    panPriceSearch->hide();
    // Both flags must be off before the page is reopened, since the select is rebuilt there. The
    // keyword stays in the box for the next search.
    MoneyPrice->WhereActive = false;
    MoneyPrice->ExtraWhereActive = false;
    // The full opening rather than ReloadGrid alone, so that modify and delete are also set anew
    // for the unfiltered list.
    actFuncPriceExecute();
}
