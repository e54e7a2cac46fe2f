/*
 * Walks the list of INI names and brings each user copy level with its template, one file at a
 * time, keeping no state between calls. The version numbers in the two files decide whether
 * anything happens, and the template chooses between a whole copy and a merge. Both routes write
 * through SafeSave, and a failure leaves as an exception, so the names after the failing one are
 * not processed in that run.
 */
#include "store/TUserFileSync.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "store/Tools.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void CopyError(const QString &source, const QString &destination)
{
    throw EInOutError(QStringLiteral("文件复制错误：%1 -> %2").arg(source, destination));
}

// Strips LF or CRLF ends, so "a\r\n\r\nb" gives "a", "" and "b"; blank lines inside survive, and
// empty input gives no lines.
QList<QByteArray> SplitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the file ended with a line end
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void WriteWhole(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!SafeSave::replace(path, bytes, &reason))
        throw EIniWriteError(IniFile::writeErrorText(path, reason));
    SafeSave::removeOrphanedTemporaries(path);
}

} // namespace

namespace TUserFileSync {

void CopyFileAtomic(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        CopyError(source, destination);
    SafeSave::Writer out(destination);
    if (!out.open())
        CopyError(source, destination);
    char block[2048];
    for (;;) {
        const qint64 got = in.read(block, sizeof block);
        // A read error must stay distinct from the end of the file: taken as the end, it would
        // commit a truncated copy.
        if (got < 0)
            CopyError(source, destination);
        if (got == 0)
            break;
        if (!out.write(block, got))
            CopyError(source, destination);
    }
    if (!out.commit())
        CopyError(source, destination);
    SafeSave::removeOrphanedTemporaries(destination);
}

void BindMerge(const QString &templateFile, const QString &userFile)
{
    QFile user(userFile);
    if (!user.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("文件读取错误：%1").arg(userFile));
    QList<QByteArray> lines = SplitLines(user.readAll());
    user.close();

    const QStringList sections = ReadIniSectionNames(templateFile);
    for (const QString &section : sections) {
        // The test is per section: a key new to the template in a section the user already has is
        // not added.
        if (IniSectionExists(userFile, section))
            continue;
        // The user's lines are raw bytes while template text arrives decoded, so it is encoded to
        // GBK before the two are joined.
        lines.append('[' + GbkCodec::encode(section) + ']');
        const QStringList keys = ReadIniSectionKeys(templateFile, section);
        for (const QString &key : keys) {
            const QString value = ReadIniString(templateFile, section, key, QString());
            lines.append(GbkCodec::encode(key) + '=' + GbkCodec::encode(value));
        }
    }
    QByteArray whole;
    for (const QByteArray &line : std::as_const(lines))
        whole += line + "\r\n";
    WriteWhole(userFile, whole);
}

void Sync(const QString &copyFileIni, const QString &configDir, const QString &userDir)
{
    const QString section = QStringLiteral("user_file");
    const int count = ReadIniInteger(copyFileIni, section, QStringLiteral("filecount"), 0);
    // Only the entries the file holds: a damaged count costs nothing (a missing entry reads as
    // an empty name, which is skipped anyway).
    for (const auto &entry : ReadIniNumberedKeys(copyFileIni, section, QStringLiteral("file"), count)) {
        const QString &name = entry.second;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The suffix test is case-sensitive and looks at the last dot only: "a.INI" and
        // "a.ini.bak" are both passed over.
        if (dot < 0 || name.mid(dot) != QLatin1String(".ini") || !IsPlainFileName(name))
            continue;
        const QString templ = configDir + name;
        const QString mine = userDir + name;
        // A link in place of the user's copy is not the program's file: it is neither followed
        // (a dangling one would make the copy land wherever it points) nor replaced.
        if (SafeSave::isSymLink(mine))
            continue;
        if (!QFileInfo::exists(mine)) {
            if (QFileInfo(templ).isFile())
                CopyFileAtomic(templ, mine);
            continue; // a template missing as well is skipped, as at registration
        }
        const int templVer = ReadIniInteger(templ, QStringLiteral("version"), QStringLiteral("ver"), 0);
        const int mineVer = ReadIniInteger(mine, QStringLiteral("version"), QStringLiteral("ver"), 0);
        // A missing ver counts as 0. Template 3 against user 2 goes on; 3 against 3 stops here,
        // leaving the user's edits alone.
        if (templVer <= mineVer)
            continue;
        const QString mode =
            ReadIniString(templ, QStringLiteral("version"), QStringLiteral("copymode"), QStringLiteral("over"));
        if (mode == QLatin1String("over")) {
            CopyFileAtomic(templ, mine);
        } else if (mode == QLatin1String("bind")) {
            BindMerge(templ, mine);
            // Written after the merge, so a failure in between leaves the old ver and the next run
            // merges again, skipping sections already added. Without this line an existing
            // [version] would keep its old number and the merge would repeat on every run.
            WriteIniInteger(mine, QStringLiteral("version"), QStringLiteral("ver"), templVer);
        }
    }
}

} // namespace TUserFileSync
