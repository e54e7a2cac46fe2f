/*
 * The helpers all go through show(), which either runs a modal QMessageBox or, with the test
 * responder on, picks an answer at once and records the box. Only the responder path adds to the
 * recorded list. The responder's answers, callback and record are global, and installing it resets
 * them, so a test queues answers and sets its answerer after installTestResponder().
 */
#include "platform/Messages.h"
#include "platform/Modal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace {

bool g_testMode = false;
QQueue<Msg::Button> g_answers;
std::function<Msg::Button(const Msg::Shown &)> g_answerer;
QList<Msg::Shown> g_shown;

// Yes | No (0xC) has no Cancel bit and gives No; Ok | Cancel (0x3) gives Cancel.
Msg::Button closeAnswer(int buttons)
{
    if (buttons & Msg::Cancel)
        return Msg::Cancel;
    if (buttons & Msg::No)
        return Msg::No;
    return Msg::Ok;
}

QMessageBox::Icon toQtIcon(Msg::Icon icon)
{
    switch (icon) {
    case Msg::Information:
        return QMessageBox::Information;
    case Msg::Warning:
        return QMessageBox::Warning;
    case Msg::Question:
        return QMessageBox::Question;
    case Msg::Critical:
        return QMessageBox::Critical;
    case Msg::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

namespace Msg {

Button show(Icon icon, const QString &text, int buttons, Button defaultButton, QWidget *parent,
            const QString &boxCaption, int flags)
{
    // A box asked for without buttons still gets one.
    if (buttons == None)
        buttons = Ok;
    Shown shown{icon, boxCaption, text, buttons, defaultButton, None, (flags & KeepOnTop) != 0};
    // The command that shows the box goes on once it is answered.
    const Modal::UnderWay up;
    if (g_testMode) {
        // The answerer sees the box with its answer still None and before it is recorded. When it
        // does answer, the queue keeps its entries for later boxes.
        Button answer = g_answerer ? g_answerer(shown) : None;
        if (answer == None)
            answer = g_answers.isEmpty() ? defaultButton : g_answers.dequeue();
        // Reached when the default button is None, or when a queued None was taken: that entry is
        // used up and stands for closing the box, not for the default button.
        if (answer == None)
            answer = closeAnswer(buttons);
        shown.answer = answer;
        g_shown.append(shown);
        return answer;
    }

    QString shownText = text;
    // Pairs go first; otherwise "\r\n" would turn into two line breaks. The responder has already
    // recorded the text as it was passed in.
    shownText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shownText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(toQtIcon(icon), boxCaption, shownText, QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    if (flags & KeepOnTop)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    struct Pair {
        Button b;
        QMessageBox::ButtonRole role;
        const char *label;
    };
    const Pair pairs[] = {
        {Yes, QMessageBox::YesRole, "是(&Y)"},
        {No, QMessageBox::NoRole, "否(&N)"},
        {Ok, QMessageBox::AcceptRole, "确定"},
        {Cancel, QMessageBox::RejectRole, "取消"},
    };
    // Links each Qt button back to its Button value, since clickedButton() reports only the
    // pointer.
    QList<QPair<QAbstractButton *, Button>> made;
    for (const Pair &p : pairs) {
        if (!(buttons & p.b))
            continue;
        QPushButton *btn = box.addButton(QString::fromUtf8(p.label), p.role);
        made.append({btn, p.b});
        if (p.b == defaultButton)
            box.setDefaultButton(btn);
        // Makes Esc and the window's close button give the same answer as closeAnswer().
        if (p.b == closeAnswer(buttons))
            box.setEscapeButton(btn);
    }
    box.exec();
    // Stands when the clicked button is none of those made here, for example when no button was
    // clicked.
    Button answer = closeAnswer(buttons);
    for (const auto &m : made) {
        if (box.clickedButton() == m.first)
            answer = m.second;
    }
    shown.answer = answer;
    return answer;
}

void information(const QString &text, QWidget *parent, int flags)
{
    show(Information, text, Ok, Ok, parent, caption(), flags);
}

void warning(const QString &text, QWidget *parent, int flags)
{
    show(Warning, text, Ok, Ok, parent, caption(), flags);
}

void error(const QString &text, QWidget *parent, int flags)
{
    show(Critical, text, Ok, Ok, parent, caption(), flags);
}

Button question(const QString &text, Button defaultButton, QWidget *parent, int flags)
{
    return show(Question, text, Yes | No, defaultButton, parent, caption(), flags);
}

void plain(const QString &text, QWidget *parent, int flags)
{
    show(NoIcon, text, Ok, Ok, parent, programTitle(), flags);
}

// Switching on or off starts clean either way: answers, answerer and record are dropped.
void installTestResponder(bool on)
{
    g_testMode = on;
    g_answers.clear();
    g_answerer = nullptr;
    g_shown.clear();
}

bool testResponderInstalled()
{
    return g_testMode;
}

void queueAnswer(Button answer)
{
    g_answers.enqueue(answer);
}

void setTestAnswerer(std::function<Button(const Shown &box)> answerer)
{
    g_answerer = std::move(answerer);
}

QList<Shown> shownMessages()
{
    return g_shown;
}

QStringList shownTexts()
{
    QStringList texts;
    for (const Shown &s : g_shown)
        texts.append(s.text);
    return texts;
}

// Unused queued answers go too, so they cannot reach a later box; the answerer and the test mode
// stay.
void clearShown()
{
    g_shown.clear();
    g_answers.clear();
}

} // namespace Msg
