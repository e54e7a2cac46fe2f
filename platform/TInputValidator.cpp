/*
 * Tells the user in a label, as he types, what is wrong with the text of a line edit. The
 * constructor connects the field's textChanged to Refresh, which asks Message about the field as
 * it is now; Message hands the text to the static Check, where the rules are applied without any
 * widget. The three factory methods differ in kind and messages alone. Field and label are held by
 * QPointer, so either may be null or destroyed before the validator.
 */
#include "platform/TInputValidator.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The text without the characters of code 32 or less at both ends.
QString TrimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Unicode spaces above code 32, such as U+00A0, stay in the text, unlike with
    // QString::trimmed, and then fail the patterns.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

const QRegularExpression &NameRule()
{
    static const QRegularExpression rule(QStringLiteral("\\A[A-Za-z0-9_]*\\z"));
    return rule;
}

const QRegularExpression &EmailRule()
{
    static const QRegularExpression rule(QStringLiteral("\\A[A-Za-z0-9_.\\-]+@[A-Za-z0-9_.\\-]+\\z"));
    return rule;
}

} // namespace

TInputValidator::TInputValidator(TValidatorKind kind, const TMessages &messages, QLineEdit *field, QLabel *label,
                                 QObject *parent)
    : QObject(parent),
      m_kind(kind),
      m_messages(messages),
      m_field(field),
      m_label(label)
{
    if (m_label) {
        m_label->setStyleSheet(QStringLiteral("color: rgb(128, 64, 0); font-weight: normal;"));
        m_label->setWordWrap(true);
    }
    if (m_field)
        connect(m_field, &QLineEdit::textChanged, this, &TInputValidator::Refresh);
    // The label must fit the text already in the field, before any change of it sends a signal.
    Refresh();
}

TInputValidator *TInputValidator::NickName(QLineEdit *field, QLabel *label, QObject *parent)
{
    return new TInputValidator(
        vkUserName,
        {QStringLiteral("用户名不太符合要求哦"), QStringLiteral("用户昵称短了一些"), QStringLiteral("用户昵称太长了")},
        field, label, parent);
}

TInputValidator *TInputValidator::Password(QLineEdit *field, QLabel *label, QObject *parent)
{
    return new TInputValidator(
        vkPassword,
        {QStringLiteral("密码格式好像不太符合要求哦"), QStringLiteral("密码短了一些"), QStringLiteral("密码长了一些")},
        field, label, parent);
}

TInputValidator *TInputValidator::Email(QLineEdit *field, QLabel *label, QObject *parent)
{
    return new TInputValidator(vkEmail, {QStringLiteral("电子邮件格式好像还不太对哦！"), {}, {}}, field, label, parent);
}

QString TInputValidator::Check(TValidatorKind kind, const TMessages &messages, const QString &text)
{
    const QString trimmed = TrimControl(text);
    if (trimmed.isEmpty())
        return {};
    // E-mail is decided by its pattern alone, so its two length messages can stay empty.
    if (kind == vkEmail)
        return EmailRule().match(trimmed).hasMatch() ? QString() : messages.Invalid;
    if (!NameRule().match(trimmed).hasMatch())
        return messages.Invalid;
    if (trimmed.size() < MinLength)
        return messages.TooShort;
    if (trimmed.size() > MaxLength)
        return messages.TooLong;
    return {};
}

QString TInputValidator::Message() const
{
    // isHidden, not isVisible: a field inside a window not yet shown still gets its message.
    if (!m_field || !m_field->isEnabled() || m_field->isHidden())
        return {};
    return Check(m_kind, m_messages, m_field->text());
}

void TInputValidator::Refresh()
{
    if (!m_label)
        return;
    const QString message = Message();
    m_label->setText(message);
    m_label->setVisible(!message.isEmpty());
}
