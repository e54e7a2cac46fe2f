#pragma once
// The income/expense entry window frmShouZhiInput: one modal window, made at program start and
// reused, that adds a ledger entry or modifies the one under the ledger grid's cursor through
// the ledger engine MoneyShouZhi. The main window sets MoneyShouZhi->EditMode (1000 add, 1001
// modify) and shows it; the window writes through the engine and reopens the engine's query.
//
// The controls bound to the columns of shouzhi (Tag 1000 + column number):
//   1002 datDate, 1003 cboKind, 1004 cboSubKind, 1005 txtMoney, 1006 cboPaymode,
//   1007 cboCardType, 1008 txtNote, 1009 cboRepeat, 1010 cboCurrencyMark,
//   1011 txtExchangeRate, 1012 txtForeignCurrency, 1013 cboApplyTo, 1014 txtSource.
//
// Beside the fields it has the quick-input slots (Ctrl+0 to Ctrl+4, kept in my.ini
// [szfastinput]) and the note suggestions under the note field.
//
// Two panels open over the main group, and both start hidden at every showing:
// - the budget panel panBudget (btnBudget): the month's budget of the sub-kind, the amount spent
//   and the percentage, computed when it opens;
// - the goods-price panel panelPrice (btnPrincMode): the amount as unit price times quantity of
//   a goods, with the goods' earlier prices; its close button writes the note and records a new
//   unit price in table price through MoneyPrice at once, whatever becomes of the entry. Its
//   controls carry no column binding.
#include "entry/TEntryForm.h"

#include <QList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;
class QFrame;
class TDateEdit;
class TNumericEdit;
class TPickCombo;

class TSuggestSearch;

class TfrmShouZhiInput : public TEntryForm {
    Q_OBJECT
public:
    explicit TfrmShouZhiInput(QWidget *parent = nullptr);
    // Sets frmShouZhiInput back to nullptr when it names this window.
    ~TfrmShouZhiInput() override;

    // Window state.
    bool ExtendWin = false;
    bool AdvancedInput = true;
    int SlotCount = 0;
    bool PricePanelShown = false;

    // ---- fields (Tag 1002 to 1014) ----
    TDateEdit *datDate;
    TPickCombo *cboKind;
    TPickCombo *cboSubKind;
    TNumericEdit *txtMoney;
    TPickCombo *cboPaymode;
    TPickCombo *cboCardType;
    QLineEdit *txtNote;
    TPickCombo *cboRepeat;
    TPickCombo *cboCurrencyMark;
    TNumericEdit *txtExchangeRate;
    TNumericEdit *txtForeignCurrency;
    TPickCombo *cboApplyTo;
    QLineEdit *txtSource;

    // ---- frame ----
    QGroupBox *groupShouZhiInput;
    QGroupBox *groupForeignCurrency;
    QGroupBox *groupAdvance;
    QLabel *lblCardType;
    QLabel *Label4;
    QPushButton *btnSaveQuit;
    QPushButton *btnSaveRecord;
    QPushButton *btnClose;
    QToolButton *btnExtendWin;
    QToolButton *btnShowAdvancedInput;
    QToolButton *btnPrincMode;
    QPushButton *btnBudget;
    QFrame *panBudget;
    QFrame *panelPrice;

    // ---- budget panel ----
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *lblMoneyBudget;
    QLabel *lblMoneyReal;
    QLabel *lblBudgetPercent;

    // ---- goods-price panel (no column binding) ----
    TPickCombo *cboGoodsName;
    TPickCombo *cboUnitName;
    TNumericEdit *txtGoodsPrice;
    TNumericEdit *txtGoodsCount;
    QLabel *Label12;
    QListWidget *lstGoodsPrice;
    QPushButton *btnPriceClosePanel;

    // ---- quick input and suggestions ----
    QTabWidget *pageShouzhi;
    QWidget *tabSZFastInput;
    QWidget *tabSZFastInputSetup;
    QGroupBox *groupSZFastInput;
    QLabel *lblSZFastInputHotkey;
    QLineEdit *txtSZFastInputNote;
    QGroupBox *groupSZFastInputSetup;
    QButtonGroup *SlotChoice;
    QPushButton *btnSZFastInputSave;
    QListWidget *lstNoteMatch;

    // ---- handlers ----
    void ApplyExtendWin();
    void ApplyAdvancedInput();
    void cboKindClick();
    void cboPaymodeClick();
    void cboSubKindNotInList(TPickCombo *combo, const QString &text);
    void cboSubKindExit(QWidget *field);
    void btnSaveRecordClick(QPushButton *sender);
    void btnExtendWinClick();
    void btnShowAdvancedInputClick();
    // Whether a currency counts as chosen: an item of the currency list is selected.
    bool CurrencyChosen() const;

    void LoadQuickSlots();
    void btnSZFastInputSaveClick();
    void ApplyQuickSlot(int slot);
    QList<QPushButton *> SlotButtons() const { return m_slotButtons; }
    QList<QLabel *> SlotLabels() const { return m_slotLabels; }

    // The suggestions for the note as it stands (hidden for an empty note). Typing in the note
    // field (keys and input-method commits alike) runs it once typing pauses for NotePauseMs.
    void txtNoteKeyUp();
    static constexpr int NotePauseMs = 150;
    QTimer *tmrNoteMatch;
    // Runs the suggestion search on a thread of its own; its answer shows only while the note
    // still holds the text searched for.
    TSuggestSearch *NoteSearch;
    // Takes the selected suggestion into the note field.
    void lstNoteMatchPick();

    void btnBudgetClick();
    void btnPrincModeClick();
    void LoadPriceHistory();
    void cboGoodsNameClick();
    void cboGoodsNameNotInList(TPickCombo *combo, const QString &text);
    void lstGoodsPriceDblClick();
    void txtGoodsCountKeyUp();
    void btnPriceClosePanelClick();

    // The digit of a key of the main keyboard's digit row (0 to 9; -1 for any other key), also
    // when Shift makes the key report its shifted symbol.
    static int MainKeyboardDigit(const QKeyEvent *event);
    // The window's own texts, shared with the tests.
    static QString PlanEntryMessage();
    // A derived amount (foreign amount × rate) beyond the amount field's range.
    static QString AmountRangeMessage();

protected:
    void FormShow() override;
    void FormClose() override;
    void FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMainGroup();
    void BuildExtraGroups();
    void BuildButtons();
    void BuildQuickInput();
    void BuildBudgetPanel();
    void BuildPricePanel();
    void SetTabOrder();
    void ShowAdd();
    void ShowModify();
    void LoadSubKindsByKind();
    void RemoveSlotControls();
    void ResetForNextEntry();
    void ShowNoteMatches();

    void txtNoteChange();

    QList<QPushButton *> m_slotButtons;
    QList<QLabel *> m_slotLabels;
    QList<QRadioButton *> m_slotRadios;
};

// The one income/expense entry window, made by the program block and kept for its whole life.
extern TfrmShouZhiInput *frmShouZhiInput;
