/*
 * Runs a dialog for one budget row and moves its values between the controls and the shared engine
 * MoneyBudget. The engine's EditMode, set before the window is shown, decides the path: FormShow
 * prepares the fields for adding or modifying, KeyTexts takes the key from the controls or from
 * the stored strings, and a save inserts or updates. ShowModify has to run before KeyTexts is used
 * in modify mode, because it fills those strings. After a successful write the engine's query is
 * reopened, and the dialog closes or is emptied for the next entry.
 */
#include "entry/uBudgetInput.h"

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TFieldExit.h"
#include "platform/TListWidgets.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "platform/ValueText.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Starts null and is not set by the constructor; the code that makes the window assigns it.
TfrmBudgetInput *frmBudgetInput = nullptr;

namespace {

const QString kTitle = QStringLiteral("预算");
const QString kAmountFormat = QStringLiteral(",#.##");

// A label of this window's width.
QLabel *FieldLabel(const QString &text, QWidget *parent, int x, int y, int w = 96)
{
    return TEntryForm::MakeLabel(text, parent, x, y, w);
}

// The amounts of this window: display format ",#.##"; the used amount and the percentage only shown.
TNumericEdit *makeAmount(QWidget *parent, const QString &name, bool readOnly)
{
    TNumericEdit *edit = TEntryForm::MakeAmount(parent, name);
    edit->setDisplayFormat(kAmountFormat);
    // Read-only alone would still let Tab or a click land in the field, so the focus policy is
    // dropped as well.
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    return edit;
}

} // namespace

QString TfrmBudgetInput::ZeroBudgetMessage()
{
    return QStringLiteral("预算中金额输入不允许为0，请重新输入。");
}

QString TfrmBudgetInput::DuplicateMessage()
{
    return QStringLiteral("已经有同年同月的该项目预算设置，不能重复输入。\r\n请修改后重新输入。");
}

QString TfrmBudgetInput::NoteHint()
{
    return QStringLiteral("\"预算\"中的记录不能重复，修改的话只能修改预算金额。\r\n"
                          "\"实际已发生金额\"和\"完成百分比\"是自动计算的，不需要输入。");
}

QStringList TfrmBudgetInput::YearItems()
{
    // The list always reaches next year, so that the current year can be chosen.
    const int last = qMax(2011, Clock::today().year() + 1);
    QStringList items;
    for (int y = FirstYear; y <= last; ++y)
        items << QString::number(y);
    return items;
}

TfrmBudgetInput::~TfrmBudgetInput()
{
    // A second instance being destroyed must not clear the pointer to the one in use.
    if (frmBudgetInput == this)
        frmBudgetInput = nullptr;
}

TfrmBudgetInput::TfrmBudgetInput(QWidget *parent) : TEntryForm(parent)
{
    setObjectName(QStringLiteral("frmBudgetInput"));
    setWindowTitle(QStringLiteral("收支预算"));
    BuildFields();
    BuildButtons();

    const QList<QWidget *> order{cboYear, cboMonth,    cboSubKind,    txtMoneyBudget,
                                 txtNote, btnSaveQuit, btnSaveRecord, btnClose};
    // Each call links only two neighbours, so the chain has to be built from front to back. The
    // two calculated fields are left out of it.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The tag is 1000 plus the column number, the same numbering that ForgetUnboundValues searches
    // by and ShowModify reads as columns 2 to 4.
    BindColumn(cboYear, 1002);
    BindColumn(cboMonth, 1003);
    BindColumn(cboSubKind, 1004);
    BindColumn(txtMoneyBudget, 1005);
    BindColumn(txtNote, 1008);

    WatchExit(txtMoneyBudget);
    WatchExit(txtNote);
    connect(this, &TEntryForm::fieldExit, this, [this](QWidget *field) {
        // Leaving the amount queries the engine, so it goes through RunCommand; the note handler
        // only checks text and sets a flag.
        if (field == txtMoneyBudget)
            RunCommand([this] { txtMoneyBudgetExit(); });
        else if (field == txtNote)
            txtNoteExit();
    });

    FinishSetup();
    setFixedSize(440, 330);
}

void TfrmBudgetInput::BuildFields()
{
    groupShouZhiInput = new QGroupBox(QStringLiteral("预算规划"), this);
    groupShouZhiInput->setObjectName(QStringLiteral("groupShouZhiInput"));
    groupShouZhiInput->setGeometry(8, 6, 424, 216);
    QWidget *g = groupShouZhiInput;

    FieldLabel(QStringLiteral("年："), g, 6, 24);
    cboYear = MakeCombo(g, QStringLiteral("cboYear"), false);
    cboYear->setGeometry(106, 24, 90, 24);
    cboYear->addItems(YearItems());
    FieldLabel(QStringLiteral("月："), g, 200, 24, 60);
    cboMonth = MakeCombo(g, QStringLiteral("cboMonth"), false);
    cboMonth->setGeometry(264, 24, 60, 24);
    // The months carry no leading zero, which lets ShowAdd and ShowModify find them with
    // QString::number.
    for (int m = 1; m <= 12; ++m)
        cboMonth->addItem(QString::number(m));

    FieldLabel(QStringLiteral("类别："), g, 6, 56);
    cboSubKind = MakeCombo(g, QStringLiteral("cboSubKind"), true);
    cboSubKind->setGeometry(106, 56, 218, 24);

    FieldLabel(QStringLiteral("预算金额："), g, 6, 88);
    txtMoneyBudget = makeAmount(g, QStringLiteral("txtMoneyBudget"), false);
    txtMoneyBudget->setGeometry(106, 88, 218, 24);

    FieldLabel(QStringLiteral("实际发生金额："), g, 6, 120);
    txtMoneyReal = makeAmount(g, QStringLiteral("txtMoneyReal"), true);
    txtMoneyReal->setGeometry(106, 120, 218, 24);

    FieldLabel(QStringLiteral("完成百分比："), g, 6, 152);
    txtPercent = makeAmount(g, QStringLiteral("txtPercent"), true);
    txtPercent->setGeometry(106, 152, 218, 24);
    auto *percentSign = new QLabel(QStringLiteral("%"), g);
    percentSign->setGeometry(328, 152, 20, 22);

    FieldLabel(QStringLiteral("说明："), g, 6, 184);
    txtNote = MakeEdit(g, QStringLiteral("txtNote"), 80);
    txtNote->setGeometry(106, 184, 306, 24);

    Label5 = MakeNote(QString(NoteHint()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(12, 226, 420, 50);
}

void TfrmBudgetInput::BuildButtons()
{
    btnSaveQuit = new QPushButton(QStringLiteral("增加后确认"), this);
    btnSaveQuit->setObjectName(QStringLiteral("btnSaveQuit"));
    btnSaveQuit->setGeometry(86, 286, 110, 30);
    btnSaveRecord = new QPushButton(QStringLiteral("继续增加"), this);
    btnSaveRecord->setObjectName(QStringLiteral("btnSaveRecord"));
    btnSaveRecord->setGeometry(204, 286, 110, 30);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(322, 286, 110, 30);
    // Both save buttons share one handler; the pointer passed along tells it whether to close or
    // to go on with another entry.
    connect(btnSaveQuit, &QPushButton::clicked, this, [this] { btnSaveQuitClick(btnSaveQuit); });
    connect(btnSaveRecord, &QPushButton::clicked, this, [this] { btnSaveQuitClick(btnSaveRecord); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------
// Show

void TfrmBudgetInput::FormShow()
{
    // An EditMode other than these two leaves the fields untouched.
    RunCommand([this] {
        if (MoneyBudget->EditMode == emAdd)
            ShowAdd();
        else if (MoneyBudget->EditMode == emModify)
            ShowModify();
    });
}

void TfrmBudgetInput::ClearAmounts()
{
    txtMoneyBudget->setValue(0);
    txtMoneyReal->setValue(0);
    txtPercent->setValue(0);
    txtNote->clear();
    // Blanking comes after the zeros, so budget and percentage look empty while the used amount
    // shows 0. A blank amount still reads as 0, so the zero check of a save catches it.
    txtMoneyBudget->setBlank();
    txtPercent->setBlank();
}

void TfrmBudgetInput::ShowAdd()
{
    // The window is reused and ShowModify locks these three. They must be enabled before setFocus
    // below, because a disabled widget does not take the focus.
    for (QWidget *w :
         {static_cast<QWidget *>(cboYear), static_cast<QWidget *>(cboMonth), static_cast<QWidget *>(cboSubKind)})
        w->setEnabled(true);
    const QDate today = Clock::today();
    // The list is rebuilt at each showing: the year may have changed since the window was made,
    // and ShowModify may have appended a stored year from outside the range.
    cboYear->clear();
    cboYear->addItems(YearItems());
    cboYear->setCurrentIndex(cboYear->findText(QString::number(today.year())));
    cboYear->setFocus();
    cboMonth->setCurrentIndex(cboMonth->findText(QString::number(today.month())));
    FillCombo(cboSubKind, TMain::ListItems(QStringLiteral("shouzhi"), QStringLiteral("zhichu"), CurrentUser->ListIni),
              true);
    ClearAmounts();
    RecordCounter = 1;
    setWindowTitle(EntryCaption(kTitle, emAdd, RecordCounter));
    btnSaveQuit->setText(QStringLiteral("增加后确认"));
    btnSaveRecord->setText(QStringLiteral("继续增加"));
    btnSaveRecord->setVisible(true);
}

void TfrmBudgetInput::ShowModify()
{
    TMoney *m = MoneyBudget;
    for (QWidget *w :
         {static_cast<QWidget *>(cboYear), static_cast<QWidget *>(cboMonth), static_cast<QWidget *>(cboSubKind)})
        w->setEnabled(false);
    // Starting from the plain list also drops a year that an earlier modify appended.
    cboYear->clear();
    cboYear->addItems(YearItems());
    FillCombo(cboSubKind, TMain::ListItems(QStringLiteral("shouzhi"), QStringLiteral("zhichu"), CurrentUser->ListIni),
              true);
    // Without a row under the grid's cursor nothing is loaded: the fields show no earlier row, and
    // a save changes nothing.
    if (!m->Grid || m->Grid->currentSourceRow() < 0) {
        // The engine keeps its values between showings, so they are wiped before the load and show
        // steps below. FieldDefs is counted from 1, and column 1 gets the explicit null instead of
        // an empty QVariant.
        for (int i = 1; i <= m->FieldCount; ++i)
            m->FieldDefs[i].CurrentValue = QVariant();
        if (m->FieldCount >= 1)
            m->FieldDefs[1].CurrentValue = NullValue();
    }
    m->LoadRowFromGrid();
    m->ShowRowInForm();
    // A column number outside the engine's fields gives an empty text, which the steps below treat
    // as nothing stored.
    auto stored = [m](int column) {
        return column >= 1 && column <= m->FieldCount ? ValueToText(m->FieldDefs[column].CurrentValue) : QString();
    };
    // These copies stay the key for the whole modify, whatever the locked boxes manage to display.
    m_year = stored(2);
    m_month = stored(3);
    m_subKind = stored(4);
    // A stored year or month outside the lists, or a sub-kind no longer in the pick list, is shown
    // as it is stored.
    if (!m_year.isEmpty() && cboYear->currentText() != m_year) {
        cboYear->addItem(m_year);
        cboYear->setCurrentIndex(cboYear->count() - 1);
    }
    // A stored "03" differs from the item "3", so it is turned into the number 3 and found that
    // way. A text that is no number becomes 0, matches no month and leaves no item selected. The
    // key keeps the stored spelling in both cases.
    if (!m_month.isEmpty() && cboMonth->currentText() != m_month)
        cboMonth->setCurrentIndex(cboMonth->findText(QString::number(m_month.trimmed().toInt())));
    // Items are matched without regard to letter case, so the selected item may be spelled
    // differently from the stored text; this puts the stored spelling back.
    if (cboSubKind->currentText() != m_subKind)
        cboSubKind->setEditText(m_subKind);
    setWindowTitle(EntryCaption(kTitle, emModify));
    btnSaveQuit->setText(QStringLiteral("修改后确认"));
    btnSaveRecord->setVisible(false);
    txtMoneyBudget->setFocus();
    // Zeroed first so that, with no row loaded and therefore an empty year, figures of an earlier
    // budget do not stay on show.
    txtMoneyReal->setValue(0);
    txtPercent->setValue(0);
    if (!m_year.isEmpty())
        ShowProgress(txtMoneyBudget->value());
}

// ---------------------------------------------------------------------------------------------
// Fields

void TfrmBudgetInput::KeyTexts(QString &year, QString &month, QString &subKind) const
{
    if (MoneyBudget->EditMode == emModify) {
        year = m_year;
        month = m_month;
        subKind = m_subKind;
        return;
    }
    year = cboYear->currentText();
    month = cboMonth->currentText();
    subKind = cboSubKind->currentText();
}

void TfrmBudgetInput::ShowProgress(double budget)
{
    QString year, month, subKind;
    KeyTexts(year, month, subKind);
    double real = 0, percent = 0;
    // The engine returns both results through its last two arguments. The budget is passed in by
    // the caller, so an amount not yet saved can be measured.
    MoneyBudget->BudgetProgress(year, month, subKind, budget, real, percent);
    txtMoneyReal->setValue(real);
    txtPercent->setValue(percent);
}

void TfrmBudgetInput::txtMoneyBudgetExit()
{
    QString year, month, subKind;
    KeyTexts(year, month, subKind);
    const double amount = txtMoneyBudget->value();
    // A blank or zero amount skips the query and leaves the figures as they are, as does a modify
    // without a loaded row, whose year is empty.
    if (amount > 0 && !year.isEmpty())
        ShowProgress(amount);
}

void TfrmBudgetInput::txtNoteExit()
{
    // The flag lives in the engine and outlasts this call, so a refusal from an earlier exit is
    // cleared before the text is checked again.
    MoneyBudget->InputValid = true;
    if (ShowApostropheRefusal(txtNote))
        MoneyBudget->InputValid = false;
    if (!MoneyBudget->InputValid)
        TFieldExit::ReturnFocus(txtNote); // the text selected
}

// ---------------------------------------------------------------------------------------------
// Save

void TfrmBudgetInput::ForgetUnboundValues()
{
    TMoney *m = MoneyBudget;
    // A row loaded for a modify leaves its values in the engine, and an insert would otherwise
    // carry them along. Columns with a control are refilled from the form, and those the database
    // fills itself are left alone. For example, column 5 has the control tagged 1005 and keeps its
    // value.
    for (int i = 1; i <= m->FieldCount; ++i)
        if (!m->FieldDefs[i].isFilledByDatabase() && !FindControlByTag(FieldTagBase + i))
            m->FieldDefs[i].CurrentValue = QVariant();
}

void TfrmBudgetInput::UpdateAmountAndNote()
{
    TMoney *m = MoneyBudget;
    // Only the amount and the note take part; the listed columns come back afterwards.
    QList<bool> visible;
    const int amount = m->ColumnOf(QStringLiteral("money_budget"));
    const int note = m->ColumnOf(QStringLiteral("note"));
    for (int i = 1; i <= m->FieldCount; ++i) {
        visible << m->FieldDefs[i].Visible;
        // The flag is only ever narrowed: a column that was already hidden stays out of the update
        // even if it is the amount or the note.
        m->FieldDefs[i].Visible = m->FieldDefs[i].Visible && (i == amount || i == note);
    }
    // The destructor puts the flags back even when UpdateFromForm throws. It reads the list by
    // reference, which works because the list is declared earlier and so destroyed later. Flag i
    // is stored at position i - 1. The flags are back before the caller rebuilds the select and
    // the grid columns.
    struct Restore {
        TMoney *m;
        const QList<bool> &flags;
        ~Restore()
        {
            for (int i = 1; i <= m->FieldCount && i <= flags.size(); ++i)
                m->FieldDefs[i].Visible = flags.at(i - 1);
        }
    } restore{m, visible};
    m->UpdateFromForm();
}

void TfrmBudgetInput::btnSaveQuitClick(QPushButton *sender)
{
    TMoney *m = MoneyBudget;
    if (RefuseBeyondRange(txtMoneyBudget))
        return;
    if (txtMoneyBudget->value() == 0.0) {
        Msg::warning(ZeroBudgetMessage(), this, Msg::KeepOnTop);
        txtMoneyBudget->setFocus();
        return;
    }
    // Set inside the command but acted on after it, so the message box opens once RunCommand has
    // returned.
    bool duplicate = false;
    const bool saved = RunCommand([&] {
        if (m->EditMode == emAdd) {
            QString year, month, subKind;
            KeyTexts(year, month, subKind);
            // Only an add needs this count, since a modify cannot change the key. It runs before
            // the insert, and a match returns without touching the engine's values or the query.
            if (m->QueryCount(QStringLiteral("select count(*) as count from budget where year = ? and month = ? "
                                             "and subkind = ?"),
                              {year, month, subKind})
                > 0) {
                duplicate = true;
                return;
            }
            ForgetUnboundValues();
            m->InsertFromForm();
        } else if (m->EditMode == emModify) {
            UpdateAmountAndNote();
        }
        // The select is rebuilt and reopened before the grid columns are set up, so the grid shows
        // the row just written.
        m->BuildSelect();
        m->OpenQuery();
        m->SetupGridColumns();
    });
    if (duplicate) {
        Msg::warning(DuplicateMessage(), this, Msg::KeepOnTop);
        cboYear->setFocus();
        return;
    }
    if (!saved)
        return; // the window stays open with its contents
    if (sender == btnSaveQuit) {
        accept();
        return;
    }
    // Only an add gets here, because the other button is hidden in a modify. Year, month and
    // sub-kind keep their values, so saving again without changing one of them is refused as a
    // duplicate. The counter in the caption goes from 1 to 2 after the first such save.
    cboYear->setFocus();
    ClearAmounts();
    ++RecordCounter;
    setWindowTitle(EntryCaption(kTitle, emAdd, RecordCounter));
}
