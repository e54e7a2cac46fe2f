#pragma once
// The update check of the main window: the command "检查新版本" (actFuncCheckUpdate) and the
// automatic check that ends every sign-in.
//
// Both ask the update component (TAutoUpgrader) without waiting and take its answer in a slot;
// each check carries its own mode (manual 37100, automatic 37101), so a manual check started
// while the automatic one runs answers as a manual check, and the automatic one as automatic.
// A second manual command while a manual check runs is ignored.
//
// A newer version is never installed: the manual check offers to open its download page in the
// desktop's browser (an http or https address only). The automatic check runs when my.ini
// [CheckUpdate] NextCheckDate has been reached (a missing date counts as now); a check that finds
// no newer version moves that date 7 days on from the value read. With no vendor site set the
// automatic check does nothing at all.
#include "platform/TAutoUpgrader.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class TfrmMain;

class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit TUpdateCheck(TfrmMain *main);

    TAutoUpgrader *autoUpgraderMain;
    // The mode of the check started last; each answer uses the mode its check was started with.
    int FUpdateCheckMode = 0;

    void actFuncCheckUpdateExecute();
    void AutoCheckUpdate();

    // The automatic check's due rule: due once now has reached the stored date.
    static bool IsDue(const QDateTime &now, const QDateTime &nextCheck);

private:
    void CheckDone(int mode, TAutoUpgrader::Result result, const TUpdateInfo &info);
    void autoUpgraderMainNoUpdateAvailable(int mode);
    void NewerVersionFound(int mode, const TUpdateInfo &info);
    void CheckFailed(int mode);

    TfrmMain *m_main;
    // What the running automatic check read: the user's my.ini and its NextCheckDate.
    QString m_autoMyIni;
    QDateTime m_autoNextCheck;
};
