#pragma once
// Input validator with a live label: checks the trimmed text of one line edit and shows its
// message in the label while the text is invalid (the label is hidden while it is valid).
//
// Rules (the same for every window that registers or changes a user):
// - the text is trimmed of characters of code 32 or less at both ends (TrimCtl), nothing else;
// - an empty trimmed text is valid, and so is the text of a disabled or hidden field;
// - user name and password: only ASCII letters (either case), digits and "_", then 4 to 16
//   characters; the character check comes before the length check;
// - e-mail: one or more of letters, digits, "_", "." and "-", one "@", one or more of the same.
// The patterns use explicit ASCII ranges and \A...\z anchors: no caseless matching (which would
// let U+212A KELVIN SIGN pass as "k") and no "$" (which would let a final line break pass).
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;

class TInputValidator : public QObject {
    Q_OBJECT
public:
    enum TValidatorKind { vkUserName, vkPassword, vkEmail };

    struct TMessages {
        QString Invalid;
        QString TooShort;
        QString TooLong;
    };

    TInputValidator(TValidatorKind kind, const TMessages &messages, QLineEdit *field, QLabel *label,
                    QObject *parent = nullptr);

    // The three validators of the system, with their own messages.
    static TInputValidator *NickName(QLineEdit *field, QLabel *label, QObject *parent);
    static TInputValidator *Password(QLineEdit *field, QLabel *label, QObject *parent);
    static TInputValidator *Email(QLineEdit *field, QLabel *label, QObject *parent);

    // The message for a text, or an empty text when it is valid.
    static QString Check(TValidatorKind kind, const TMessages &messages, const QString &text);

    QString Message() const; // for the field's text now
    bool IsValid() const { return Message().isEmpty(); }
    void Refresh(); // label text and visibility

    static constexpr int MinLength = 4;
    static constexpr int MaxLength = 16;

private:
    TValidatorKind m_kind;
    TMessages m_messages;
    QPointer<QLineEdit> m_field;
    QPointer<QLabel> m_label;
};
