#pragma once
// What the entry windows of ledger-shaped records share: the income/expense entry window, the
// plan-entry window and the plan window. Their fields carry the same pick lists (list.ini,
// section prefix "shouzhi"), the card field follows the pay mode, and the two record windows
// share the foreign-currency group, the note suggestions and the checks on a foreign amount.
#include <QString>
#include <functional>

class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QRect;
class QWidget;
class TMoney;
class TNumericEdit;
class TPickCombo;

namespace LedgerFields {

// ---- pick lists ----
// The card pick list of a pay mode: "crcard" (信用卡), "decard" (借记卡), "prepaycard" (消费卡);
// none for cash and for any other pay mode.
QString CardListOf(const QString &paymode);
// The sub-kind pick list of a kind: "zhichu" (支出), "shouru" (收入); none for any other kind.
QString SubKindListOf(const QString &kind);
// The sub-kind box filled from the kind's pick list (selectFirst: its first item selected).
// Gives false, leaving the box as it is, for a kind without a list.
bool FillSubKinds(TPickCombo *subKind, const QString &kind, bool selectFirst);
// The kind, pay mode, currency and "分配到" boxes filled from their pick lists with no item
// selected, for a modify showing (the stored values are shown next).
void FillForModify(TPickCombo *kind, TPickCombo *paymode, TPickCombo *currencyMark, TPickCombo *applyTo);
// The card field follows the pay mode: for cash its label and box are hidden and the box
// emptied; for a pay mode with a card list both are shown and the box filled from that list
// (first item selected); any other pay mode leaves them as they are.
void FollowPaymode(const QString &paymode, QLabel *cardLabel, TPickCombo *cardType);
// Selects the item equal to text (letter case aside). A value that is no item is kept: a box
// with typing shows it as its text, a box without typing gets it as an extra item (not added to
// the pick list), so that a save never loses a stored value.
void ShowValue(TPickCombo *combo, const QString &text);

// ---- controls ----
// The group "外币输入" (currency unit, exchange rate, foreign amount) at y 196 of the window.
QGroupBox *MakeForeignCurrencyGroup(QWidget *window, TPickCombo *&currencyMark, TNumericEdit *&exchangeRate,
                                    TNumericEdit *&foreignCurrency);
// The group "高级" at y 260 of the window, with the field "分配到".
QGroupBox *MakeAdvanceGroup(QWidget *window, TPickCombo *&applyTo);
// The hidden list of note suggestions over the window at geometry; a double click runs pick.
QListWidget *MakeNoteMatchList(QWidget *window, const QRect &geometry, const std::function<void()> &pick);

// ---- note suggestions ----
// The list placed under the note field, as wide as it and on top, then filled with values().
void ShowNoteMatches(QWidget *window, QLineEdit *note, QListWidget *list, const std::function<QStringList()> &values);
// The selected suggestion into the note field and the list hidden; false when none is selected.
bool TakeNoteMatch(QListWidget *list, QLineEdit *note);
// The keys of the suggestions: Down in the focused note field moves into the shown list (its
// first row current); Enter in the list runs pick; Backspace in the list hides it and returns
// to the note. Gives true when the key was taken.
bool NoteMatchKey(QObject *watched, QEvent *event, QLineEdit *note, QListWidget *list,
                  const std::function<void()> &pick);

// ---- checks ----
// Leaving a watched field: a text holding "'" is refused (the engine's InputValid false and the
// focus handed back); leaving the foreign amount with a currency chosen sets the amount to
// foreign amount × rate.
void FieldExit(TMoney *engine, QWidget *field, bool currencyChosen, TNumericEdit *foreignCurrency,
               TNumericEdit *exchangeRate, TNumericEdit *money);
// With a currency chosen, a save needs a rate and a foreign amount: without one its message is
// shown (messageFlags: Msg flags) and that field gets the focus, and the result is false.
bool ForeignAmountGiven(QWidget *window, TNumericEdit *exchangeRate, TNumericEdit *foreignCurrency, int messageFlags);
QString NoRateMessage();
QString NoForeignAmountMessage();
// The amount a save stores while a currency is chosen: foreign amount × rate into the amount
// field. Beyond the amount field's range (TEntryForm::MaxAmount either way) it is refused:
// AmountRangeMessage(), the foreign amount focused with its text selected, and false.
bool DeriveAmount(QWidget *window, TNumericEdit *exchangeRate, TNumericEdit *foreignCurrency, TNumericEdit *money);
QString AmountRangeMessage();

// ---- next entry ----
// After "继续增加": the focus on the date with its text selected (typing replaces it); amount, note, currency, rate and
// foreign amount emptied (the other fields keep their values for the next entry).
void ClearForNextEntry(QWidget *date, TNumericEdit *money, QLineEdit *note, TPickCombo *currencyMark,
                       TNumericEdit *exchangeRate, TNumericEdit *foreignCurrency);

} // namespace LedgerFields
