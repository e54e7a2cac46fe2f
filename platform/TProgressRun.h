#pragma once
// Long work done in slices from the event loop, with a progress window and a "取消" button.
//
// Run calls `slice` again and again, each time from the event loop, until it returns false (the
// work is done) or the user cancels (the button, Escape or closing the progress window). Between
// two slices the program handles its events: the windows repaint and the button can be pressed,
// while no slice is ever interrupted. A slice should take a few tens of milliseconds. The window
// (caption "墨蕨账簿", `label`, a bar at fraction() from 0 to 1) is modal to its parent and
// shows only when the work is still running after ShowDelayMs. Where `labelNow` is given, the label
// becomes its text after every slice (the stage the work is in).
//
// An exception out of a slice ends the run: the window closes and Run throws it again.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace ProgressRun {

enum TResult { Done, Cancelled };
constexpr int ShowDelayMs = 300;

TResult Run(QWidget *parent, const QString &objectName, const QString &label, const std::function<bool()> &slice,
            const std::function<double()> &fraction, const std::function<QString()> &labelNow = {});

// ---- tests ----
// Called after every slice with its number (from 1) and the progress window, shown or not; a
// test presses the window's "btnCancel" there. Every Run calls it until it is removed (nullptr).
using SliceHook = std::function<void(int slice, QDialog &window)>;
void SetTestHook(SliceHook hook);

} // namespace ProgressRun
