#include "mainwin/TUpdateCheck.h"

#include "mainwin/uMain.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/TApplication.h"
#include "store/Tools.h"
#include "store/uConst.h"
#include "store/uMainClass.h"
#include "store/uUser.h"
#include "store/uVendor.h"

#include <QLabel>

namespace {

const QString &NewerText()
{
    static const QString t = QStringLiteral("发现墨蕨账簿新版本");
    return t;
}

const QString &LatestText()
{
    static const QString t = QStringLiteral("您使用的墨蕨账簿是最新版本");
    return t;
}

} // namespace

TUpdateCheck::TUpdateCheck(TfrmMain *main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("updateCheck"));
    autoUpgraderMain = new TAutoUpgrader(this);
    autoUpgraderMain->setObjectName(QStringLiteral("autoUpgraderMain"));
    autoUpgraderMain->VersionNumber = ProgramVersionNumber;
    connect(autoUpgraderMain, &TAutoUpgrader::CheckDone, this,
            [this](int mode, TAutoUpgrader::Result result, const TUpdateInfo &info) {
                RunCommand([&] { CheckDone(mode, result, info); });
            });
}

bool TUpdateCheck::IsDue(const QDateTime &now, const QDateTime &nextCheck)
{
    return !nextCheck.isValid() || now >= nextCheck;
}

void TUpdateCheck::actFuncCheckUpdateExecute()
{
    if (autoUpgraderMain->Running(ucManual))
        return; // the check already asked for is still on its way
    FUpdateCheckMode = ucManual;
    if (!AppMain->Online
        && Msg::question(QStringLiteral("软件检测到您好像没有处理互联网连接状态，\r\n是否还是要进行新版本检查？"),
                         Msg::No, m_main)
            != Msg::Yes)
        return;
    autoUpgraderMain->Check(Vendor::UpdateInfoUrl(), ucManual);
}

void TUpdateCheck::AutoCheckUpdate()
{
    FUpdateCheckMode = ucAuto;
    if (Vendor::SiteUrl().isEmpty() || !CurrentUser || autoUpgraderMain->Running(ucAuto))
        return;
    const QString myIni = CurrentUser->MyIni;
    const QDateTime now = Clock::now();
    const QDateTime next = ReadIniDateTime(myIni, QStringLiteral("CheckUpdate"), QStringLiteral("NextCheckDate"), now);
    if (!IsDue(now, next))
        return;
    m_autoMyIni = myIni;
    m_autoNextCheck = next;
    autoUpgraderMain->Check(Vendor::UpdateInfoUrl(), ucAuto);
}

void TUpdateCheck::CheckDone(int mode, TAutoUpgrader::Result result, const TUpdateInfo &info)
{
    switch (result) {
    case TAutoUpgrader::NoUpdate:
        autoUpgraderMainNoUpdateAvailable(mode);
        return;
    case TAutoUpgrader::NewerAvailable:
        NewerVersionFound(mode, info);
        return;
    case TAutoUpgrader::Error:
        CheckFailed(mode);
        return;
    }
}

void TUpdateCheck::autoUpgraderMainNoUpdateAvailable(int mode)
{
    m_main->panMessage->setText(LatestText());
    if (mode == ucManual) {
        Msg::information(QStringLiteral("您所使用的是最新版本。"), m_main);
        return;
    }
    if (!m_autoMyIni.isEmpty())
        WriteIniDateTime(m_autoMyIni, QStringLiteral("CheckUpdate"), QStringLiteral("NextCheckDate"),
                         m_autoNextCheck.addDays(7));
}

void TUpdateCheck::NewerVersionFound(int mode, const TUpdateInfo &info)
{
    m_main->panMessage->setText(NewerText());
    if (mode != ucManual)
        return;
    const QString version = info.VersionName.isEmpty() ? QString() : QStringLiteral("（%1）").arg(info.VersionName);
    if (info.DownloadPage.isEmpty()) {
        Msg::information(NewerText() + version + QStringLiteral("。"), m_main);
        return;
    }
    if (Msg::question(NewerText() + version + QStringLiteral("，\r\n是否打开下载页面？"), Msg::No, m_main) == Msg::Yes)
        Shell::openUrl(info.DownloadPage);
}

void TUpdateCheck::CheckFailed(int mode)
{
    // The automatic check's warning stays on top of every window; the manual check's is the same text.
    Msg::warning(QStringLiteral("检查新版本时候碰到错误。"), m_main, mode == ucAuto ? Msg::KeepOnTop : Msg::NoFlag);
}
