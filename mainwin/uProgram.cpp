#include "mainwin/uProgram.h"

#include "admin/uAbout.h"
#include "admin/uBackup.h"
#include "admin/uFeedback.h"
#include "admin/uSetup.h"
#include "admin/uThanks.h"
#include "entry/uBudgetInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "entry/uTransInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uNewUser.h"
#include "plans/uPlanInput.h"
#include "plans/uPlanWindow.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TSingleInstance.h"
#include "store/TIntent.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uRecovery.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Program {

bool InstallChineseQtTexts(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}

bool RefusedAsSecondInstance(TSingleInstance &guard)
{
    if (guard.Acquire())
        return false;
    guard.NotifyRunning();
    TfrmMain::acOnlyOne1AlreadyExist();
    return true;
}

void RecoverUnfinishedChanges()
{
    Recovery::RegisterAll();
    for (const QString &text : TIntent::RecoverAll(GetAppDir()))
        Msg::information(text, nullptr, Msg::KeepOnTop);
    // Then the user registry, before anything reads users.ini: what killed registrations left
    // is cleared, and a damaged users.ini is rebuilt from the user folders.
    UserRegistry::ClearLeftovers(GetAppDir());
    const QString registry = UserRegistry::Check(GetAppDir());
    if (!registry.isEmpty())
        Msg::warning(registry, nullptr, Msg::KeepOnTop);
}

TfrmMain *CreateStartupWindows()
{
    auto *frmMain = new TfrmMain;
    new TfrmNewUser(frmMain);
    frmDbMain = new TfrmDbMain(frmMain);
    frmDbMain->imageMain16 = StandardImages(16);
    frmDbMain->imageMain32 = StandardImages(32);
    InstallSetup(frmMain);
    frmShouZhiInput = new TfrmShouZhiInput(frmMain);
    frmTransInput = new TfrmTransInput(frmMain);
    frmBudgetInput = new TfrmBudgetInput(frmMain);
    frmPlan = new TfrmPlan(frmMain);
    frmPlanInput = new TfrmPlanInput(frmMain);
    frmPriceInput = new TfrmPriceInput(frmMain);
    frmBackup = new TfrmBackup(frmMain);
    frmMain->Services.ApplyPendingRestore = [] { TfrmBackup::ApplyPendingRestore(); };
    frmMain->Services.ShowBackup = [] {
        if (frmBackup)
            Modal::Exec(*frmBackup);
    };
    AttachCommandWindows(frmMain);
    return frmMain;
}

TfrmSetup *InstallSetup(TfrmMain *frmMain)
{
    frmSetup = new TfrmSetup(frmMain);
    frmMain->Services.ShowSetup = [frmMain] {
        if (!frmSetup)
            return;
        frmSetup->Execute();
        // The files under the pages were replaced: every page is opened again as at sign-in.
        if (frmSetup->Restored)
            frmMain->ReopenUserPages();
    };
    frmMain->UpdateServiceActions();
    return frmSetup;
}

void AttachCommandWindows(TfrmMain *frmMain)
{
    frmMain->Services.ShowAbout = [frmMain] { TfrmAbout::Execute(frmMain); };
    frmMain->Services.ShowThanks = [frmMain] { TfrmThanks::Execute(frmMain); };
    frmMain->Services.ShowFeedback = [frmMain] { TfrmFeedback::Execute(frmMain); };
    frmMain->UpdateServiceActions();
}

} // namespace Program
