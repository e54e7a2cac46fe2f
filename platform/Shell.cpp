#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <system_error>

namespace {

bool g_recording = false;
QList<QUrl> g_opened;
QStringList g_trashed;

std::filesystem::path toPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The user's own trash (freedesktop.org): <data home>/Trash, where the data home is
// $XDG_DATA_HOME or ~/.local/share and already exists. Empty when there is none.
QString userTrash()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    const QFileInfo info(home);
    if (!info.isDir() || !info.isWritable())
        return QString();
    return QDir::cleanPath(info.canonicalFilePath()) + QStringLiteral("/Trash");
}

bool sameFileSystem(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev;
}

} // namespace

namespace Shell {

bool openUrl(const QUrl &url)
{
    if (g_recording) {
        g_opened.append(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

bool copyInto(const QString &source, const QString &destinationDir, QString *error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from = toPath(source);
    const fs::path intoDir = toPath(destinationDir);
    const fs::file_status status = fs::symlink_status(from, ec);
    if (ec || !fs::exists(status)) {
        if (error)
            *error = QStringLiteral("找不到要复制的文件或文件夹：%1").arg(source);
        return false;
    }
    if (fs::is_directory(status)) {
        // A copy into the folder itself would copy its own copy again, level after level.
        const fs::path src = fs::weakly_canonical(from, ec);
        const fs::path dst = ec ? fs::path() : fs::weakly_canonical(intoDir, ec);
        if (!ec) {
            auto s = src.begin();
            auto d = dst.begin();
            while (s != src.end() && d != dst.end() && *s == *d) {
                ++s;
                ++d;
            }
            if (s == src.end() || (s != src.end() && s->empty() && std::next(s) == src.end())) {
                if (error)
                    *error = QStringLiteral("不能把文件夹 %1 复制到它自己里面：%2").arg(source, destinationDir);
                return false;
            }
        }
        ec.clear();
    }
    fs::create_directories(intoDir, ec);
    if (!ec) {
        // "a/b/" names its folder "b" as well as "a/b" does.
        const fs::path name = from.has_filename() ? from.filename() : from.parent_path().filename();
        fs::copy(from, intoDir / name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
    }
    if (ec) {
        if (error)
            *error = QStringLiteral("复制 %1 到 %2 时出错：%3")
                         .arg(source, destinationDir, QString::fromLocal8Bit(ec.message()));
        return false;
    }
    return true;
}

bool moveToTrash(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return false;
    if (g_recording) {
        g_trashed.append(path);
        if (info.isDir() && !info.isSymLink())
            return QDir(path).removeRecursively();
        return QFile::remove(path);
    }
    // Only into the user's own trash on the same file system: elsewhere Qt may make a trash of
    // its own (a "files/" and "info/" under the current folder when the data home is missing)
    // and report success.
    const QString trash = userTrash();
    if (trash.isEmpty() || !sameFileSystem(path, QFileInfo(trash).path()))
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (!QDir::cleanPath(QFileInfo(inTrash).absoluteFilePath()).startsWith(trash + QStringLiteral("/files/"))) {
        // Somewhere else after all: put it back.
        QFile::rename(inTrash, path);
        return false;
    }
    return true;
}

void installTestRecorder(bool on)
{
    g_recording = on;
    g_opened.clear();
    g_trashed.clear();
}

QStringList trashedPaths()
{
    return g_trashed;
}

QList<QUrl> openedUrls()
{
    return g_opened;
}

void clearOpened()
{
    g_opened.clear();
}

} // namespace Shell
