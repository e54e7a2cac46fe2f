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

bool TTaggedBinding::ReadBoundValue(int tag, QVariant &value) const
{
    QObject *control = FindComponentByTag(m_window, tag);
    if (!control)
        return false;
    if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(control))
        value = dateEdit->date().toString(QStringLiteral("yyyy-MM-dd"));
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        value = combo->currentText();
    else if (IsNumericEdit(control))
        value = control->property("value").toDouble();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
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
        // No matching item: no item and no text (a value missing from the pick list).
        const int index = combo->findText(ValueToText(v), Qt::MatchFixedString);
        combo->setCurrentIndex(index);
        if (index < 0 && combo->isEditable())
            combo->setEditText(QString());
    } else if (IsNumericEdit(control)) {
        // The number itself goes in, so that the field gives back exactly what is stored
        // whatever its display format shows.
        if (blank) {
            static_cast<QLineEdit *>(control)->clear();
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
