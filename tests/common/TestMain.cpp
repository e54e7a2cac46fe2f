#include "TestMain.h"

#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/ModalGuard.h"
#include "platform/Shell.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// The bytes a tmpfs needs for the files under a folder: each file's size in whole pages.
qint64 PagesUsed(const QString &folder)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    qint64 used = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink())
            used += (it.fileInfo().size() + page - 1) / page * page;
    }
    return used;
}

bool WriteProc(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Makes `to` hold what `from` holds: files whose bytes differ are written over in place, missing
// ones made, and what `from` does not hold removed; modes follow.
bool Mirror(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QFile(to).setPermissions(QFileInfo(from).permissions());
    const QDir src(from);
    const QDir dst(to);
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo &old : dst.entryInfoList(filters)) {
        const QFileInfo now(src.filePath(old.fileName()));
        if (now.exists() || now.isSymLink()) {
            if (old.isDir() == now.isDir() && old.isSymLink() == now.isSymLink())
                continue;
        }
        if (old.isDir() && !old.isSymLink())
            QDir(old.filePath()).removeRecursively();
        else
            QFile::remove(old.filePath());
    }
    for (const QFileInfo &now : src.entryInfoList(filters)) {
        const QString target = dst.filePath(now.fileName());
        if (now.isSymLink()) {
            if (!QFileInfo(target).isSymLink() && !QFile::link(now.symLinkTarget(), target))
                return false;
        } else if (now.isDir()) {
            if (!Mirror(now.filePath(), target))
                return false;
        } else {
            const QByteArray bytes = TestEnv::readFile(now.filePath());
            if (!QFileInfo::exists(target) || TestEnv::readFile(target) != bytes) {
                if (!TestEnv::writeFile(target, bytes))
                    return false;
            }
            QFile(target).setPermissions(now.permissions());
        }
    }
    return true;
}

} // namespace

namespace TestEnv {

int runOnSmallDisk(const QString &folder, qint64 room, const std::function<int()> &body)
{
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 size = qMax(page, (PagesUsed(dir) + qMax<qint64>(0, room) + page - 1) / page * page);
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
        return -7;
    const int end = runInChild([&]() -> int {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            // Without root: a user namespace of the child's own, the user mapped to itself.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteProc("/proc/self/setgroups", "deny")
                || !WriteProc("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
                || !WriteProc("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
                return 240;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 240;
        // The real folder stays reachable under a second name.
        QByteArray real = QFile::encodeName(QDir::tempPath()) + "/mojue-real-XXXXXX";
        if (!::mkdtemp(real.data()))
            return 241;
        const QByteArray name = QFile::encodeName(dir);
        const QByteArray options =
            "size=" + QByteArray::number(size) + ",mode=" + QByteArray::number(st.st_mode & 07777, 8);
        if (::mount(name.constData(), real.constData(), nullptr, MS_BIND, nullptr) != 0
            || ::mount("tmpfs", name.constData(), "tmpfs", 0, options.constData()) != 0) {
            ::rmdir(real.constData());
            return 240;
        }
        const QString realDir = QFile::decodeName(real);
        int code = Mirror(realDir, dir) ? body() : 242;
        if (code != 242 && !Mirror(dir, realDir))
            code = 243;
        ::umount2(real.constData(), MNT_DETACH);
        ::rmdir(real.constData());
        return code;
    });
    return end == 240 ? -1 : end;
}

void beforeApp()
{
    // The embedded browser's engine refuses its sandbox as root, which only the tests (never the
    // program) turn off. Its shared GL context is made when its module is loaded, as in the program.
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
const char *g_pointPrefix = "";
} // namespace

void killAtStepPoint(int n, const char *prefix)
{
    g_killAtPoint = n;
    g_pointsReached = 0;
    g_pointPrefix = prefix;
    StepPoint::setHook([](const char *name) {
        if (std::strncmp(name, g_pointPrefix, std::strlen(g_pointPrefix)) == 0 && ++g_pointsReached == g_killAtPoint)
            std::raise(SIGKILL);
    });
}

QStringList rowLines(const TRowSet &rows)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c)
            cells << rows.text(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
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
