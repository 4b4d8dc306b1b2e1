// What the machine says about its user and its load, for the rule that lets
// background enrichment run: seconds since the last input, this process's
// memory footprint, the machine's memory pressure and whether it runs on
// battery. The base class reads /proc and /sys and knows no idle time; the
// desktop probe (Platform/Desktop/DesktopIdleProbe.h) adds the X11 screensaver
// extension and logind's idle hint. Tests inject a fake.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class IdleProbe {
public:
    // `procRoot`: where the process and memory files are read (/proc; tests
    // hand in a folder of fixture files laid out the same way).
    explicit IdleProbe(QString procRoot = QStringLiteral("/proc"));
    virtual ~IdleProbe() = default;

    // Seconds since the last keyboard or pointer input; none when unknown.
    virtual std::optional<double> idleSeconds() const;
    // This process's own memory footprint in bytes: the pages only it holds
    // (private, clean or dirty) and what of them went to swap, not the shared
    // libraries it maps. The resident size when the kernel gives no summary;
    // none when neither can be read.
    virtual std::optional<qint64> processMemoryBytes() const;
    // The share of the machine's memory still available (0 to 1); none when unknown.
    virtual std::optional<double> memoryAvailableFraction() const;
    // The machine's memory still available to programs, in bytes; none when unknown.
    virtual std::optional<qint64> memoryAvailableBytes() const;
    // True when the machine runs on battery, false on mains power or without
    // a battery; none when unknown.
    virtual std::optional<bool> onBattery() const;

    // Parsers, public for tests.
    // "VmRSS:   1234 kB" of /proc/<pid>/status, in bytes.
    static std::optional<qint64> residentBytes(const QString& procStatus);
    // Private_Clean + Private_Dirty + Swap of /proc/<pid>/smaps_rollup, in bytes.
    static std::optional<qint64> footprintBytes(const QString& smapsRollup);
    // MemAvailable / MemTotal of /proc/meminfo.
    static std::optional<double> availableFraction(const QString& meminfo);
    // MemAvailable of /proc/meminfo, in bytes.
    static std::optional<qint64> availableBytes(const QString& meminfo);
    // Whether the power supplies under `folder` (/sys/class/power_supply) say
    // the machine runs on battery: a mains adapter online means no; otherwise
    // a battery discharging means yes. None without any readable supply.
    static std::optional<bool> onBatteryIn(const QString& folder);

private:
    QString m_procRoot;
};
