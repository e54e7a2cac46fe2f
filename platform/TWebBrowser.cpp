#include "platform/TWebBrowser.h"

#include "platform/TNetFetch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cerrno>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TWebBrowser::Factory g_factory;
std::optional<TWebBrowser::Availability> g_testAvailability;

// The engine's own switches that turn its sandbox off.
bool SandboxTurnedOff()
{
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const QStringList flags =
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return flags.contains(QStringLiteral("--no-sandbox"));
}

// Whether a process may make a new user namespace, tried in a child so that nothing of this
// process changes (a process with threads may not make one itself).
bool CanMakeUserNamespace()
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The helper program where the engine looks for it: QTWEBENGINEPROCESS_PATH when set, else Qt's
// program folder; the application's own folder as the last resort.
bool HelperProgramFound()
{
    const QString name = QStringLiteral("QtWebEngineProcess");
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    else
        candidates << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1Char('/') + name;
    candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    for (const QString &path : candidates) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return true;
    }
    return false;
}

class TWebEngineBrowser : public TWebBrowser {
public:
    explicit TWebEngineBrowser(QWidget *parent) : TWebBrowser(parent)
    {
        m_view = new QWebEngineView(this);
        m_view->setObjectName(QStringLiteral("webView"));
        QWebEngineSettings *settings = m_view->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        connect(m_view, &QWebEngineView::loadFinished, this, &TWebBrowser::loadFinished);
    }

    bool navigate(const QUrl &url) override
    {
        if (!TNetFetch::IsWebAddress(url))
            return false;
        m_view->load(url);
        return true;
    }

    QUrl url() const override { return m_view->url(); }

private:
    QWebEngineView *m_view;
};

} // namespace

TWebBrowser::Availability TWebBrowser::availability()
{
    if (g_testAvailability)
        return *g_testAvailability;
    if (!HelperProgramFound())
        return NoEngine;
    if (SandboxTurnedOff())
        return Available;
    if (::getuid() == 0 || ::geteuid() == 0)
        return RunningAsRoot;
    static const bool namespaces = CanMakeUserNamespace();
    return namespaces ? Available : NoSandbox;
}

TWebBrowser *TWebBrowser::Create(QWidget *parent)
{
    if (g_factory)
        return g_factory(parent);
    return new TWebEngineBrowser(parent);
}

void TWebBrowser::SetTestFactory(Factory factory)
{
    g_factory = std::move(factory);
}

void TWebBrowser::SetTestAvailability(std::optional<Availability> answer)
{
    g_testAvailability = answer;
}
