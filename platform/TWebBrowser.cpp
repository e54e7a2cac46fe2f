#include "platform/TWebBrowser.h"

#include "platform/TNetFetch.h"
#include "platform/TWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QVBoxLayout>

#include <cerrno>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt's own setter of the context every other GL context shares with (exported by QtGui, not in its
// public headers): the application makes that context itself only when Qt::AA_ShareOpenGLContexts
// is set before it is built.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

TWebBrowser::Factory g_factory;
std::optional<TWebBrowser::Availability> g_testAvailability;
QString g_testModulePath;
TWebViewMaker g_maker = nullptr; // set once the module is loaded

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

// Where the module is looked for: beside the executable; for an executable of the build tree
// (tests, benchmarks), in the build's program folder as well.
QStringList ModuleCandidates()
{
    if (!g_testModulePath.isEmpty())
        return {g_testModulePath};
    const QString name = TWebBrowser::ModuleFileName();
    const QString folder = QCoreApplication::applicationDirPath();
    QStringList candidates{folder + QLatin1Char('/') + name};
#ifdef MOJUE_BUILD_DIR
    const QString build = QDir(QStringLiteral(MOJUE_BUILD_DIR)).canonicalPath();
    const QString here = QDir(folder).canonicalPath();
    if (!build.isEmpty() && (here == build || here.startsWith(build + QLatin1Char('/'))))
        candidates << QStringLiteral(MOJUE_WEB_MODULE_DIR) + QLatin1Char('/') + name;
#endif
    return candidates;
}

// The engine draws its pages in GL contexts shared with the application's. The program does not
// make the shared context at its start (making one costs the start about 150 ms where the GL
// drivers are loaded for it): it is made here, once, before the engine is loaded, as the
// application would have made it.
void ShareGlContextsForTheEngine()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
    qt_gl_set_global_share_context(context);
}

// Loads the module and finds its maker, once; a failed load is tried again at the next ask.
TWebBrowser::Availability LoadModule()
{
    if (g_maker)
        return TWebBrowser::Available;
    QString found;
    for (const QString &path : ModuleCandidates()) {
        if (QFileInfo(path).isFile()) {
            found = path;
            break;
        }
    }
    if (found.isEmpty())
        return TWebBrowser::NoModule;
    ShareGlContextsForTheEngine();
    QLibrary module(found);
    if (!module.load()) {
        qWarning("web module %s: %s", qPrintable(found), qPrintable(module.errorString()));
        return TWebBrowser::BrokenModule;
    }
    // The module stays loaded to the end of the process (a QLibrary going out of scope keeps it).
    g_maker = reinterpret_cast<TWebViewMaker>(module.resolve(MOJUE_WEB_VIEW_MAKER));
    if (!g_maker) {
        qWarning("web module %s: no %s", qPrintable(found), MOJUE_WEB_VIEW_MAKER);
        return TWebBrowser::BrokenModule;
    }
    return TWebBrowser::Available;
}

class TModuleBrowser : public TWebBrowser {
public:
    explicit TModuleBrowser(QWidget *parent) : TWebBrowser(parent) {}
    ~TModuleBrowser() override
    {
        if (m_view)
            m_view->setLoadFinished({}); // the view outlives this part of the browser
    }

    // False when the module makes no view.
    bool MakeView(TWebViewMaker maker)
    {
        m_view = maker(this);
        if (!m_view)
            return false;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view->widget());
        m_view->setLoadFinished([this](bool ok) { Q_EMIT loadFinished(ok); });
        return true;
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
    TWebView *m_view = nullptr; // a child widget of this
};

} // namespace

TWebBrowser::Availability TWebBrowser::availability()
{
    if (g_testAvailability)
        return *g_testAvailability;
    if (!HelperProgramFound())
        return NoEngine;
    if (!SandboxTurnedOff()) {
        if (::getuid() == 0 || ::geteuid() == 0)
            return RunningAsRoot;
        static const bool namespaces = CanMakeUserNamespace();
        if (!namespaces)
            return NoSandbox;
    }
    if (g_factory)
        return Available; // the test factory stands in for the module
    return LoadModule();
}

QString TWebBrowser::ModuleFileName()
{
    return QStringLiteral("libmojue_web.so");
}

TWebBrowser *TWebBrowser::Create(QWidget *parent)
{
    if (g_factory)
        return g_factory(parent);
    if (LoadModule() != Available)
        return nullptr;
    auto *browser = new TModuleBrowser(parent);
    if (!browser->MakeView(g_maker)) {
        delete browser;
        return nullptr;
    }
    return browser;
}

void TWebBrowser::SetTestFactory(Factory factory)
{
    g_factory = std::move(factory);
}

void TWebBrowser::SetTestAvailability(std::optional<Availability> answer)
{
    g_testAvailability = answer;
}

void TWebBrowser::SetTestModulePath(const QString &path)
{
    g_testModulePath = path;
    g_maker = nullptr; // looked for again where the path now says
}
