/*
 * Collects the computer's facts from local files, Qt and sysconf(). A text source that gives
 * nothing has a fallback, and an unknown clock rate or memory size is 0, so Read() reports no
 * failure. An answer set through SetTestInfo() is held in g_testInfo and takes the place of all
 * reading.
 */
#include "platform/SystemInfo.h"

#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cmath>
#include <unistd.h>

namespace {

std::optional<TSystemInfo> g_testInfo;

// The value of "key" in a file of "key<sep>value" lines; empty when it is not there.
QString ValueOf(const QByteArray &text, const QByteArray &key, char sep)
{
    for (const QByteArray &raw : text.split('\n')) {
        const int at = raw.indexOf(sep);
        // The whole key is compared, so NAME does not match a PRETTY_NAME line; trimming drops the
        // tab before the colon in /proc/cpuinfo.
        if (at < 0 || raw.left(at).trimmed() != key)
            continue;
        QByteArray value = raw.mid(at + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened looks like an empty one, which sets off the fallbacks in
    // Read().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

namespace SystemInfo {

TSystemInfo Read()
{
    if (g_testInfo)
        return *g_testInfo;
    TSystemInfo info;
    QByteArray osRelease = ReadAll(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = ReadAll(QStringLiteral("/usr/lib/os-release"));
    info.OSName = ValueOf(osRelease, "NAME", '=');
    if (info.OSName.isEmpty())
        info.OSName = QSysInfo::kernelType();
    info.OSVersion = QSysInfo::productVersion();
    if (info.OSVersion.isEmpty() || info.OSVersion == QLatin1String("unknown"))
        info.OSVersion = QSysInfo::kernelVersion();

    // Reads only up to the first processor's block; every processor reports the same model.
    const QByteArray cpuinfo = ReadAll(QStringLiteral("/proc/cpuinfo"));
    info.CpuType = ValueOf(cpuinfo, "model name", ':');
    if (info.CpuType.isEmpty())
        info.CpuType = QSysInfo::currentCpuArchitecture();
    const QString maxKHz =
        QString::fromLatin1(ReadAll(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed());
    bool ok = false;
    const double khz = maxKHz.toDouble(&ok);
    if (ok && khz > 0) {
        // The file gives kHz: 3600000 becomes 3600 MHz.
        info.CpuMHz = int(std::lround(khz / 1000.0));
    } else {
        const double mhz = ValueOf(cpuinfo, "cpu MHz", ':').toDouble(&ok);
        // Missing text fails to parse and sets ok to false, hence 0.
        info.CpuMHz = ok ? int(std::lround(mhz)) : 0;
    }
    info.CpuCount = QThread::idealThreadCount();

    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf() gives -1 when it cannot tell, which leaves TotalMemory at 0.
    if (pages > 0 && pageSize > 0)
        info.TotalMemory = qint64(pages) * qint64(pageSize);
    return info;
}

void SetTestInfo(std::optional<TSystemInfo> info)
{
    g_testInfo = std::move(info);
}

} // namespace SystemInfo
