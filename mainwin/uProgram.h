#pragma once
// The program block: what app/main.cpp runs, in pieces a test can call.
#include "store/uVersion.h"

#include <QString>

class QCoreApplication;
class TfrmMain;
class TfrmSetup;
class TSingleInstance;

namespace Program {

// Qt's own dialog texts (print, file, standard buttons) in Simplified Chinese, from the installed
// qtbase_zh_CN translation; false when it is not installed.
bool InstallChineseQtTexts(QCoreApplication &app);
// Takes the single-instance guard. When another instance holds it, asks that one to come to the
// front, shows the single-instance message and returns true: this start is refused (and counts
// as no start).
bool RefusedAsSecondInstance(TSingleInstance &guard);
// Finishes or undoes every change that a crash or a kill left half done (the handlers of
// store/uRecovery.h), in the program folder and in every user folder, before any window opens
// a file; then clears what killed registrations left and rebuilds a damaged users.ini from the
// user folders. Tells the user what was done.
void RecoverUnfinishedChanges();
// The main window and, after it, the windows kept for the whole run, in their order.
TfrmMain *CreateStartupWindows();
// Creates frmSetup on the main window and makes it the main window's settings command.
TfrmSetup *InstallSetup(TfrmMain *frmMain);
// Fills the main window's services of the windows made only when their command runs (about,
// thanks) and enables their commands.
void AttachCommandWindows(TfrmMain *frmMain);

} // namespace Program
