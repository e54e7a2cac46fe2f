#pragma once
// The field-exit rule of the entry windows: a field is "left" when the focus moves from it to
// another control of the same window, by the keyboard (Tab, Backtab, Enter moving on), by the
// mouse, or by the program. Focus lost to a message box, a popup or another window is no exit,
// so a handler that shows a message box never triggers itself again.
//
// TFieldExit watches fields and emits exited(field) for each exit. A handler that refuses the
// value puts the focus back with ReturnFocus(), during which no other field counts as left.
#include <QObject>

class QFocusEvent;
class QWidget;

class TFieldExit : public QObject {
    Q_OBJECT
public:
    explicit TFieldExit(QObject *parent = nullptr);

    // Emits exited(field) whenever the field is left (see above).
    void Watch(QWidget *field);

    // Whether this focus-out of the widget is an exit.
    static bool IsExit(const QWidget *field, const QFocusEvent *event);
    // Gives the focus back to the field and selects its whole text; the focus moves this
    // causes are not exits.
    static void ReturnFocus(QWidget *field);
    // Selects the field's whole text (an edit, a combo box's edit, a spin box); typing then
    // replaces it.
    static void SelectWholeText(QWidget *field);
    // The text a field shows (an edit's text, a combo box's text); empty for other widgets.
    static QString FieldText(const QWidget *field);

Q_SIGNALS:
    void exited(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
