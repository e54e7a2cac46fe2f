/*
 * Sorts the given text before it reaches the desktop: it is tried as a link first, then as a file
 * path, and what passes neither test ends in a warning.
 */
#include "platform/ShellOpen.h"

#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QFileInfo>
#include <QUrl>

namespace {

bool isOpenableLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool isOpenableFile(const QString &path)
{
    const QFileInfo info(path);
    const QFileDevice::Permissions exec =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // A desktop entry can start a program without having an execute bit itself, so it is refused
    // by its suffix.
    return info.isFile() && !(info.permissions() & exec)
        && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0;
}

} // namespace

bool ShellOpen(const QString &pathOrLink)
{
    const QString target = pathOrLink.trimmed();
    // A plain path such as report.pdf has no scheme, fails here and goes on to the file test.
    if (isOpenableLink(target))
        return Shell::openUrl(QUrl(target, QUrl::StrictMode));
    if (!target.isEmpty() && isOpenableFile(target))
        return Shell::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    Msg::warning(
        QStringLiteral("不能打开“%1”。\r\n只能打开 http、https 或 mailto 链接，以及已有的文档文件。").arg(pathOrLink));
    return false;
}
