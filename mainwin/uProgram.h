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
// Takes the single-instance guard, with the program folder's lock. When another instance of the
// session holds it, asks that one to come to the front, shows the single-instance message and
// returns true: this start is refused (and counts as no start). When another program runs on the
// program folder (from another session, say), or its lock file cannot be opened as one, the start
// is refused too, with a message that says so, before anything in the folder is touched.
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

// The environment variable under which the program reports when its ledger was painted; only
// the window benchmark sets it.
inline constexpr const char *ReportPaintVariable = "MOJUE_REPORT_LEDGER_PAINT";
// For the window benchmark: prints on the standard output, on the monotonic clock in
// nanoseconds, when the ledger page's grid was first painted and when the screen then settled
// (nothing painted for 150 ms), with what the page shows and the longest time the window's thread
// was held at a stretch from the show until then (measured by a 10 ms timer):
//   painted first=<ns> settled=<ns> rows=<rows shown> income=<cents> expense=<cents> view=<label>
//           held=<ns>
// then, unless the variable says "painted", waits for every row of the ledger and prints when
// they were all in memory and what they add up to:
//   rows at=<ns> rows=<rows> income=<cents> expense=<cents>
// (a sum not shown is "-"), and once both status sums are shown (at once where they were shown
// at the paint):
//   sums at=<ns> income=<cents> expense=<cents>
// and whenever the number of rows the grid shows changes after the paint (and once at first):
//   rows shown at=<ns> rows=<rows>
// From then on, when its standard input says "held", it prints
//   held <ns>
// the longest time the window's thread was held at a stretch since then (or since it last said
// so); when it says "sums", the status sums it shows then:
//   sums now=<ns> income=<cents> expense=<cents>
// The program ends when its standard input says "quit" or ends.
void ReportLedgerPaint(TfrmMain *frmMain);

} // namespace Program
