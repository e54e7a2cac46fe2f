#pragma once
// The engine's binding to a window's controls (TFieldBinding, store/TBinding.h) by their tags:
// the control of a column is found with FindComponentByTag (store/Tools.h) under the window,
// and read or written by its kind, tested in this order:
//   QDateTimeEdit (QDateEdit): gives its date as "YYYY-MM-DD", receives a YYYY-MM-DD text (a
//              blank value leaves it alone);
//   QComboBox: gives its text (chosen or typed); receives by selecting the item whose text
//              equals the value without regard to letter case; a value that is no item is
//              shown as typed text with no item selected in a box that allows typing, and kept
//              (dynamic property "keptText", shown greyed) by a box without typing, which gives
//              it back in modify until an item is selected;
//   numeric edit: a QLineEdit whose class has a Q_PROPERTY "value" of type double
//              (TNumericEdit): gives the number (0 when blank), receives the number, or blank
//              for an empty or null value;
//   QLineEdit: gives and receives its text.
// Any other kind is neither read nor written. The entry windows (TEntryForm) are bindings of
// themselves; any other window can be one by deriving from this class as well.
#include "store/TBinding.h"

class QObject;

class TTaggedBinding : public TFieldBinding {
public:
    explicit TTaggedBinding(const QObject *window) : m_window(window) {}

    bool ReadBoundValue(int tag, QVariant &value, bool modify) const override;
    void WriteBoundValue(int tag, const QVariant &value) override;

private:
    const QObject *m_window;
};
