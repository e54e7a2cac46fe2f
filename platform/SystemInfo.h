#pragma once
// Facts about the computer for the about window: operating system, processor and memory.
// Read from the local system (os-release, /proc/cpuinfo, sysconf); tests fix the answer.
#include <QString>
#include <optional>

struct TSystemInfo {
    QString OSName;         // product name, e.g. "Debian GNU/Linux"
    QString OSVersion;      // version number, e.g. "12"
    QString CpuType;        // processor identification text
    int CpuMHz = 0;         // frequency of one processor in MHz (0 when unknown)
    int CpuCount = 0;       // number of processors
    qint64 TotalMemory = 0; // total physical memory in bytes
};

namespace SystemInfo {

TSystemInfo Read();

// Tests: a fixed answer; std::nullopt returns to the real system.
void SetTestInfo(std::optional<TSystemInfo> info);

} // namespace SystemInfo
