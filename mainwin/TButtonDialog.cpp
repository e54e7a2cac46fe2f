#include "mainwin/TButtonDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TButtonDialog::TButtonDialog(QWidget *parent, const QString &name, const QString &caption)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
}

void TButtonDialog::reject()
{
    LeaveCommand();
}

void TButtonDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (isVisible())
        LeaveCommand();
}

bool TButtonDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A button without auto-default ignores Enter: the focused one is pressed here. Only a key
    // the button itself receives counts, so Enter in a field that moves the focus on to a button
    // does not press it as well.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (button && enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QPushButton *TButtonDialog::MakeButton(const QString &caption, const char *name)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(this);
    return button;
}

QLabel *TButtonDialog::MakeLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit *TButtonDialog::MakeEdit(QWidget *parent, const char *name, bool password, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

void TButtonDialog::Assemble(QWidget *content, QPushButton *ok, QPushButton *leave, QStatusBar *status)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(leave);
    auto *box = new QVBoxLayout(this);
    box->addWidget(content);
    box->addLayout(buttons);
    box->addWidget(status);
}
