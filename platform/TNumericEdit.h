#pragma once
// Numeric edit: a line edit that holds a floating number or nothing.
//
// - Blank (empty text) is its own state, distinct from 0: `isBlank()` tells them apart;
//   `value()` of a blank edit is 0.
// - `value` is a Q_PROPERTY of type double. The table engine recognises a numeric edit as
//   a QLineEdit whose class has a `value` property of type double, and binds the number,
//   not the text (see TMoney in store/uMoney.h).
// - A value the program puts in with setValue() is kept exactly as given, apart from the
//   text that shows it: `value()` gives it back unchanged until the text is edited (by the
//   user or by a setText()), whatever the display format rounds or groups. Only then is the
//   value read from the text.
// - The text is accepted with or without "," thousands separators ("1,234.5" is 1234.5);
//   only digits, one ".", a leading "-" and "," can be typed. A text that holds no number
//   ("-", "-.", ",") is not a value: `isNumber()` is false and `value()` gives 0.
// - `displayFormat` (a FormatFloatPattern pattern, empty by default) is how setValue()
//   writes the number; with no format the shortest decimal text is written ("12.5").
// - The length limit is a typing limit only (TLimitedEdit): a value the program puts in is
//   shown whole however long its text is.
#include "platform/TLimitedEdit.h"

class TNumericEdit : public TLimitedEdit {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue USER true)
    Q_PROPERTY(bool blank READ isBlank)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
public:
    explicit TNumericEdit(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
    bool isBlank() const;
    void setBlank();
    // True when the field holds a number: a value put in by the program, or a number text.
    bool isNumber() const;
    // True when the text is blank or a number.
    bool hasValidNumber() const;
    // True when the field holds a number outside minimum..maximum: a value put in by the program,
    // a number text, or a number text too large to be read at all. Blank and no number are not.
    bool isBeyond(double minimum, double maximum) const;

    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &pattern) { m_displayFormat = pattern; }

protected:
    bool acceptsText(const QString &text) const override;

private:
    bool parse(double *value) const;

    QString m_displayFormat;
    double m_value = 0;
    bool m_hasValue = false; // m_value stands for the shown text
    bool m_setting = false;  // the program is putting a value in
};
