#pragma once
// Runs a dialog modally. Every modal window the program opens itself goes through here, so a
// test can take the place of the user: its runner gets the real dialog (already shown), fills
// the fields and clicks the buttons, and returns the dialog's result.
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QObject;

namespace Modal {

// The dialog's result (QDialog::Accepted or Rejected, or what done() was given).
int Exec(QDialog &dialog);

// ---- what is under way ----
// While a modal window, a message box or a long work that lets events in (one showing a progress
// window) is up, the command that opened it is in the middle of its work and goes on once it
// returns: what it works on must still be there then. Exec and the message layer count
// themselves; a long work counts itself with an UnderWay of its own.
class UnderWay {
public:
    UnderWay();
    ~UnderWay();
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;
};
// How many are up now.
int UnderWayCount();
// Runs `then` once none is up any more: at the event loop's turn after the last one has ended
// (the next turn when none is up now), so the commands that opened them have come to their end.
// Nothing runs where `context` has gone meanwhile.
void WhenNoneUnderWay(QObject *context, std::function<void()> then);

// ---- tests ----
// With a runner installed, Exec shows the dialog, calls the runner and hides the dialog again.
// The runner's answer is ignored when the dialog closed itself; otherwise it is the result.
using Runner = std::function<int(QDialog &)>;
void SetTestRunner(Runner runner);
// Object names of the dialogs run since the last clear, oldest first.
QStringList RunDialogs();
void ClearRunDialogs();

} // namespace Modal
