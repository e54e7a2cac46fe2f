#pragma once
// Opens an http, https or mailto link, or an existing regular non-executable file, with the
// desktop's default program (platform/Shell.h). Anything else is refused with a message box;
// returns whether it was handed to the desktop.
#include <QString>

bool ShellOpen(const QString &pathOrLink);
