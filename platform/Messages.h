#pragma once
// The one message layer: every message box of the program goes through here.
// Boxes are captioned "墨蕨账簿" unless a caller names another caption; the texts are the
// system's own (a "\r\n" in a text is a line break). Tests install a responder that records
// every box and answers from a queue, or with the default button when the queue is empty.
// A box can be kept on top of every other window (flag KeepOnTop); the responder records it.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace Msg {

enum Icon { NoIcon, Information, Warning, Question, Critical };

// Buttons of a box; also the answer.
enum Button { None = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

// Box flags.
enum Flag { NoFlag = 0, KeepOnTop = 0x1 };

inline const QString &caption()
{
    static const QString c = QStringLiteral("墨蕨账簿");
    return c;
}

// The program title: the caption of the plain box.
inline const QString &programTitle()
{
    static const QString t = QStringLiteral("墨蕨账簿 3.0");
    return t;
}

struct Shown {
    Icon icon = NoIcon;
    QString caption;
    QString text;
    int buttons = Ok;
    Button defaultButton = Ok;
    Button answer = None;
    bool onTop = false;
};

// The general form. Returns the button pressed; closing the box answers Cancel where the
// box has one, otherwise No where it has one, otherwise Ok.
// flags: Flag values or-ed together.
Button show(Icon icon, const QString &text, int buttons, Button defaultButton, QWidget *parent = nullptr,
            const QString &boxCaption = caption(), int flags = NoFlag);

void information(const QString &text, QWidget *parent = nullptr, int flags = NoFlag);
void warning(const QString &text, QWidget *parent = nullptr, int flags = NoFlag);
void error(const QString &text, QWidget *parent = nullptr, int flags = NoFlag);
// Yes and No with the question icon; No is the default unless said otherwise.
Button question(const QString &text, Button defaultButton = No, QWidget *parent = nullptr, int flags = NoFlag);
// The plain box: OK only, no icon, captioned with the program title.
void plain(const QString &text, QWidget *parent = nullptr, int flags = NoFlag);

// ---- tests ----
// With the responder installed no box is shown: each box is recorded and answered at once.
void installTestResponder(bool on = true);
bool testResponderInstalled();
// Answers for the next boxes, first queued first used.
void queueAnswer(Button answer);
// Asks `answerer` (when set) for the answer to each box while the box is up, before the queue: a
// test acts meanwhile as the user or the desktop may (closes a window, say). None leaves the
// answer to the queue or the default button. An empty function takes it away.
void setTestAnswerer(std::function<Button(const Shown &box)> answerer);
// Every box shown since the last clear, oldest first.
QList<Shown> shownMessages();
QStringList shownTexts();
void clearShown();

} // namespace Msg
