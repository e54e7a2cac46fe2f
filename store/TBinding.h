#pragma once
// How the table engine reaches the windows without knowing any widget: an entry window and a
// grid each implement a small interface, and the engine holds them through TBound, which
// forgets the object as soon as it is freed.
//
// TFieldBinding (implemented by the entry windows, entry/TEntryForm.h): the control that
// carries a column is found by its tag (FieldTagBase + column number), and its value is read
// and written in the engine's value forms (store/uMoney.h says which kinds of control give and
// take what).
// TGridBinding (platform/TGridBinding.h, implemented by the data-bound grid): the grid's data
// source, the row under the cursor, its sorting, and the column headings, widths and formats.
#include <QVariant>

#include "platform/TBound.h"
#include "platform/TGridBinding.h"

class TFieldBinding {
public:
    virtual ~TFieldBinding() = default;
    // The value the control carrying `tag` gives; false (value untouched) when no control of a
    // kind that gives values carries it. `modify`: the record is being modified (a control may
    // then give back a stored value it keeps).
    virtual bool ReadBoundValue(int tag, QVariant &value, bool modify) const = 0;
    // Shows the value in the control carrying `tag`; nothing when there is none. EConvertError
    // when the value does not fit the control (a text in an amount field).
    virtual void WriteBoundValue(int tag, const QVariant &value) = 0;
};
