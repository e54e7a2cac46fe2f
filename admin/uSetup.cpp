/*
 * Runs the settings dialog: pick lists, display options, password and sign-in, backup and restore
 * of the user's files, and CSV import. The constructor only builds the tabs; PrepareShow loads
 * them from the current user's files and has to run before the window is shown, which Execute sees
 * to. List edits live in the list box and are compared with m_savedList until they are saved,
 * while the display options are written by their own button. m_importing locks the window while an
 * import runs. AppMain->NeedReload is raised after a restore, an import or saved display options.
 */
#include "admin/uSetup.h"

#include "digest/CryptoAPI.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileDialogs.h"
#include "platform/FormatFloat.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/Shell.h"
#include "platform/TApplication.h"
#include "platform/TDirListBox.h"
#include "platform/TInputValidator.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TProgressRun.h"
#include "platform/TextRules.h"
#include "store/TCsvImport.h"
#include "store/TIntent.h"
#include "store/TRecordedChange.h"
#include "store/TSqlConnection.h"
#include "store/TTransRename.h"
#include "store/TTransaction.h"
#include "store/TUserBackup.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uTransBal.h"
#include "store/uUser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

TfrmSetup *frmSetup = nullptr;

// The position in this table is also the radio button's id and the value of m_shownList, so the
// three must stay in step. Each row gives the caption, the list's prefix and key, and the table
// and column searched before an item is deleted. The first row, for instance, loads the list
// shouzhi/zhichu and counts uses in the column subkind of the table shouzhi. The two subkind rows
// share one column, and so do the three card rows.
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
        : QStyledItemDelegate(parent),
          m_opening(std::move(opening))
    {}
    // The callback runs before the base class makes the editor, so the window notes the item's old
    // text while it is still unedited.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_opening(index);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void(const QModelIndex &)> m_opening;
};

// A QListWidgetItem is not editable by default, and without this flag editItem opens nothing. It
// has to be set again for the new items each time the box is filled.
void MakeEditable(QListWidgetItem *item)
{
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Hands back the pointer with its own type, so that a widget can be created, named and assigned in
// one expression. The name must be plain Latin-1.
template <typename T>
T *Named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QLabel *MaroonNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #800000;"));
    label->setWordWrap(true);
    return label;
}

const QString kShouZhi = QStringLiteral("shouzhi");
const QString kShowBigColor = QStringLiteral("showbigcolor");
const QString kShowBig = QStringLiteral("showbig");
const QString kShowUseCount = QStringLiteral("showusecount");
// The part before the semicolon is the usual form, which shows 1000 as 1,000; the part after it is
// for negative amounts.
const QString kBigFormat = QStringLiteral(",0;(,0)");

} // namespace

TfrmSetup::TfrmSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("墨蕨账簿-设置"));
    setFixedSize(613, 476);

    pageSetup = new QTabWidget(this);
    pageSetup->setObjectName(QStringLiteral("pageSetup"));
    tabList = MakeListTab();
    tabShouZhi = MakeShouZhiTab();
    tabBackup = MakeBackupTab();
    tabUser = MakeUserTab();
    tabImport = MakeImportTab();
    // The Make functions return tabs without a parent; addTab gives each one to the tab widget,
    // which then owns it. Loading has to wait until all five exist, because LoadDisplaySettings
    // fills fields on both the display tab and the user tab.
    pageSetup->addTab(tabList, QStringLiteral("列表内容"));
    pageSetup->addTab(tabShouZhi, QStringLiteral("收支设置"));
    pageSetup->addTab(tabBackup, QStringLiteral("数据备份和恢复"));
    pageSetup->addTab(tabUser, QStringLiteral("用户"));
    pageSetup->addTab(tabImport, QStringLiteral("数据导入"));

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // In a dialog, Qt makes push buttons auto-default, and Enter in a text field would then click
    // one of them. It is switched off here and for the other buttons, so Enter can move between
    // fields without closing the window.
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (!m_importing)
            close();
    });

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageSetup);
    layout->addLayout(bottom);
}

TfrmSetup::~TfrmSetup()
{
    // After this window is gone frmSetup reads as null; destroying a different instance leaves the
    // pointer alone.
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
        // The loop index becomes the button's id, and idClicked hands it to groupListRadioClick as
        // the row of Lists.
        groupListButtons->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch();
    // idClicked comes from the user's action and not from setChecked, so LoadList and
    // groupListRadioClick can move the check themselves without calling this handler again.
    connect(groupListButtons, &QButtonGroup::idClicked, this,
            [this](int id) { RunCommand([this, id] { groupListRadioClick(id); }); });

    lstEditList = new QListWidget(tab);
    lstEditList->setObjectName(QStringLiteral("lstEditList"));
    // Double click and the platform's edit key open the editor. Typing a letter does not, so a
    // stray key press cannot change an item.
    lstEditList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto *delegate =
        new TEditListDelegate(lstEditList, [this](const QModelIndex &index) { lstEditListEditorOpening(index); });
    lstEditList->setItemDelegate(delegate);
    // Queued: the editor has written its text and is gone, and no item is removed and no box
    // opened while the view is still closing it.
    connect(
        delegate, &QAbstractItemDelegate::closeEditor, this,
        [this] { RunCommand([this] { lstEditListEditorClosed(); }); }, Qt::QueuedConnection);

    // Makes a button whose click runs the given member function through RunCommand. The handler is
    // captured by value in the connection, because the lambda's own parameter is gone by the time
    // of the click.
    auto button = [this, tab](const QString &caption, const char *name, void (TfrmSetup::*handler)()) {
        auto *b = new QPushButton(caption, tab);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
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

void TfrmSetup::PrepareShow()
{
    // Clears what an earlier showing may have left: the restore mark, the chosen tab, the import
    // preview and any list edits that were given up.
    Restored = false;
    ImportHelpUrl =
        ReadIniString(AppMain->MainIni, QStringLiteral("Vendor"), QStringLiteral("ImportHelpUrl"), QString());
    pageSetup->setCurrentIndex(0);
    lstRestoreDir->setDirectory(CurrentUser->UserDir);
    // Called directly so that the path label and the file list are filled even when setting the
    // directory brings no change signal.
    lstRestoreDirChange(lstRestoreDir->directory());
    ClearImport();
    // Opening starts with the first list. LoadList also sets m_shownList and m_savedList, on which
    // the later checks for unsaved changes depend.
    LoadList(0);
    LoadDisplaySettings();
}

void TfrmSetup::Execute()
{
    PrepareShow();
    Modal::Exec(*this);
}

int TfrmSetup::ShownList() const
{
    return m_shownList;
}

// ---------------------------------------------------------------------------------------------
// Pick lists

void TfrmSetup::LoadList(int index)
{
    m_shownList = index;
    // Checking the button in code keeps the radio group in step with the list, also when the load
    // does not come from a click.
    groupListButtons->button(index)->setChecked(true);
    const rPickList &l = Lists[index];
    FillListBox(lstEditList, TMain::ListItems(Text(l.Prefix), Text(l.Key), CurrentUser->ListIni));
    for (int i = 0; i < lstEditList->count(); ++i)
        MakeEditable(lstEditList->item(i));
    // The saved state is taken from the box and not from the file, so ListChanged compares texts
    // that went through the same filling. Right after a load the two are equal.
    m_savedList = ListBoxTexts(lstEditList);
}

void TfrmSetup::SaveShownList()
{
    const rPickList &l = Lists[ShownList()];
    // The texts are read once, written, and then taken over as the saved state. If the write
    // raises, m_savedList keeps its old value and the list still counts as changed, so the user is
    // asked again before it can be dropped.
    const QStringList texts = ListBoxTexts(lstEditList);
    AppMain->SaveListFromStrings(texts, Text(l.Prefix), Text(l.Key), CurrentUser->ListIni);
    m_savedList = texts;
    Msg::information(QStringLiteral("修改保存成功。"), this);
}

void TfrmSetup::SettleListEditor()
{
    // Without a noted index no editor has been opened since the last one was settled, and there is
    // nothing to do.
    if (!m_editIndex.isValid())
        return;
    // The editor is still open: its text is written to the item and it is closed, as if the user
    // had finished. The delegate's closeEditor connection is queued, so the follow-up work would
    // come too late for the caller; the direct call at the end does it now. The queued call then
    // finds m_editIndex invalid and returns.
    if (QWidget *editor = lstEditList->indexWidget(m_editIndex)) {
        QAbstractItemDelegate *delegate = lstEditList->itemDelegate();
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    lstEditListEditorClosed();
}

bool TfrmSetup::ListChanged()
{
    // The open editor has to be settled first, or text still being typed would be missing from the
    // comparison. Settling can remove an item, refuse a name with a message or save a renamed
    // transfer account, so this is more than a plain query.
    SettleListEditor();
    return ListBoxTexts(lstEditList) != m_savedList;
}

QString TfrmSetup::SwitchListQuestion(int shown, int chosen)
{
    const QString from = Text(Lists[shown].Caption);
    const QString to = Text(Lists[chosen].Caption);
    return QStringLiteral("软件检测到您修改过\"%1\"的内容，但是还没有保存。\r\n是否保存修改？\r\n\r\n"
                          "选择\"是\"：保存修改，然后显示\"%2\"；\r\n"
                          "选择\"否\"：放弃修改，然后显示\"%2\"；\r\n"
                          "选择\"取消\"：回到\"%1\"继续修改。")
        .arg(from, to);
}

QString TfrmSetup::UnsavedListQuestion()
{
    return QStringLiteral("软件检测到您修改过列表内容，但是还没有保存。\r\n是否保存修改？\r\n\r\n"
                          "选择\"是\"保存修改后关闭窗口，选择\"否\"放弃修改并关闭窗口，\r\n"
                          "选择\"取消\"回到列表继续修改。");
}

// Answers whether the window may close. True means nothing was changed, the changes were saved, or
// the user gave them up; false keeps the window open. A failed save also gives false, because
// RunCommand's result is passed on.
bool TfrmSetup::SettleListChanges()
{
    bool changed = false;
    if (!RunCommand([&] { changed = ListChanged(); }))
        return false; // the editor's change failed: the window stays with the list
    if (!changed)
        return true;
    switch (Msg::show(Msg::Question, UnsavedListQuestion(), Msg::Yes | Msg::No | Msg::Cancel, Msg::Yes, this)) {
    case Msg::Yes:
        return RunCommand([this] { SaveShownList(); });
    case Msg::No:
        // Nothing is undone in the box here; the next PrepareShow reads the list from the file
        // again.
        return true;
    // Covers Cancel and any other way of leaving the question. The list tab is brought to the
    // front, since the window may have been closed from another tab.
    default:
        pageSetup->setCurrentWidget(tabList);
        lstEditList->setFocus();
        return false;
    }
}

void TfrmSetup::groupListRadioClick(int index)
{
    // An id outside the table would index past the end of Lists and of the button group.
    if (index < 0 || index >= ListCount)
        return;
    // The radio items show the list in the box until it is left; a click or an arrow key has
    // already moved the check.
    groupListButtons->button(m_shownList)->setChecked(true);
    if (index == m_shownList) {
        // The list shown chosen again: its changes stay; without any it is read again.
        if (!ListChanged())
            LoadList(index);
        return;
    }
    // Moving from list 0 to list 2, for example, the check is already back on 0 when the question
    // appears. It goes to 2 only in LoadList, after the changes of list 0 are saved or given up.
    if (!LeaveShownList(index)) {
        // Back to the list with its changes; an arrow key gives the focus to the item it moved
        // to only after the click, so the list takes it once the key is handled.
        lstEditList->setFocus();
        QMetaObject::invokeMethod(lstEditList, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        return;
    }
    LoadList(index);
}

// Has the same three answers as the question at closing, but the save is called without
// RunCommand. An exception from it therefore leaves groupListRadioClick as well, LoadList is not
// reached, and the edits stay in the box.
bool TfrmSetup::LeaveShownList(int next)
{
    if (!ListChanged())
        return true;
    switch (Msg::show(Msg::Question, SwitchListQuestion(m_shownList, next), Msg::Yes | Msg::No | Msg::Cancel, Msg::Yes,
                      this)) {
    case Msg::Yes:
        SaveShownList();
        return true;
    case Msg::No:
        return true;
    default:
        return false;
    }
}

void TfrmSetup::btnListAddClick()
{
    // The new item starts empty and is edited at once. Its empty text becomes OldItemName, by
    // which the closing code recognises a new item; if it is left empty, it is removed again when
    // the editor closes.
    auto *item = new QListWidgetItem(QString());
    MakeEditable(item);
    lstEditList->addItem(item);
    lstEditList->setCurrentItem(item);
    lstEditList->editItem(item);
}

void TfrmSetup::btnListEditClick()
{
    // With an empty list or no current item the click does nothing.
    if (QListWidgetItem *item = lstEditList->currentItem())
        lstEditList->editItem(item);
}

qint64 TfrmSetup::CountUsage(const QString &table, const QString &field, const QString &value) const
{
    // A table never created has no rows to count.
    if (!MoneyShouZhi->TableExists(table))
        return 0;
    // Counts the rows whose column equals the value. The delete question shows this number, and
    // RenameTransAccount uses it to find out whether transfers mention the account.
    return MoneyShouZhi->CountWhere(table, field, value);
}

void TfrmSetup::btnListDeleteClick()
{
    // The click closed an open editor: its item is settled first. An item left empty is
    // removed by that, and the click deletes nothing else.
    if (m_editIndex.isValid() && !lstEditList->indexWidget(m_editIndex)) {
        const int before = lstEditList->count();
        lstEditListEditorClosed();
        if (lstEditList->count() != before)
            return;
    }
    QListWidgetItem *item = lstEditList->currentItem();
    // The current item may be without a highlight, and then nothing is deleted.
    if (!item || !item->isSelected())
        return;
    const rPickList &l = Lists[ShownList()];
    const QString name = item->text();
    const qint64 count = CountUsage(Text(l.UsageTable), Text(l.UsageField), name);
    // Use in the records does not forbid the deletion, it only asks first, with No as the default.
    // With 3 matching rows the question names the item and the number 3; with none the item goes
    // without a question.
    if (count > 0) {
        const QString text = QStringLiteral("发现有包含\"") + name + QStringLiteral("\"的记录") + QString::number(count)
            + QStringLiteral("条。\r\n删除\"") + name + QStringLiteral("\"项目的话，\r\n")
            + QStringLiteral("可能在以后修改这些记录的时候需要重新设定。\r\n您确认一定要删除吗？");
        if (Msg::question(text, Msg::No, this) != Msg::Yes)
            return;
    }
    // Only the item in the box goes. The records keep the name, and the stored list changes when
    // the list is saved.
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
    // Stored as a persistent index, so it follows the item when rows are added, moved or removed,
    // and turns invalid when the item itself is gone.
    m_editIndex = index;
    // Kept for the checks after editing: it is the name put back after a refused edit and the old
    // name in a transfer account's rename. For a new item it is empty.
    OldItemName = index.data(Qt::EditRole).toString();
}

void TfrmSetup::lstEditListEditorClosed()
{
    if (!m_editIndex.isValid())
        return;
    // The row is taken before the index is dropped. The index is dropped before any message box
    // opens, since a box runs its own event loop and a queued closeEditor signal could otherwise
    // settle the same edit twice.
    const int row = m_editIndex.row();
    m_editIndex = QPersistentModelIndex();
    QListWidgetItem *item = lstEditList->item(row);
    if (!item)
        return;
    // list.ini reads its values back trimmed: the name is trimmed before it is compared,
    // stored or carried into the transfers and the opening balances.
    const QString name = item->text().trimmed();
    // A typed name with a blank at each end, such as " Lunch ", becomes "Lunch" in the box as
    // well, so what is shown is what will be stored.
    if (name != item->text())
        item->setText(name);
    // A name of blanks only would be read back from list.ini as an empty item: it goes too,
    // and no other item is left selected for a delete click that closed the editor.
    if (name.isEmpty()) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete lstEditList->takeItem(row);
        lstEditList->clearSelection();
        lstEditList->setCurrentRow(-1);
        return;
    }
    // A name that list.ini would not give back as typed is refused, and the item keeps its old
    // name (a new item goes).
    if (const QString problem = TextRules::PickListItemProblem(name); !problem.isEmpty()) {
        // An empty old name marks an item that was just added; it has no earlier name to return
        // to.
        if (OldItemName.isEmpty()) {
            delete lstEditList->takeItem(row);
            lstEditList->clearSelection();
            lstEditList->setCurrentRow(-1);
        } else {
            item->setText(OldItemName);
        }
        Msg::information(problem, this);
        return;
    }
    // In the other lists a rename stays in the box until it is saved. Only the transfer account
    // list carries the new name further and saves at once.
    if (ShownList() != TransList)
        return;
    NewItemName = name;
    // An edit that ends with the same name writes nothing and asks nothing.
    if (NewItemName == OldItemName)
        return;
    RenameTransAccount(row);
}

// A transfer account renamed in the list: its opening balance and its transfers follow, and
// the list is saved at once. The whole change is worked out first and written as an intent
// record, so that a crash between the database and the two INI files is finished at the next
// start (store/TTransRename.h).
void TfrmSetup::RenameTransAccount(int row)
{
    TTransRename rename;
    rename.OldName = OldItemName;
    rename.NewName = NewItemName;
    // Renamed onto an account the list holds already: one item stays, where it came first.
    rename.List = TTransRename::RenamedList(ListBoxTexts(lstEditList), row, NewItemName);
    bool transfersFound = false;
    // A newly added account has no old name, so it has no balance to move and no transfers to
    // rename. Only the list with the new item is saved.
    if (!OldItemName.isEmpty()) {
        // The opening balance moves to the new name (added to one the new name has already).
        rename.PlanOpening(CurrentUser->MyIni);
        const QString table = QStringLiteral("trans");
        // An account can stand on either side of a transfer, so both columns are searched. The
        // question about renaming is asked only when at least one row is found.
        transfersFound = CountUsage(table, QStringLiteral("fromkind"), OldItemName) > 0
            || CountUsage(table, QStringLiteral("tokind"), OldItemName) > 0;
        if (transfersFound)
            rename.RenameTransfers = Msg::question(QStringLiteral("是否将原先的转账项目名称修改为新的名称？"), Msg::Yes,
                                                   this, Msg::KeepOnTop)
                == Msg::Yes;
    }
    // A failure of the files (after a second try) leaves the record: the next start writes them
    // again, unless later work has changed them meanwhile.
    RecordedChange::Run(
        rename.Begin(CurrentUser->UserDir, MoneyShouZhi->Conn),
        [&] {
            // The database step comes first and the files second. If the user declined to rename
            // the transfers, the database is left alone, but the opening balance and the list
            // still take the new name.
            if (rename.RenameTransfers)
                rename.ApplyToDatabase(MoneyShouZhi->Conn);
        },
        [&] {
            rename.ApplyToFiles(CurrentUser->MyIni, CurrentUser->ListIni);
            // Set after the files are written: the list is now saved and ListChanged has nothing
            // to report for it.
            m_savedList = rename.List;
        });
    // The planned list differs from the box when the rename merged two items. The box is then
    // filled again, its items made editable again, and the surviving name selected.
    if (rename.List != ListBoxTexts(lstEditList)) {
        FillListBox(lstEditList, rename.List);
        for (int i = 0; i < lstEditList->count(); ++i)
            MakeEditable(lstEditList->item(i));
        lstEditList->setCurrentRow(int(rename.List.indexOf(NewItemName)));
    }
    if (transfersFound)
        Msg::information(QStringLiteral("转账数据库更新完毕。"), this, Msg::KeepOnTop);
    Msg::information(QStringLiteral("修改保存成功。"), this);
}

// ---------------------------------------------------------------------------------------------
// "收支设置": display settings

QWidget *TfrmSetup::MakeShouZhiTab()
{
    auto *tab = Named(new QWidget, "tabShouZhi");

    auto *grid = Named(new QGroupBox(QStringLiteral("收支电子表格设置"), tab), "groupSZGrid");
    chkSZBigColor = Named(new QCheckBox(QStringLiteral("突出显示大额支出金额"), grid), "chkSZBigColor");
    panBigColor = Named(new QFrame(grid), "panBigColor");
    panBigColor->setFrameShape(QFrame::Box);
    panBigColor->setFixedSize(48, 20);
    // A frame does not paint its palette's window colour by itself; without this the colour sample
    // would stay blank.
    panBigColor->setAutoFillBackground(true);
    QPalette palette = panBigColor->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xC8, 0xA0));
    panBigColor->setPalette(palette);
    auto *amountLabel = new QLabel(QStringLiteral("金额设定："), grid);
    txtSZBigColor = Named(new TNumericEdit(grid), "txtSZBigColor");
    txtSZBigColor->setMaxLength(12);
    txtSZBigColor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sends the field's focus events through eventFilter, which switches between the plain number
    // for editing and the formatted one for display.
    txtSZBigColor->installEventFilter(this);
    amountLabel->setBuddy(txtSZBigColor);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->addWidget(chkSZBigColor, 0, 0);
    gridLayout->addWidget(panBigColor, 0, 1);
    gridLayout->addWidget(amountLabel, 1, 0, Qt::AlignRight);
    gridLayout->addWidget(txtSZBigColor, 1, 1);
    gridLayout->setColumnStretch(2, 1);

    auto *mainGroup = Named(new QGroupBox(QStringLiteral("收支主窗口设置"), tab), "groupSZMain");
    chkShowUseCount =
        Named(new QCheckBox(QStringLiteral("在主窗口下方显示软件运行次数"), mainGroup), "chkShowUseCount");
    auto *mainLayout = new QVBoxLayout(mainGroup);
    mainLayout->addWidget(chkShowUseCount);

    btnShouZhiSetupOk = Named(new QPushButton(QStringLiteral("确认"), tab), "btnShouZhiSetupOk");
    btnShouZhiSetupOk->setAutoDefault(false);
    connect(btnShouZhiSetupOk, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnShouZhiSetupOkClick(); }); });
    // Enter in the amount goes on to the next field.
    connect(txtSZBigColor, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnShouZhiSetupOk);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(grid);
    layout->addWidget(mainGroup);
    layout->addStretch();
    layout->addLayout(buttons);
    return tab;
}

// The amount as shown while the field is not being edited: thousands separators, no decimals.
void TfrmSetup::ShowBigAmount()
{
    // QLineEdit::setText also resets the modified flag. The code around this field relies on that:
    // unmodified means the text was put there by the program and m_showBig is the true amount.
    txtSZBigColor->setText(FormatFloatPattern(m_showBig, kBigFormat));
}

// The amount to store: the loaded one while the field was not changed, so that a value with
// decimals is written back as it was; otherwise the typed one, at most MaxShowBig.
double TfrmSetup::ShownBigAmount() const
{
    if (!txtSZBigColor->isModified())
        return m_showBig;
    // For a typed 5000 the result is 5000, as long as that is not above MaxShowBig; a larger entry
    // is cut to the limit without a message.
    return qMin(txtSZBigColor->value(), MaxShowBig);
}

void TfrmSetup::LoadDisplaySettings()
{
    const QString myIni = CurrentUser->MyIni;
    // The defaults apply when a key is missing: large amounts highlighted, a limit of 1000, and no
    // run count in the main window.
    chkSZBigColor->setChecked(ReadIniBool(myIni, kShouZhi, kShowBigColor, true));
    m_showBig = ReadIniFloat(myIni, kShouZhi, kShowBig, 1000);
    ShowBigAmount();
    chkShowUseCount->setChecked(ReadIniBool(myIni, kShouZhi, kShowUseCount, false));
    // Loading the box is no change: only a click writes (clicked is not emitted by setChecked).
    chkSkipLogin->setChecked(
        ReadIniBool(AppMain->UsersIni, QStringLiteral("login"), QStringLiteral("skiplogin"), false));
    // Passwords typed but not confirmed do not survive a new showing or a restore. The validator
    // is refreshed after the clearing, so that its note matches the empty field.
    txtPassword->clear();
    txtRePassword->clear();
    valPassword->Refresh();
}

bool TfrmSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtSZBigColor) {
        // The field is rewritten only while unmodified. When the focus comes back to a field with
        // a rejected entry, the typed text stays for correction. A stored 1234.5 appears as 1234.5
        // here, while the display form drops the decimals.
        if (event->type() == QEvent::FocusIn && !txtSZBigColor->isModified()) {
            // Editing shows the stored number itself.
            txtSZBigColor->setText(QString::number(m_showBig, 'g', 15));
        } else if (event->type() == QEvent::FocusOut) {
            // A typed number becomes the amount; the field shows the format again.
            if (txtSZBigColor->isModified() && txtSZBigColor->hasValidNumber())
                m_showBig = ShownBigAmount();
            // Text that is not a number stays in the field and m_showBig keeps its value. After
            // typing 2500 and leaving, m_showBig is 2500 and the field reads 2,500.
            if (!txtSZBigColor->isModified() || txtSZBigColor->hasValidNumber())
                ShowBigAmount(); // leaves the field unmodified: m_showBig is what it shows
        }
    }
    // The event is passed on after the text is changed, so the field still handles its focus as
    // usual.
    return QDialog::eventFilter(watched, event);
}

void TfrmSetup::btnShouZhiSetupOkClick()
{
    const QString myIni = CurrentUser->MyIni;
    // Takes in an entry that losing the focus has not yet settled. If the text is not a number,
    // the last good amount is stored, and ShowBigAmount below puts it back in the field.
    if (txtSZBigColor->isModified() && txtSZBigColor->hasValidNumber())
        m_showBig = ShownBigAmount();
    WriteIniBool(myIni, kShouZhi, kShowBigColor, chkSZBigColor->isChecked());
    WriteIniFloat(myIni, kShouZhi, kShowBig, m_showBig);
    WriteIniBool(myIni, kShouZhi, kShowUseCount, chkShowUseCount->isChecked());
    ShowBigAmount();
    // Raised after all three values are written; an exception from a write skips it and the
    // success message.
    AppMain->NeedReload = true;
    Msg::information(QStringLiteral("设置已经保存。"), this);
}

// ---------------------------------------------------------------------------------------------
// "用户": password and sign-in

QWidget *TfrmSetup::MakeUserTab()
{
    auto *tab = Named(new QWidget, "tabUser");

    auto *group = Named(new QGroupBox(QStringLiteral("修改用户密码"), tab), "groupPassword");
    auto makePassword = [group](const char *name) {
        auto *edit = Named(new QLineEdit(group), name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
        // As long as the sign-in field: a longer password could never be typed there.
        edit->setMaxLength(TInputValidator::MaxLength);
        return edit;
    };
    txtPassword = makePassword("txtPassword");
    txtRePassword = makePassword("txtRePassword");
    lblValPassword = Named(new QLabel(group), "lblValPassword");
    lblValPassword->setStyleSheet(QStringLiteral("color: #c00000;"));
    // The validator is given the field and the label for its note, so both have to exist before
    // this line. Only the first password field is checked by it; the second is compared with the
    // first on the click.
    valPassword = TInputValidator::Password(txtPassword, lblValPassword, this);
    valPassword->setObjectName(QStringLiteral("valPassword"));
    auto *passwordLabel = new QLabel(QStringLiteral("密码："), group);
    passwordLabel->setBuddy(txtPassword);
    auto *repeatLabel = new QLabel(QStringLiteral("重复密码："), group);
    repeatLabel->setBuddy(txtRePassword);
    btnEditPassword = Named(new QPushButton(QStringLiteral("确认修改密码"), group), "btnEditPassword");
    btnEditPassword->setAutoDefault(false);
    connect(btnEditPassword, &QPushButton::clicked, this, [this] { RunCommand([this] { btnEditPasswordClick(); }); });
    connect(txtPassword, &QLineEdit::returnPressed, this, [this] { txtRePassword->setFocus(); });
    connect(txtRePassword, &QLineEdit::returnPressed, this, [this] { btnEditPassword->setFocus(); });

    auto *grid = new QGridLayout(group);
    grid->addWidget(passwordLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(txtPassword, 0, 1);
    grid->addWidget(lblValPassword, 0, 2);
    grid->addWidget(repeatLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(txtRePassword, 1, 1);
    grid->addWidget(btnEditPassword, 2, 1);
    grid->setColumnStretch(2, 1);

    auto *login = Named(new QGroupBox(QStringLiteral("用户登录"), tab), "groupLogin");
    chkSkipLogin = Named(new QCheckBox(QStringLiteral("不显示用户登录窗口"), login), "chkSkipLogin");
    connect(chkSkipLogin, &QCheckBox::clicked, this,
            [this](bool checked) { RunCommand([this, checked] { chkSkipLoginClick(checked); }); });
    auto *loginLayout = new QVBoxLayout(login);
    loginLayout->addWidget(chkSkipLogin);

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(group);
    layout->addWidget(login);
    layout->addStretch();
    // The Tab key takes the same way as Enter: password, repeated password, button.
    setTabOrder(txtPassword, txtRePassword);
    setTabOrder(txtRePassword, btnEditPassword);
    return tab;
}

void TfrmSetup::btnEditPasswordClick()
{
    // The form of the password is checked before the repetition, so a bad one is reported as bad
    // even when both fields agree. Either failure leaves both texts in place and puts the focus on
    // the field to correct.
    if (!valPassword->IsValid()) {
        Msg::warning(QStringLiteral("密码不合规范，请重新输入。"), this);
        txtPassword->setFocus();
        return;
    }
    if (txtPassword->text() != txtRePassword->text()) {
        Msg::warning(QStringLiteral("两次密码输入不一致，请重新输入。"), this);
        txtRePassword->setFocus();
        return;
    }
    // The digest of the text as typed; the clear text is not kept once the digest exists.
    CurrentUser->Password = txtPassword->text();
    QString digest;
    DigestString(259, CurrentUser->Password, digest);
    CurrentUser->Password.fill(QLatin1Char(' '));
    CurrentUser->Password.clear();
    // The new digest goes into the user object first and from there into two files, the user's own
    // ini and the common users file. Both saves are needed to keep them in agreement.
    CurrentUser->PwdMD5 = digest;
    CurrentUser->SaveToMyIni();
    CurrentUser->SaveToUsersIni(AppMain->UsersIni);
    txtPassword->clear();
    txtRePassword->clear();
    Msg::information(QStringLiteral("密码修改成功。"), this);
}

void TfrmSetup::chkSkipLoginClick(bool checked)
{
    // Takes effect with the click and has no confirm button. The value goes to the users file and
    // not to the current user's ini, so it holds for the sign-in as a whole.
    WriteIniBool(AppMain->UsersIni, QStringLiteral("login"), QStringLiteral("skiplogin"), checked);
}

// ---------------------------------------------------------------------------------------------
// "数据备份和恢复"

QWidget *TfrmSetup::MakeBackupTab()
{
    auto *tab = Named(new QWidget, "tabBackup");

    btnBackup = Named(new QPushButton(QStringLiteral("数据备份"), tab), "btnBackup");
    btnBackup->setAutoDefault(false);
    lblBackupDir = Named(new QLabel(QStringLiteral("备份路径："), tab), "lblBackupDir");
    connect(btnBackup, &QPushButton::clicked, this, [this] { RunCommand([this] { btnBackupClick(); }); });

    lstRestoreDir = Named(new TDirListBox(tab), "lstRestoreDir");
    lstRestoreFiles = Named(new QListWidget(tab), "lstRestoreFiles");
    // The file list only shows what the chosen folder holds; a restore takes its files by the
    // backup's own list and not by a selection here.
    lstRestoreFiles->setSelectionMode(QAbstractItemView::NoSelection);
    auto *fromLabel = new QLabel(QStringLiteral("从以下路径恢复数据："), tab);
    lblRestoreDir = Named(new QLabel(tab), "lblRestoreDir");
    lblRestoreDir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnRestore = Named(new QPushButton(QStringLiteral("数据恢复"), tab), "btnRestore");
    btnRestore->setAutoDefault(false);
    connect(btnRestore, &QPushButton::clicked, this, [this] { RunCommand([this] { btnRestoreClick(); }); });
    connect(lstRestoreDir, &TDirListBox::directoryChanged, this,
            [this](const QString &path) { lstRestoreDirChange(path); });

    mnuBackup = Named(new QMenu(lstRestoreDir), "mnuBackup");
    mnuBackupDeleteDir = mnuBackup->addAction(QStringLiteral("删除选定路径"));
    mnuBackupDeleteDir->setObjectName(QStringLiteral("mnuBackupDeleteDir"));
    connect(mnuBackupDeleteDir, &QAction::triggered, this,
            [this] { RunCommand([this] { mnuBackupDeleteDirClick(); }); });
    // Qt sends customContextMenuRequested only under this policy. The position comes in viewport
    // coordinates, so the viewport and not the list box maps it to the screen.
    lstRestoreDir->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstRestoreDir, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuBackup->popup(lstRestoreDir->viewport()->mapToGlobal(pos)); });

    auto *note = MaroonNote(QStringLiteral("鼠标双击备份文件夹来进行选择，文件夹名称由日期和时间组成。\n"
                                           "选择文件夹后，按鼠标右键可以删除该备份文件夹。"),
                            tab);

    auto *backupRow = new QHBoxLayout;
    backupRow->addWidget(btnBackup);
    backupRow->addWidget(lblBackupDir, 1);
    auto *lists = new QHBoxLayout;
    lists->addWidget(lstRestoreDir, 1);
    lists->addWidget(lstRestoreFiles, 1);
    auto *fromRow = new QHBoxLayout;
    fromRow->addWidget(fromLabel);
    fromRow->addWidget(lblRestoreDir, 1);
    auto *restoreRow = new QHBoxLayout;
    restoreRow->addWidget(note, 1);
    restoreRow->addWidget(btnRestore);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(backupRow);
    layout->addLayout(lists, 1);
    layout->addLayout(fromRow);
    layout->addLayout(restoreRow);
    return tab;
}

void TfrmSetup::lstRestoreDirChange(const QString &path)
{
    // The label, its tooltip and the file list are set together, so they always describe one
    // folder. Subfolders are left out, and a folder that cannot be read gives an empty list.
    lblRestoreDir->setText(path);
    lblRestoreDir->setToolTip(path);
    lstRestoreFiles->clear();
    lstRestoreFiles->addItems(QDir(path).entryList(QDir::Files, QDir::Name));
}

void TfrmSetup::btnBackupClick()
{
    // The target folder is worked out once, from the user's folder and the present time, and the
    // same value is shown and used. The label has a shortened path and the tooltip the full one.
    const QString target = UserBackup::TargetFolder(CurrentUser->UserDir, Clock::now());
    lblBackupDir->setText(QStringLiteral("备份路径：") + UserBackup::CompactPath(target));
    lblBackupDir->setToolTip(target);
    // Any result but brOk ends the command before the list is refreshed or success is reported.
    if (UserBackup::Backup(CurrentUser->UserDir, AppMain->BakFileIni, target) != UserBackup::brOk) {
        Msg::information(QStringLiteral("创建备份路径时候发生错误。请重试。"), this);
        return;
    }
    // The new backup lies in the user's folder, so the folder list is read again to show it, and
    // the file list is brought up to date with it.
    lstRestoreDir->refresh();
    lstRestoreDirChange(lstRestoreDir->directory());
    Msg::information(QStringLiteral("用户数据文件备份成功。"), this);
}

void TfrmSetup::btnRestoreClick()
{
    const QString userDir = CurrentUser->UserDir;
    const QString source = lstRestoreDir->directory();
    // Restoring the folder in use onto itself would make source and target the same files, so it
    // is refused before the warning is shown.
    if (UserBackup::SameFolder(source, userDir)) {
        Msg::warning(QStringLiteral("数据恢复路径不能是当前使用的路径，\r\n请点击\"确定\"后重新选择合适的路径，\r\n"
                                    "然后双击确认路径。"),
                     this);
        return;
    }
    // Cancel is the default, so Enter alone does not start the overwriting.
    if (Msg::show(Msg::Warning, QStringLiteral("数据恢复将覆盖当前数据文件，请点击\"确认\"继续进行。"),
                  Msg::Ok | Msg::Cancel, Msg::Cancel, this)
        != Msg::Ok)
        return;
    // All or nothing: a backup that lacks a listed file or holds a damaged one restores nothing.
    const QString database = MoneyShouZhi && !MoneyShouZhi->DatabaseName.trimmed().isEmpty()
        ? MoneyShouZhi->DatabaseName.trimmed()
        : QString::fromLatin1(UserDatabaseFile);
    if (const auto problem = UserBackup::CheckBackup(source, AppMain->BakFileIni, database, userDir)) {
        const QString file = QDir::toNativeSeparators(problem->file);
        // A missing file is answered with advice to choose another folder; a damaged one is named
        // together with the reason. In both cases nothing has been written yet.
        const QString text = problem->missing
            ? QString(QStringLiteral("没有找到需要恢复的文件，请重新选择恢复的文件夹。\r\n缺少文件：") + file)
            : QStringLiteral("所选备份中的文件已损坏，不能用来恢复，当前数据没有改变。\r\n") + file
                + QStringLiteral("\r\n") + problem->reason;
        Msg::warning(text, this);
        return;
    }
    // The files now in use become an ordinary backup first: the restore can be undone.
    QString safety;
    // If the safety copy fails, the restore is not begun. The error is raised again with a text
    // saying that the data is unchanged, followed by the original reason.
    try {
        safety = UserBackup::BackupAtFreeMoment(userDir, AppMain->BakFileIni, Clock::now());
    } catch (const EMojueError &e) {
        throw EInOutError(QStringLiteral("数据恢复没有进行：备份当前数据时出错，用户数据文件没有改变。\r\n")
                          + e.message());
    }
    TIntent restored;
    try {
        // The safety folder is passed along, and the returned record stays open until the message
        // naming that folder has been closed.
        restored = UserBackup::RestoreFiles(source, userDir, AppMain->BakFileIni, database, safety);
    } catch (...) {
        // The safety copy already exists at this point, so the folder list is refreshed to show it
        // even though the restore failed.
        lstRestoreDir->refresh();
        lstRestoreDirChange(lstRestoreDir->directory());
        throw;
    }
    // The restore's record goes once the user has been told where the safety copy is (a kill
    // before that is told at the next start), and on every way out of here.
    struct Told {
        // Refers to the local record, which is declared earlier and so outlives this object. Its
        // destructor must not let an exception out, as that would end the program; an error from
        // Finish is therefore swallowed.
        const TIntent &record;
        ~Told()
        {
            try {
                record.Finish();
            } catch (const EMojueError &) {
            }
        }
    } told{restored};
    lstRestoreDir->refresh();
    lstRestoreDirChange(lstRestoreDir->directory());
    // The window's working copies follow the restored files (open steps 4 and 5).
    LoadList(ShownList());
    // The restored ini file may hold other display values; without this, a later click on the
    // confirm button would write the old ones over them.
    LoadDisplaySettings();
    Restored = true;
    Msg::information(QStringLiteral("用户数据文件恢复成功。\r\n恢复前的数据已另存为备份，可以从这里恢复：\r\n")
                         + QDir::toNativeSeparators(QDir::cleanPath(safety)),
                     this);
    AppMain->NeedReload = true;
}

void TfrmSetup::mnuBackupDeleteDirClick()
{
    // The folder selected in the list (a single click selects, a double click opens).
    QListWidgetItem *selected = lstRestoreDir->currentItem();
    const QString folder =
        selected && selected->isSelected() ? TDirListBox::pathOf(selected) : lstRestoreDir->directory();
    // This check stands before any deletion: a folder that is not recognised as a backup of this
    // user is refused. It matters because with nothing selected the folder is the directory now
    // open in the list, which may be the user's own.
    if (!UserBackup::IsDeletableBackup(folder, CurrentUser->UserDir)) {
        Msg::warning(QStringLiteral("您选择的文件夹不是墨蕨账簿备份文件夹。\r\n请鼠标双击正确的备份文件夹。"), this,
                     Msg::KeepOnTop);
        return;
    }
    // A failed deletion may have removed part of the folder, so the lists are read again before
    // the warning.
    if (!UserBackup::DeleteBackup(folder)) {
        lstRestoreDir->refresh();
        lstRestoreDirChange(lstRestoreDir->directory());
        Msg::warning(QStringLiteral("删除备份文件夹时发生错误。\r\n请尝试在资源管理器中手工删除。"), this,
                     Msg::KeepOnTop);
        return;
    }
    // The list goes back to the user folder, the deleted folder's parent.
    lstRestoreDir->setDirectory(CurrentUser->UserDir);
    lstRestoreDir->refresh();
    lstRestoreDirChange(lstRestoreDir->directory());
    Msg::information(QStringLiteral("删除选定备份文件夹完成。"), this, Msg::KeepOnTop);
}

// ---------------------------------------------------------------------------------------------
// "数据导入"

QWidget *TfrmSetup::MakeImportTab()
{
    auto *tab = Named(new QWidget, "tabImport");
    auto *group = Named(new QGroupBox(QStringLiteral("墨蕨账簿2.0 版本数据导入"), tab), "groupImport");

    btnOpenCSV = Named(new QPushButton(QStringLiteral("打开文件"), group), "btnOpenCSV");
    btnOpenCSV->setAutoDefault(false);
    btnImport = Named(new QPushButton(QStringLiteral("开始导入"), group), "btnImport");
    btnImport->setAutoDefault(false);
    lblQuillstone20Import = Named(new QLabel(group), "lblQuillstone20Import");
    // The link's target is only a placeholder that makes the text clickable; the click handler
    // takes the address from ImportHelpUrl.
    lblQuillstone20Import->setText(QStringLiteral("<a href=\"#\">连线察看墨蕨账簿2.0版本数据导入说明</a>"));
    lblQuillstone20Import->setTextFormat(Qt::RichText);
    connect(btnOpenCSV, &QPushButton::clicked, this, [this] { RunCommand([this] { btnOpenCSVClick(); }); });
    connect(btnImport, &QPushButton::clicked, this, [this] { RunCommand([this] { btnImportClick(); }); });
    connect(lblQuillstone20Import, &QLabel::linkActivated, this,
            [this] { RunCommand([this] { lblQuillstone20ImportClick(); }); });

    pageImport = Named(new QTabWidget(group), "pageImport");
    tabImportPreview = Named(new QWidget, "tabImportPreview");
    lstImport = Named(new QListWidget(tabImportPreview), "lstImport");
    (new QVBoxLayout(tabImportPreview))->addWidget(lstImport);

    tabImportProcess = Named(new QWidget, "tabImportProcess");
    lstImportProcess = Named(new QListWidget(tabImportProcess), "lstImportProcess");
    lstImportList = Named(new QListWidget(tabImportProcess), "lstImportList");
    prgImport = Named(new QProgressBar(tabImportProcess), "prgImport");
    // A range from 0 to 0 would make the bar show endless activity, so the idle state uses 0 to 1
    // with the value 0.
    prgImport->setRange(0, 1);
    prgImport->setValue(0);
    auto *processLists = new QHBoxLayout;
    processLists->addWidget(lstImportProcess, 2);
    processLists->addWidget(lstImportList, 1);
    auto *processLayout = new QVBoxLayout(tabImportProcess);
    processLayout->addLayout(processLists, 1);
    processLayout->addWidget(prgImport);

    tabImportOptions = Named(new QWidget, "tabImportOptions");
    auto *options = Named(new QGroupBox(QStringLiteral("墨蕨账簿2.0导入选项"), tabImportOptions), "groupImportOptions");
    ckhQS20BindBigkindToNotes =
        Named(new QCheckBox(QStringLiteral("将2.0版本的\"大类\"内容导入到3.0版本的\"说明\"中"), options),
              "ckhQS20BindBigkindToNotes");
    ckhQS20BindBigkindToNotes->setChecked(true);
    (new QVBoxLayout(options))->addWidget(ckhQS20BindBigkindToNotes);
    auto *optionsLayout = new QVBoxLayout(tabImportOptions);
    optionsLayout->addWidget(options);
    optionsLayout->addStretch();

    pageImport->addTab(tabImportPreview, QStringLiteral("CSV数据察看"));
    pageImport->addTab(tabImportProcess, QStringLiteral("数据导入过程"));
    pageImport->addTab(tabImportOptions, QStringLiteral("选项"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOpenCSV);
    buttons->addWidget(btnImport);
    buttons->addStretch();
    buttons->addWidget(lblQuillstone20Import);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(buttons);
    groupLayout->addWidget(pageImport, 1);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(group);
    return tab;
}

void TfrmSetup::ClearImport()
{
    lstImport->clear();
    lstImportList->clear();
    lstImportProcess->clear();
    // With no file open there is nothing to import, so the button is hidden and m_importFile is
    // emptied below. btnImportClick tests that pointer as well.
    btnImport->hide();
    prgImport->setRange(0, 1);
    prgImport->setValue(0);
    m_importFile.reset();
}

void TfrmSetup::btnOpenCSVClick()
{
    // The dialog starts in the folder of the CSV file used last. A cancelled dialog gives an empty
    // path and changes nothing.
    const QString path = FileDialogs::getOpenFileName(this, QString(), QFileInfo(AppMain->CsvFileName).absolutePath(),
                                                      QStringLiteral("CSV文件 (*.csv *.CSV)"));
    if (path.isEmpty())
        return;
    // Read before anything changes: a file that cannot be read leaves the preview as it was.
    auto file = std::make_shared<CsvImport::TCsvFile>(CsvImport::Open(path));
    AppMain->CsvFileName = path;
    m_importFile = file;
    lstImport->clear();
    lstImport->addItems(file->Preview);
    // A long file shows only its first lines, so a greyed line at the end says so. It is display
    // text only and is not part of what is imported.
    if (!file->PreviewWhole) {
        auto *more = new QListWidgetItem(
            QStringLiteral("……（文件较长，这里只显示前%1行；导入时读取全部内容）").arg(CsvImport::PreviewLineCount),
            lstImport);
        more->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    btnImport->show();
    pageImport->setCurrentWidget(tabImportPreview);
}

bool TfrmSetup::ImportMayStart(const CsvImport::TCsvFile &file)
{
    // The preview and the size belong to the file as it was opened. If it has changed since, the
    // user would import something other than what was shown, so it has to be opened again.
    if (!file.Unchanged()) {
        Msg::warning(QStringLiteral("文件“%1”在打开之后被修改过，请重新打开文件后再导入。")
                         .arg(QDir::toNativeSeparators(file.Path)),
                     this);
        return false;
    }
    // The ledger takes several times the file's bytes: a file the disk cannot take is refused
    // before anything is written.
    const QStorageInfo disk(CurrentUser->UserDir);
    // When the disk cannot be identified the refusal text stays empty and the import may go on;
    // only a known shortage of space stops it.
    const QString noRoom =
        disk.isValid() ? CsvImport::RoomRefusal(file.Path, file.Size, disk.bytesAvailable()) : QString();
    if (!noRoom.isEmpty()) {
        Msg::warning(noRoom, this);
        return false;
    }
    return true;
}

void TfrmSetup::SetImportRunning(bool running)
{
    // A backup would copy the database half written, a restore would replace it under the import.
    m_importing = running;
    btnImport->setEnabled(!running);
    btnOpenCSV->setEnabled(!running);
    btnClose->setEnabled(!running);
    // The import tab stays enabled, as it shows the progress. The others are locked while the
    // import runs and opened again after it.
    for (int i = 0; i < pageSetup->count(); ++i) {
        if (pageSetup->widget(i) != tabImport)
            pageSetup->setTabEnabled(i, !running);
    }
}

void TfrmSetup::btnImportClick()
{
    // Guards against a second start while one is running and against a start without an opened
    // file.
    if (m_importing || !m_importFile)
        return;
    pageImport->setCurrentWidget(tabImportProcess);
    lstImportProcess->clear();
    // A copy, so that the import keeps its data about the file even if m_importFile is replaced.
    const CsvImport::TCsvFile file = *m_importFile;
    const QString shownPath = QDir::toNativeSeparators(file.Path);
    if (!ImportMayStart(file))
        return;
    // The option is read once before the start; changing the box during the import has no effect
    // on it.
    const bool bind = ckhQS20BindBigkindToNotes->isChecked();

    SetImportRunning(true);
    // Unlocks the window on every way out, the early returns and exceptions included. It is made
    // right after the lock, so an error while opening the database does not leave the window
    // locked.
    struct Restore {
        TfrmSetup *window;
        ~Restore() { window->SetImportRunning(false); }
    } restore{this};

    TSqlConnection *db = frmDbMain->dbImport;
    db->open(CurrentUser->UserDir + db->DatabaseName);
    lstImportProcess->addItem(QStringLiteral("数据库连接成功"));
    lstImportProcess->addItem(QStringLiteral("开始导入csv文件数据..."));
    prgImport->setRange(0, 1000);
    prgImport->setValue(0);
    // Cancelled is the starting value; only a run that reports Done goes on to Finish.
    ProgressRun::TResult outcome = ProgressRun::Cancelled;
    CsvImport::TImportResult result;
    // Held in an optional so that the run can be ended explicitly before the connection it uses is
    // closed. Both the success path and the failure path keep that order.
    std::optional<CsvImport::TCsvImportRun> run;
    // An import ended by an error: rolled back unless its rows may be in already, the connection
    // closed, and the progress list says what became of the rows and why.
    auto failed = [this, db, &run](const QString &why) {
        // Has to be asked before the reset, which destroys the run. A run that was never created
        // counts as having stored nothing.
        const bool rowsMayBeIn = run && run->RowsMayBeIn();
        run.reset();
        db->close();
        lstImportProcess->addItem(rowsMayBeIn ? QStringLiteral("数据导入没有全部完成：")
                                              : QStringLiteral("数据导入失败，没有导入任何数据。原因："));
        // The reason may have several lines, and each becomes its own row: "a", a line break and
        // "b" give two rows, while empty lines are dropped.
        for (const QString &line : why.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lstImportProcess->addItem(line);
    };
    try {
        // Read and inserted a slice at a time from the event loop: the windows stay responsive
        // and the import can be cancelled until its last step, which nothing interrupts.
        run.emplace(file.Path, db, CurrentUser->UserDir, bind);
        outcome = ProgressRun::Run(
            this, QStringLiteral("dlgImportProgress"), QStringLiteral("正在导入数据……"),
            [&run] { return run->Step(ImportSliceMs); },
            [this, &run] {
                const double done = run->Fraction();
                // The bar counts thousandths, so half of the work gives 500. The fraction itself
                // is returned for the progress window.
                prgImport->setValue(int(done * 1000));
                return done;
            },
            [&run] {
                // The indexes made again take a while after the last row: said, so that the
                // window is not taken for one that hangs.
                return run->MakingIndexes() ? QStringLiteral("正在重建索引……") : QStringLiteral("正在导入数据……");
            });
        if (outcome == ProgressRun::Done) {
            AppMain->NeedReload = true; // the rows may be in even when a later step fails
            // The window is painted while the rows are committed (what is typed or clicked meanwhile
            // waits: nothing stops the commit).
            result = run->Finish([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20); });
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory brings no useful text of its own, so a message naming the file is
        // made, shown in the process list and raised as EInOutError.
        const QString why = QStringLiteral("内存不足，无法导入文件“%1”。\r\n没有导入任何数据。").arg(shownPath);
        failed(why);
        throw EInOutError(why);
    } catch (const EMojueError &e) {
        failed(e.message());
        throw;
    } catch (...) {
        failed(QString());
        throw;
    }
    run.reset();
    db->close();
    // Cancelling is not an error: the user gets a plain notice, and NeedReload is left as it was.
    if (outcome == ProgressRun::Cancelled) {
        lstImportProcess->addItem(QStringLiteral("数据导入已取消，没有导入任何数据"));
        Msg::information(QStringLiteral("数据导入已取消，没有导入任何数据。"), this);
        return;
    }
    ReportImportDone(result);
}

void TfrmSetup::ReportImportDone(const CsvImport::TImportResult &result)
{
    lstImportProcess->addItem(QStringLiteral("数据库数据导入完成"));
    // The value set during the run is cut to a whole number, so 0.9996 would stop at 999; the end
    // is set to exactly full.
    prgImport->setValue(1000);
    ShowImportedItems(result);
    QString done = QStringLiteral("数据导入完成。");
    // Items that could not be stored in the list do not make the import fail; their number is
    // added to the closing message.
    if (result.ItemsLeftOut > 0)
        done += QStringLiteral("\r\n有%1个列表项目含有列表文件无法保存的字符（如生僻字、其他语言的文字或特殊空格），"
                               "没有加入列表；收支记录中的这些内容保持原样。")
                    .arg(result.ItemsLeftOut);
    Msg::information(done, this);
}

void TfrmSetup::ShowImportedItems(const CsvImport::TImportResult &result)
{
    const QString prefix = QStringLiteral("shouzhi");
    // Goes through the lists the import touched, which are identified by their keys. Only the two
    // keys tested below have captions of their own; any other key is called 分配到.
    for (const auto &[key, items] : result.Items) {
        Q_UNUSED(items)
        const QString caption = key == QLatin1String("zhichu") ? QStringLiteral("支出")
            : key == QLatin1String("shouru")                   ? QStringLiteral("收入")
                                                               : QStringLiteral("分配到");
        lstImportProcess->addItem(QStringLiteral("开始导入用户的") + caption + QStringLiteral("项目..."));
        // The list is read back from the user's list file and not from the result, so the box
        // shows what was stored. Each round fills the same box, which ends up showing the last
        // list.
        FillListBox(lstImportList, TMain::ListItems(prefix, key, CurrentUser->ListIni));
        lstImportProcess->addItem(QStringLiteral("用户") + caption + QStringLiteral("项目导入完毕"));
    }
    AppMain->NeedReload = true;
}

void TfrmSetup::lblQuillstone20ImportClick()
{
    // An address that is empty or has another scheme, such as file, makes the click do nothing;
    // only web addresses are opened.
    const QUrl url(ImportHelpUrl.trimmed());
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        Shell::openUrl(url);
}

// ---------------------------------------------------------------------------------------------
// Closing

void TfrmSetup::closeEvent(QCloseEvent *event)
{
    // An import runs inside this window's event handling: the window stays until it ends.
    if (m_importing) {
        event->ignore();
        return;
    }
    // QDialog answers a close request on a visible window by calling reject(), so the title bar
    // and the close button also pass the question about unsaved list changes.
    QDialog::closeEvent(event);
}

void TfrmSetup::reject()
{
    // Esc calls reject() without a close event, so the running import has to be tested here too.
    if (m_importing)
        return;
    // However the window is closed (关闭, Esc, the title bar): list changes not saved are not
    // dropped without a question.
    if (!SettleListChanges())
        return;
    // Reached only when SettleListChanges allows it; this call hides the dialog and ends its modal
    // run.
    QDialog::reject();
}
