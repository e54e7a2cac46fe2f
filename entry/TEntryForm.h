#pragma once
// The shared frame of the entry windows (income/expense, transfer, budget, price, plan entry):
// - column binding: BindColumn() gives a control the Tag 1000 + column number (the integer
//   property "tag") and records it; controls are kept in the order they were bound, and
//   FindControlByTag() returns the first one bound with a Tag;
// - fields watched with WatchExit() report fieldExit(field) when the user leaves them for
//   another control of the window (TFieldExit);
// - Enter in an edit, combo box or date field moves the focus to the next field; Enter on a
//   focused push button presses that button (there is no default button), except on a panel
//   toggle (MoveOnEnter), where it moves on as in a field;
// - FormShow() runs at every showing and FormClose() however the window closes (a close
//   button, the title bar, Esc, accept or reject all end in done());
// - FormKeyDown() sees every key pressed in the window first (key preview); it never eats it;
// - the captions, the continued-entry counter, the zero-amount question and the apostrophe
//   refusal that every entry window shares.
#include <QDialog>
#include <QList>
#include <QPointer>

#include "entry/TTaggedBinding.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TFieldExit;
class TMoney;
class TNumericEdit;
class TPickCombo;

// The window is the engine's binding to its controls (TTaggedBinding: InputForm = the window).
class TEntryForm : public QDialog, public TTaggedBinding {
    Q_OBJECT
public:
    explicit TEntryForm(QWidget *parent = nullptr);
    ~TEntryForm() override;

    // The entry number shown in the add caption after "继续增加"; 1 at every add showing.
    int RecordCounter = 1;

    void BindColumn(QWidget *control, int tag);
    QWidget *FindControlByTag(int tag) const;
    QList<QWidget *> BoundControls() const;

    // "墨蕨账簿-<title>-增加记录" (with "-输入第<n>记录" from the second entry on) or
    // "墨蕨账簿-<title>-修改记录"; edit mode 1000 adds, 1001 modifies.
    static QString EntryCaption(const QString &moduleTitle, int editMode, int counter = 1);
    // The amount 0 asks "请确认是否要输入一条金额为零的记录？" (No the default); No puts the
    // focus on the amount field and gives false. Other amounts give true without a question.
    static bool ConfirmZeroAmount(double amount, QWidget *amountField);
    // The largest amount an amount field takes, and the smallest (-MaxAmount) unless the field says
    // otherwise. An amount field has no length limit: every amount of its range can be typed,
    // pasted or committed by an input method, with its sign, separators and decimals, and one
    // beyond the range is refused when it is saved, never cut to fit.
    static constexpr double MaxAmount = 999999999999.0001;
    // A numeric field whose text is neither blank nor a number ("-", "-.", ",") gets the message
    // NotANumberMessage(), its text selected and the focus; gives true when it did.
    static bool RefuseNotANumber(TNumericEdit *field);
    static QString NotANumberMessage();
    // A numeric field holding a number outside minimum..maximum (TNumericEdit::isBeyond) gets the
    // message BeyondRangeMessage(minimum, maximum), its text selected and the focus; gives true
    // when it did.
    static bool RefuseBeyondRange(TNumericEdit *field, double minimum = -MaxAmount, double maximum = MaxAmount);
    static QString BeyondRangeMessage(double minimum = -MaxAmount, double maximum = MaxAmount);
    // RefuseBeyondRange, then RefuseNotANumber.
    static bool RefuseBadAmount(TNumericEdit *field, double minimum = -MaxAmount, double maximum = MaxAmount);
    // A field whose text holds "'" gets the message "输入的内容中有不合法字符，请重新输入。";
    // gives true when it did. The caller then hands the focus back with TFieldExit::ReturnFocus.
    static bool ShowApostropheRefusal(const QWidget *field);
    // A new value typed into a pick-list combo box: appended to the user's pick list
    // prefix_key (list.ini) unless list.ini would not give it back as typed (a quote, a line
    // break, a character GBK cannot hold: TextRules::PickListItemProblem); with reload the box is filled again from the
    // list with no item selected, keeping the typed text. Gives whether it was appended.
    static bool AppendToPickList(QComboBox *combo, const QString &text, const QString &prefix, const QString &key,
                                 bool reload = true);

    // Controls as the entry windows make them: a right-aligned field label, a maroon note (word
    // wrapped), an edit of at most maxLength characters, an amount field (no length limit, see
    // MaxAmount), and a pick-list combo box with or without typing.
    static QLabel *MakeLabel(const QString &text, QWidget *parent, int x, int y, int w = 64);
    static QLabel *MakeNote(const QString &text, QWidget *parent);
    static QLineEdit *MakeEdit(QWidget *parent, const QString &name, int maxLength);
    static TNumericEdit *MakeAmount(QWidget *parent, const QString &name);
    static TPickCombo *MakeCombo(QWidget *parent, const QString &name, bool typing, int maxLength = 0);
    // The save of an entry window: the form written through the engine by its edit mode (1000
    // insert, 1001 update), then the engine's select rebuilt and reopened, and with setupColumns
    // its grid columns set up. False when it failed (the message is shown; the window stays open
    // with its contents).
    static bool SaveThroughEngine(TMoney *engine, bool setupColumns);

    // Modify showing: the row under the engine's grid cursor loaded into the engine. Without such
    // a row no id is loaded, so a save changes nothing rather than the row an earlier modify
    // loaded.
    static void LoadRowUnderCursor(TMoney *engine);
    // The two save buttons of a window whose next entry keeps the date and the pick-list fields:
    // a typed date that does not exist refused (TDateEdit), a text that is no number or an amount beyond the range
    // refused, the zero-amount question
    // and the save through the engine (grid columns set up); then the quit button closes the window, and "继续增加"
    // empties the amount and the note, puts the focus on the date and counts the next entry in the caption
    // "墨蕨账簿-<title>-增加记录-输入第<n>记录".
    void SaveAndNext(TMoney *engine, bool quit, QWidget *date, TNumericEdit *amount, QLineEdit *note,
                     const QString &moduleTitle);

Q_SIGNALS:
    void fieldExit(QWidget *field);

protected:
    void WatchExit(QWidget *field);
    // Enter in this field is left to the window (it does not move on).
    void KeepEnter(QWidget *field);
    // Enter on this button moves on to the next control as in a field; the button is pressed by
    // the space bar and the mouse only (a panel toggle, which Enter walking to the save buttons
    // must not open).
    void MoveOnEnter(QWidget *button);
    // Run at the end of the subclass's constructor: no button is pressed by Enter.
    void FinishSetup();
    static void NoAutoDefault(QPushButton *button);

    virtual void FormShow() {}
    virtual void FormClose() {}
    virtual void FormKeyDown(QKeyEvent *) {}

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsEnterField(const QWidget *w) const;

    QList<QPointer<QWidget>> m_bound;
    QList<QPointer<QWidget>> m_keepEnter;
    QList<QPointer<QWidget>> m_moveOnEnter;
    TFieldExit *m_exit = nullptr;
    bool m_filtering = false;
};
