/*
 * Counts modal work under way, holds callbacks back until none is left, and runs dialogs. Each
 * UnderWay raises the count for its lifetime, so nested dialogs and boxes delay the callbacks
 * until the outermost one ends. Callbacks run from a zero-delay timer, not inside the destructor
 * or WhenNoneUnderWay().
 */
#include "platform/Modal.h"
#include "platform/ModalGuard.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace {
Modal::Runner g_runner;
Modal::StuckHandler g_stuck;
int g_guardMs = 0;
QStringList g_run;

int g_underWay = 0;
QList<QPair<QPointer<QObject>, std::function<void()>>> g_whenNone;
bool g_checkQueued = false;

// At the event loop's next turn: what waited for nothing to be under way runs, where that holds.
void CheckWhenNone()
{
    if (g_checkQueued || g_whenNone.isEmpty() || !QCoreApplication::instance())
        return;
    g_checkQueued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_checkQueued = false;
        if (g_underWay > 0)
            return; // the end of the last one checks again
        // Emptied before the calls, so a callback that registers another adds to a fresh list, not
        // the one being walked. Entries whose context is gone are dropped.
        const auto waiting = std::exchange(g_whenNone, {});
        for (const auto &[context, then] : waiting)
            if (context)
                then();
    });
}
} // namespace

namespace Modal {

UnderWay::UnderWay()
{
    ++g_underWay;
}

// Going from 2 to 1 releases nothing; only reaching 0 does.
UnderWay::~UnderWay()
{
    if (--g_underWay == 0)
        CheckWhenNone();
}

int UnderWayCount()
{
    return g_underWay;
}

void WhenNoneUnderWay(QObject *context, std::function<void()> then)
{
    g_whenNone.append({QPointer<QObject>(context), std::move(then)});
    CheckWhenNone();
}

int Exec(QDialog &dialog)
{
    const UnderWay up;
    g_run.append(dialog.objectName());
    if (!g_runner) {
        if (!g_stuck || g_guardMs <= 0)
            return dialog.exec();
        QPointer<QDialog> guarded(&dialog);
        // Local to this call, so the guard stops once exec() returns.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [guarded] {
            if (guarded && guarded->isVisible()) {
                g_stuck(guarded->objectName());
                guarded->reject();
            }
        });
        guard.start(g_guardMs);
        return dialog.exec();
    }
    // Clears a result left from an earlier run of the same dialog.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int answer = g_runner(dialog);
    // A dialog the runner closed answers with its own result; the runner's return value counts
    // only while it is still open.
    if (!dialog.isVisible())
        return dialog.result();
    dialog.hide();
    return answer;
}

void SetTestRunner(Runner runner)
{
    g_runner = std::move(runner);
}
void SetTestGuard(int ms, StuckHandler stuck)
{
    g_guardMs = ms;
    g_stuck = std::move(stuck);
}
QStringList RunDialogs()
{
    return g_run;
}
void ClearRunDialogs()
{
    g_run.clear();
}

} // namespace Modal
