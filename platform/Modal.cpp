#include "platform/Modal.h"
#include "platform/ModalGuard.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace {
Modal::Runner g_runner;
Modal::StuckHandler g_stuck;
int g_guardMs = 0;
QStringList g_run;
} // namespace

namespace Modal {

int Exec(QDialog &dialog)
{
    g_run.append(dialog.objectName());
    if (!g_runner) {
        if (!g_stuck || g_guardMs <= 0)
            return dialog.exec();
        QPointer<QDialog> guarded(&dialog);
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
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int answer = g_runner(dialog);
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
