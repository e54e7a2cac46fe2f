#pragma once
// Tests only: a modal window that runs for real (no runner installed, a timer of the test
// closes it) and is still open after `ms` milliseconds is reported to `stuck` with its object
// name and rejected, so a window a test forgets fails that test at once instead of hanging it
// until the test's time runs out. ms <= 0 or an empty handler: no guard (the program).
#include <QString>
#include <functional>

namespace Modal {

using StuckHandler = std::function<void(const QString &dialogName)>;
void SetTestGuard(int ms, StuckHandler stuck);

} // namespace Modal
