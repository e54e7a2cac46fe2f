#include "TestMain.h"

#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/ModalGuard.h"
#include "platform/Shell.h"
#include "platform/StepPoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else {
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            QFile(dst).setPermissions(QFile(src).permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

} // namespace

namespace TestEnv {

void beforeApp()
{
    // The embedded browser's engine shares its GL contexts; it refuses its sandbox as root,
    // which only the tests (never the program) turn off.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep the tests away from the developer's own settings.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    // The folders must exist: the trash, for one, falls back to the current folder otherwise.
    for (const char *sub : {"/config", "/data", "/run"})
        QDir().mkpath(home.path() + QLatin1String(sub));
    QFile(home.path() + QStringLiteral("/run"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void afterApp()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Msg::installTestResponder(true);
    FileDialogs::installTestResponder(true);
    Shell::installTestRecorder(true);
    // A modal window left open fails its test within ten seconds instead of hanging it.
    Modal::SetTestGuard(10000, [](const QString &name) {
        const QByteArray text =
            "modal window \"" + name.toUtf8() + "\" left open with no runner and no timer to close it";
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    });
}

ProgramFolder::ProgramFolder()
{
    m_oldEnv = qgetenv("MOJUE_APP_DIR");
    if (!copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/config"), m_dir.path() + QStringLiteral("/config"))
        || !copyTree(QStringLiteral(MOJUE_LAYOUT_DIR "/pic"), m_dir.path() + QStringLiteral("/pic")))
        qFatal("cannot lay out a program folder for the test");
    if (QFile::exists(QStringLiteral(MOJUE_LAYOUT_DIR "/thanks.txt")))
        QFile::copy(QStringLiteral(MOJUE_LAYOUT_DIR "/thanks.txt"), m_dir.path() + QStringLiteral("/thanks.txt"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/plugin"));
    qputenv("MOJUE_APP_DIR", m_dir.path().toLocal8Bit());
}

ProgramFolder::~ProgramFolder()
{
    if (m_oldEnv.isNull())
        qunsetenv("MOJUE_APP_DIR");
    else
        qputenv("MOJUE_APP_DIR", m_oldEnv);
}

QString ProgramFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString copyFixture(const QString &name, QTemporaryDir &into)
{
    const QString src = QStringLiteral(MOJUE_TEST_DATA_DIR "/") + name;
    const QString dst = into.path() + QLatin1Char('/') + QFileInfo(name).fileName();
    if (QFileInfo(src).isDir())
        copyTree(src, dst);
    else {
        QFile::copy(src, dst);
        QFile(dst).setPermissions(QFile(src).permissions() | QFileDevice::WriteOwner);
    }
    return dst;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

namespace {
int g_killAtPoint = 0;
int g_pointsReached = 0;
} // namespace

void killAtStepPoint(int n)
{
    g_killAtPoint = n;
    g_pointsReached = 0;
    StepPoint::setHook([](const char *) {
        if (++g_pointsReached == g_killAtPoint)
            std::raise(SIGKILL);
    });
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

int runInChild(const std::function<int()> &body)
{
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t pid = ::fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        int code = 250;
        try {
            code = body();
        } catch (...) {
        }
        std::fflush(nullptr);
        ::_exit(code & 0xff);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -3;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 1000 + WTERMSIG(status);
    return -4;
}

int runUnprivileged(const std::function<int(const QString &folder)> &body)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return -5;
    const QString folder = dir.path();
    const bool root = ::geteuid() == 0;
    uid_t uid = 0;
    gid_t gid = 0;
    if (root) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            return -1;
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        if (::chown(QFile::encodeName(folder).constData(), uid, gid) != 0)
            return -6;
    }
    return runInChild([&]() -> int {
        if (root
            && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0
                || ::geteuid() == 0))
            return 249;
        return body(folder);
    });
}

} // namespace TestEnv

void TestEnv::Shot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("MOJUE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

void TestEnv::ScreenShot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("MOJUE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Let the window manager place and the program paint what was just shown.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")
        && QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"),
                              dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")})
            == 0)
        return;
    Shot(widget, name);
}
