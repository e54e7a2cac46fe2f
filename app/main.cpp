// 墨蕨账簿 3.0: program start.
//
// The program folder is the executable's folder (or MOJUE_APP_DIR). Start order:
//  1. the application, its title and version, the Chinese texts of Qt's own dialogs;
//  2. the single-instance guard: a second start tells the running one to come to the front,
//     shows its message and ends without counting as a start;
//  3. every change of several files that a crash cut short is finished or undone, and the user
//     registry checked (leftovers of killed registrations cleared, a damaged users.ini rebuilt
//     from the user folders);
//  4. the main window (start counter, model objects, module table, first internet check) and
//     the other windows kept for the whole run, in their order;
//  5. the main window is shown maximised; the start-up sequence (registration, sign-in, the
//     user's pages) runs from the event loop, and closing the main window ends the program;
//  6. a second later the faces of printed text are made ready on a thread of their own (taken
//     from the program folder, where the build made them, when they were made from the installed
//     face).
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "platform/TApplication.h"
#include "platform/TSingleInstance.h"
#include "reports/TPrintFaces.h"

#include <QTimer>
#include <memory>

int main(int argc, char *argv[])
{
    // No shared GL context is made here: the feedback window's embedded browser makes it when it
    // loads its module (platform/TWebBrowser.cpp), and the start does not wait for the GL drivers.
    TApplication app(argc, argv);
    TApplication::setApplicationName(TfrmMain::ProgramTitle());
    TApplication::setApplicationVersion(Program::Version());
    // The main window may be hidden in the tray while a window of its own closes.
    app.setQuitOnLastWindowClosed(false);
    Program::InstallChineseQtTexts(app);

    TSingleInstance guard;
    if (Program::RefusedAsSecondInstance(guard))
        return 0;

    // A restore, rename or import that a crash cut short is finished or undone first.
    Program::RecoverUnfinishedChanges();
    TfrmMain *frmMain = Program::CreateStartupWindows();
    QObject::connect(&guard, &TSingleInstance::ActivateRequested, frmMain, &TfrmMain::BringToFront);
    QObject::connect(frmMain, &TfrmMain::ProgramEnd, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (qEnvironmentVariableIsSet(Program::ReportPaintVariable))
        Program::ReportLedgerPaint(frmMain);
    frmMain->setWindowState(Qt::WindowMaximized);
    frmMain->show();
    // Making the printing faces takes long: the first print preview should not wait for it.
    std::unique_ptr<PrintFaces::TPreparation> printFaces;
    QTimer::singleShot(PrintFaces::PrepareAfterStartMs, &app,
                       [&printFaces] { printFaces = std::make_unique<PrintFaces::TPreparation>(); });
    const int code = app.exec();
    printFaces.reset();
    delete frmMain;
    return code;
}
