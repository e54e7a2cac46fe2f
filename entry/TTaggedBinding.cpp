#include "entry/TTaggedBinding.h"

#include "platform/Errors.h"
#include "platform/ValueText.h"
#include "store/Tools.h"

#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMetaProperty>

namespace {

// The dynamic property of a combo box without typing that holds a stored value which is none
// of its items (see TPickCombo::KeepText).
const char *const KeptTextProperty = "keptText";

// The value of a combo box: its text; in modify, a box without typing and with no item
// selected gives the stored value it keeps.
QString ComboValue(const QComboBox *combo, bool modify)
{
    if (modify && combo->currentIndex() < 0 && !combo->isEditable()) {
        const QVariant kept = combo->property(KeptTextProperty);
        if (kept.isValid())
            return kept.toString();
    }
    return combo->currentText();
}

bool IsNumericEdit(const QObject *object)
{
    if (!qobject_cast<const QLineEdit *>(object))
        return false;
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty("value");
    return index >= 0 && meta->property(index).metaType().id() == QMetaType::Double;
}

QDate DateOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        break;
    }
    const QDate d = QDate::fromString(ValueToText(v).trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw EConvertError(QStringLiteral("“%1”不是有效的日期。").arg(ValueToText(v)));
    return d;
}

} // namespace

bool TTaggedBinding::ReadBoundValue(int tag, QVariant &value, bool modify) const
{
    QObject *control = FindComponentByTag(m_window, tag);
    if (!control)
        return false;
    if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(control))
        value = dateEdit->date().toString(QStringLiteral("yyyy-MM-dd"));
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        value = ComboValue(combo, modify);
    else if (IsNumericEdit(control)) {
        // An empty text stored in a number column (as an import leaves it) goes back as it
        // was while the field stays empty.
        const QVariant kept = control->property(KeptTextProperty);
        value = kept.isValid() && static_cast<QLineEdit *>(control)->text().trimmed().isEmpty()
            ? kept
            : QVariant(control->property("value").toDouble());
    } else if (auto *edit = qobject_cast<QLineEdit *>(control))
        value = edit->text();
    else
        return false;
    return true;
}

void TTaggedBinding::WriteBoundValue(int tag, const QVariant &v)
{
    QObject *control = FindComponentByTag(m_window, tag);
    if (!control)
        return;
    const bool blank = IsEmptyValue(v) || IsNullValue(v);
    if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(control)) {
        if (!blank)
            dateEdit->setDate(DateOf(v));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // A value that is none of the items (an item removed from the pick list since, or
        // renamed) is never lost by showing it: a box that allows typing shows it as typed
        // text with no item selected; a box without typing keeps it until the user picks.
        const QString text = ValueToText(v);
        const int index = combo->findText(text, Qt::MatchFixedString);
        // Emptying the placeholder of a box with no item selects its first item: first.
        combo->setProperty(KeptTextProperty, QVariant());
        combo->setPlaceholderText(QString());
        combo->setCurrentIndex(index);
        if (index < 0 && combo->isEditable()) {
            combo->setEditText(text);
        } else if (index < 0 && !text.isEmpty()) {
            combo->setProperty(KeptTextProperty, text);
            combo->setPlaceholderText(text);
        }
    } else if (IsNumericEdit(control)) {
        // The number itself goes in, so that the field gives back exactly what is stored
        // whatever its display format shows.
        control->setProperty(KeptTextProperty, QVariant());
        if (blank) {
            static_cast<QLineEdit *>(control)->clear();
        } else if (!IsNumberValue(v) && ValueToText(v).trimmed().isEmpty()) {
            static_cast<QLineEdit *>(control)->clear();
            control->setProperty(KeptTextProperty, ValueToText(v));
        } else {
            double d = 0;
            if (IsNumberValue(v))
                d = v.toDouble();
            else if (!ParseNumberText(ValueToText(v), &d))
                throw EConvertError(QStringLiteral("“%1”不是有效的数值。").arg(ValueToText(v)));
            control->setProperty("value", d);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(ValueToText(v));
    }
}
