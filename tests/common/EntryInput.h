#pragma once
// Driving the entry windows' fields as the user does: typing key by key (Chinese characters
// too), picking an item of a combo box with the arrow keys, and leaving a field with Tab.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace EntryInput {

// Types text into the widget key by key.
inline void TypeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // One key per character: a character beyond the basic plane is its surrogate pair.
        const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        i += n - 1;
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, one, Qt::NoModifier);
    }
}

// Text committed by an input method (as Chinese is typed): a pre-edit, then the commit string,
// which replaces the field's selection.
inline void Commit(QWidget *widget, const QString &text)
{
    QInputMethodEvent preedit(QStringLiteral("pinyin"), {});
    QCoreApplication::sendEvent(widget, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
}

// A pick by the user: the arrow keys on the focused box.
inline void Pick(QComboBox *combo, const QString &text)
{
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    combo->setFocus();
    if (target > 0) {
        combo->setCurrentIndex(target - 1);
        QTest::keyClick(combo, Qt::Key_Down);
    } else {
        combo->setCurrentIndex(1);
        QTest::keyClick(combo, Qt::Key_Up);
    }
    QCOMPARE(combo->currentText(), text);
}

// The field focused, its text replaced by typing (an empty text: the field cleared).
inline void Type(QWidget *field, const QString &text)
{
    field->setFocus();
    if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->lineEdit()->selectAll();
    else if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    TypeText(field, text);
}

// The field focused, its text replaced by an input method's commit.
inline void CommitInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QWidget *target = field;
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        combo->lineEdit()->selectAll();
        target = combo->lineEdit();
    } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->selectAll();
    }
    Commit(target, text);
}

inline void Leave(QWidget *field)
{
    QTest::keyClick(field, Qt::Key_Tab);
}

} // namespace EntryInput
