/*
 * Drives long work from a local event loop: each tick of a zero-interval timer runs one slice,
 * updates the window, calls the hook if one is set and then decides whether to go on. Closing the
 * window merely sets a flag, which the tick reads once the slice has returned. Window, timer and
 * loop live on the stack of Run, which leaves only after the loop has quit.
 */
#include "platform/TProgressRun.h"

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace ProgressRun {

namespace {

// One hook serves the whole process; while it is empty it tests false and the tick skips it.
SliceHook &Hook()
{
    static SliceHook hook;
    return hook;
}

// The progress window: every way of closing it asks for the work to stop; it closes only when
// the run ends.
class TProgressWindow : public QDialog {
public:
    TProgressWindow(QWidget *parent, const QString &label) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("墨蕨账簿"));
        setWindowModality(Qt::WindowModal);
        text = new QLabel(label, this);
        text->setObjectName(QStringLiteral("lblProgress"));
        bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("prgProgress"));
        bar->setRange(0, Steps);
        bar->setValue(0);
        bar->setMinimumWidth(320);
        auto *cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        // Otherwise Enter in the dialog could press this button and cancel the work.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(bar);
        layout->addLayout(buttons);
    }
    // QDialog calls this for Escape; the base version would hide the window, so it is not called.
    void reject() override { cancelled = true; }
    // The product is cut to a whole step: 0.4567 gives 456, and 1.2 is first bounded to 1 and
    // gives 1000.
    void setFraction(double f) { bar->setValue(int(qBound(0.0, f, 1.0) * Steps)); }
    void setLabel(const QString &label)
    {
        if (text->text() != label)
            text->setText(label);
    }

    static constexpr int Steps = 1000;
    bool cancelled = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        cancelled = true;
        event->ignore();
    }

private:
    QLabel *text = nullptr;
    QProgressBar *bar = nullptr;
};

} // namespace

TResult Run(QWidget *parent, const QString &objectName, const QString &label, const std::function<bool()> &slice,
            const std::function<double()> &fraction, const std::function<QString()> &labelNow)
{
    TProgressWindow window(parent, label);
    window.setObjectName(objectName);
    QEventLoop loop;
    TResult result = Done;
    std::exception_ptr error;
    int slices = 0;
    QElapsedTimer running;
    running.start();
    // A timer of no interval fires each time the event loop has handled what was waiting.
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        bool more = false;
        try {
            more = slice();
        } catch (...) {
            // An exception must not pass through Qt's event dispatch, so it is carried past
            // loop.exec() and thrown from there.
            error = std::current_exception();
            timer.stop();
            loop.quit();
            return;
        }
        ++slices;
        window.setFraction(fraction ? fraction() : 0.0);
        if (labelNow)
            window.setLabel(labelNow());
        // The delay is checked between slices only: with slices of 200 ms the window appears after
        // the second, at 400 ms. Testing `more` avoids a flash after the last slice.
        if (more && !window.isVisible() && running.elapsed() >= ShowDelayMs)
            window.show();
        if (Hook())
            Hook()(slices, window);
        // Read after the hook, so a press made there counts at once. A cancel wins even when this
        // slice finished the work.
        if (window.cancelled || !more) {
            result = window.cancelled ? Cancelled : Done;
            timer.stop();
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    window.hide();
    if (error)
        std::rethrow_exception(error);
    return result;
}

void SetTestHook(SliceHook hook)
{
    Hook() = std::move(hook);
}

} // namespace ProgressRun
