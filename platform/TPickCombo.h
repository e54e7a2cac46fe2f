#pragma once
// The combo box of the entry, plan and settings windows. Beside QComboBox it keeps these rules:
// - click() fires only when the user picks an item (from the list, by the arrow keys or the
//   wheel), never when the program sets the selection;
// - a text typed into the box loses its blanks at either end when the field is left;
// - notInList(text) fires on a box that allows typing when the field is left (TFieldExit) with a
//   non-empty text that equals none of the items, ignoring letter case; it comes after the
//   field's own exit handlers (event filters run before the box's focus-out);
// - "no item selected" keeps a typed text: SelectNone() leaves the text in place, where
//   QComboBox would empty it (the pick-list load FillCombo keeps it the same way);
// - a box without typing can keep a value that is none of its items (KeepText: a stored value
//   opened for modify); it is shown greyed while no item is selected and given up as soon as
//   an item is; the table engine writes it back through the dynamic property "keptText";
// - the length limit of a box that allows typing holds for typing only (TLimitedEdit), so a
//   stored value longer than it is shown whole;
// - a user edit selects the item equal to the typed text (ignoring case) or none, so that
//   HasSelectedItem() tells a picked item from a typed new value;
// - Enter does not pick an item (the entry windows move to the next field instead), and a
//   typed text is never inserted into the list by Qt.
#include <QComboBox>

class TPickCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TPickCombo(QWidget *parent = nullptr);

    // A box that allows typing, with at most maxLength characters (0: no limit).
    void SetTyping(bool typing, int maxLength = 0);

    // No item selected; a box that allows typing keeps its text.
    void SelectNone();
    // Selects the item equal to text ignoring letter case; false (and no item, the text kept)
    // when none is.
    bool SelectItemNoCase(const QString &text);
    int FindItemNoCase(const QString &text) const;
    bool HasSelectedItem() const { return currentIndex() >= 0; }
    // A value that is none of the items, kept while no item is selected ("" gives it up).
    static constexpr const char *KeptTextProperty = "keptText";
    void KeepText(const QString &text);
    QString KeptText() const;

Q_SIGNALS:
    void click();
    void notInList(const QString &text);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SyncSelectionToText();

    bool m_edited = false; // typed into since the field was last left
};
