#include "admin/uSetup.h"

#include "mainwin/uMain.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TListWidgets.h"
#include "store/TTransaction.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uTransBal.h"
#include "store/uUser.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

TfrmSetup *frmSetup = nullptr;

const TfrmSetup::rPickList TfrmSetup::Lists[TfrmSetup::ListCount] = {
    {"收支-支出列表", "shouzhi", "zhichu", "shouzhi", "subkind"},
    {"收支-收入列表", "shouzhi", "shouru", "shouzhi", "subkind"},
    {"收支-信用卡列表", "shouzhi", "crcard", "shouzhi", "cartype"},
    {"收支-借记卡列表", "shouzhi", "decard", "shouzhi", "cartype"},
    {"收支-消费卡列表", "shouzhi", "prepaycard", "shouzhi", "cartype"},
    {"收支-分配到列表", "shouzhi", "applyto", "shouzhi", "applyto"},
    {"收支-外币种类列表", "shouzhi", "currencymark", "shouzhi", "currencymark"},
    {"转账-转账类别", "trans", "fromkind", "trans", "fromkind"},
};

namespace {

// The list box's in-place editor: tells the window which item it opens on.
class TEditListDelegate : public QStyledItemDelegate {
public:
    TEditListDelegate(QObject *parent, std::function<void(const QModelIndex &)> opening)
        : QStyledItemDelegate(parent), m_opening(std::move(opening))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        m_opening(index);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void(const QModelIndex &)> m_opening;
};

void MakeEditable(QListWidgetItem *item)
{
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Rounded to four decimal places, halves to even.
double RoundTo4(double value)
{
    return std::nearbyint(value * 10000.0) / 10000.0;
}

QWidget *Placeholder(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TfrmSetup::TfrmSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("墨蕨账簿-设置"));
    setFixedSize(613, 476);

    pageSetup = new QTabWidget(this);
    pageSetup->setObjectName(QStringLiteral("pageSetup"));
    tabList = MakeListTab();
    tabShouZhi = Placeholder("tabShouZhi");
    tabBackup = Placeholder("tabBackup");
    tabUser = Placeholder("tabUser");
    tabImport = Placeholder("tabImport");
    pageSetup->addTab(tabList, QStringLiteral("列表内容"));
    pageSetup->addTab(tabShouZhi, QStringLiteral("收支设置"));
    pageSetup->addTab(tabBackup, QStringLiteral("数据备份和恢复"));
    pageSetup->addTab(tabUser, QStringLiteral("用户"));
    pageSetup->addTab(tabImport, QStringLiteral("数据导入"));
    // Not offered yet: the tabs stay in their places, disabled and empty.
    for (int i = 1; i < pageSetup->count(); ++i)
        pageSetup->setTabEnabled(i, false);

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageSetup);
    layout->addLayout(bottom);
}

TfrmSetup::~TfrmSetup()
{
    if (frmSetup == this)
        frmSetup = nullptr;
}

QWidget *TfrmSetup::MakeListTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabList"));

    groupListRadio = new QGroupBox(QStringLiteral("请选择需要修改的列表"), tab);
    groupListRadio->setObjectName(QStringLiteral("groupListRadio"));
    groupListButtons = new QButtonGroup(groupListRadio);
    auto *radios = new QVBoxLayout(groupListRadio);
    for (int i = 0; i < ListCount; ++i) {
        auto *radio = new QRadioButton(Text(Lists[i].Caption), groupListRadio);
        radio->setObjectName(QStringLiteral("radioList%1").arg(i));
        groupListButtons->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch();
    connect(groupListButtons, &QButtonGroup::idClicked, this,
            [this](int id) { RunCommand([this, id] { groupListRadioClick(id); }); });

    lstEditList = new QListWidget(tab);
    lstEditList->setObjectName(QStringLiteral("lstEditList"));
    lstEditList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto *delegate = new TEditListDelegate(lstEditList, [this](const QModelIndex &index) {
        lstEditListEditorOpening(index);
    });
    lstEditList->setItemDelegate(delegate);
    // Connected after the view's own handler: the editor has written its text and is gone.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this] { RunCommand([this] { lstEditListEditorClosed(); }); });

    auto button = [this, tab](const QString &caption, const char *name, void (TfrmSetup::*handler)()) {
        auto *b = new QPushButton(caption, tab);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        return b;
    };
    btnListAdd = button(QStringLiteral("增加条目"), "btnListAdd", &TfrmSetup::btnListAddClick);
    btnListEdit = button(QStringLiteral("修改条目"), "btnListEdit", &TfrmSetup::btnListEditClick);
    btnListDelete = button(QStringLiteral("删除条目"), "btnListDelete", &TfrmSetup::btnListDeleteClick);
    btnListMoveUp = button(QStringLiteral("向上移动"), "btnListMoveUp", &TfrmSetup::btnListMoveUpClick);
    btnListMoveDown = button(QStringLiteral("向下移动"), "btnListMoveDown", &TfrmSetup::btnListMoveDownClick);
    btnListSave = button(QStringLiteral("保  存"), "btnListSave", &TfrmSetup::btnListSaveClick);

    lblListNote = new QLabel(QStringLiteral("点击\"保存\"按钮后，\n所有的修改才会真正生效。"), tab);
    lblListNote->setObjectName(QStringLiteral("lblListNote"));
    lblListNote->setStyleSheet(QStringLiteral("color: #800000;"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnListAdd, btnListEdit, btnListDelete, btnListMoveUp, btnListMoveDown})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    buttons->addWidget(btnListSave);
    buttons->addSpacing(8);
    buttons->addWidget(lblListNote);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(tab);
    layout->addWidget(groupListRadio);
    layout->addWidget(lstEditList, 1);
    layout->addLayout(buttons);
    return tab;
}

// ---------------------------------------------------------------------------------------------
// Opening

TfrmSetup *TfrmSetup::Install(TfrmMain *main)
{
    frmSetup = new TfrmSetup(main);
    main->Services.ShowSetup = [] {
        if (frmSetup)
            frmSetup->Execute();
    };
    main->UpdateServiceActions();
    return frmSetup;
}

void TfrmSetup::PrepareShow()
{
    pageSetup->setCurrentIndex(0);
    groupListButtons->button(0)->setChecked(true);
    groupListRadioClick(0);
}

void TfrmSetup::Execute()
{
    PrepareShow();
    Modal::Exec(*this);
}

int TfrmSetup::ShownList() const
{
    const int id = groupListButtons->checkedId();
    return id < 0 ? 0 : id;
}

// ---------------------------------------------------------------------------------------------
// Pick lists

void TfrmSetup::LoadShownList()
{
    const rPickList &l = Lists[ShownList()];
    FillListBox(lstEditList, TMain::ListItems(Text(l.Prefix), Text(l.Key), CurrentUser->ListIni));
    for (int i = 0; i < lstEditList->count(); ++i)
        MakeEditable(lstEditList->item(i));
}

void TfrmSetup::SaveShownList()
{
    const rPickList &l = Lists[ShownList()];
    AppMain->SaveListFromStrings(ListBoxTexts(lstEditList), Text(l.Prefix), Text(l.Key), CurrentUser->ListIni);
    Msg::information(QStringLiteral("修改保存成功。"), this);
}

void TfrmSetup::groupListRadioClick(int index)
{
    if (index < 0 || index >= ListCount)
        return;
    // Unsaved changes of the list shown before are dropped.
    LoadShownList();
}

void TfrmSetup::btnListAddClick()
{
    auto *item = new QListWidgetItem(QString());
    MakeEditable(item);
    lstEditList->addItem(item);
    lstEditList->setCurrentItem(item);
    lstEditList->editItem(item);
}

void TfrmSetup::btnListEditClick()
{
    if (QListWidgetItem *item = lstEditList->currentItem())
        lstEditList->editItem(item);
}

int TfrmSetup::CountUsage(const QString &table, const QString &field, const QString &value) const
{
    // A table never created has no rows to count.
    if (!MoneyShouZhi->TableExists(table))
        return 0;
    return MoneyShouZhi->CountWhere(table, field, value);
}

void TfrmSetup::btnListDeleteClick()
{
    QListWidgetItem *item = lstEditList->currentItem();
    if (!item || !item->isSelected())
        return;
    const rPickList &l = Lists[ShownList()];
    const QString name = item->text();
    const int count = CountUsage(Text(l.UsageTable), Text(l.UsageField), name);
    if (count > 0) {
        const QString text = QStringLiteral("发现有包含\"") + name + QStringLiteral("\"的记录") + QString::number(count)
                             + QStringLiteral("条。\r\n删除\"") + name + QStringLiteral("\"项目的话，\r\n")
                             + QStringLiteral("可能在以后修改这些记录的时候需要重新设定。\r\n您确认一定要删除吗？");
        if (Msg::question(text, Msg::No, this) != Msg::Yes)
            return;
    }
    ListBoxDeleteSelected(lstEditList);
}

void TfrmSetup::btnListMoveUpClick()
{
    ListBoxMoveUp(lstEditList);
}

void TfrmSetup::btnListMoveDownClick()
{
    ListBoxMoveDown(lstEditList);
}

void TfrmSetup::btnListSaveClick()
{
    SaveShownList();
}

void TfrmSetup::lstEditListEditorOpening(const QModelIndex &index)
{
    m_editIndex = index;
    OldItemName = index.data(Qt::EditRole).toString();
}

void TfrmSetup::lstEditListEditorClosed()
{
    if (!m_editIndex.isValid())
        return;
    const int row = m_editIndex.row();
    m_editIndex = QPersistentModelIndex();
    QListWidgetItem *item = lstEditList->item(row);
    if (!item)
        return;
    // A name of blanks only would be read back from list.ini as an empty item: it goes too.
    if (item->text().trimmed().isEmpty()) {
        delete lstEditList->takeItem(row);
        return;
    }
    if (ShownList() != TransList)
        return;
    NewItemName = item->text();
    if (NewItemName == OldItemName)
        return;
    RenameTransAccount();
}

// A transfer account renamed in the list: its opening balance and its transfers follow, and
// the list is saved at once.
void TfrmSetup::RenameTransAccount()
{
    if (!OldItemName.isEmpty()) {
        const QString myIni = CurrentUser->MyIni;
        const QString section = QString::fromLatin1(TransBal::FirstMoneySection);
        if (IniValueExists(myIni, section, TransBal::FirstMoneyKey(OldItemName))) {
            const double opening = RoundTo4(TransBal::ReadFirstMoney(myIni, OldItemName));
            TransBal::WriteFirstMoney(myIni, NewItemName, opening);
        }
        RenameStoredTransfers();
    }
    SaveShownList();
}

void TfrmSetup::RenameStoredTransfers()
{
    const QString table = QStringLiteral("trans");
    const QString from = QStringLiteral("fromkind");
    const QString to = QStringLiteral("tokind");
    const int d = CountUsage(table, from, OldItemName);
    const int e = CountUsage(table, to, OldItemName);
    if (d <= 0 && e <= 0)
        return;
    if (Msg::question(QStringLiteral("是否将原先的转账项目名称修改为新的名称？"), Msg::Yes, this) == Msg::Yes) {
        // Both columns are renamed, or neither.
        TTransaction rename(MoneyShouZhi->Conn);
        if (d > 0)
            RenameValue(MoneyShouZhi, table, from, OldItemName, NewItemName);
        if (e > 0)
            RenameValue(MoneyShouZhi, table, to, OldItemName, NewItemName);
        rename.commit();
    }
    Msg::information(QStringLiteral("转账数据库更新完毕。"), this);
}
