#include "Platform/IdleProbe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

QString readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.read(1 << 16));
}

// The number of kB on the line that starts with `key`, e.g. "MemTotal:".
std::optional<qint64> kilobytes(const QString& text, const QString& key)
{
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(key)
                                    + QStringLiteral("\\s+(\\d+)\\s*kB"),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

IdleProbe::IdleProbe(QString procRoot) : m_procRoot(std::move(procRoot)) {}

std::optional<double> IdleProbe::idleSeconds() const { return std::nullopt; }

std::optional<qint64> IdleProbe::processMemoryBytes() const
{
    if (const auto footprint = footprintBytes(readSmall(m_procRoot + QStringLiteral("/self/smaps_rollup"))))
        return footprint;
    return residentBytes(readSmall(m_procRoot + QStringLiteral("/self/status")));
}

std::optional<double> IdleProbe::memoryAvailableFraction() const
{
    return availableFraction(readSmall(m_procRoot + QStringLiteral("/meminfo")));
}

std::optional<qint64> IdleProbe::memoryAvailableBytes() const
{
    return availableBytes(readSmall(m_procRoot + QStringLiteral("/meminfo")));
}

std::optional<bool> IdleProbe::onBattery() const { return onBatteryIn(QStringLiteral("/sys/class/power_supply")); }

std::optional<qint64> IdleProbe::residentBytes(const QString& procStatus)
{
    const auto kb = kilobytes(procStatus, QStringLiteral("VmRSS:"));
    return kb ? std::optional<qint64>(*kb * 1024) : std::nullopt;
}

std::optional<qint64> IdleProbe::footprintBytes(const QString& smapsRollup)
{
    const auto clean = kilobytes(smapsRollup, QStringLiteral("Private_Clean:"));
    const auto dirty = kilobytes(smapsRollup, QStringLiteral("Private_Dirty:"));
    if (!clean || !dirty)
        return std::nullopt;
    const qint64 swapped = kilobytes(smapsRollup, QStringLiteral("Swap:")).value_or(0);
    return (*clean + *dirty + swapped) * 1024;
}

std::optional<double> IdleProbe::availableFraction(const QString& meminfo)
{
    const auto total = kilobytes(meminfo, QStringLiteral("MemTotal:"));
    const auto available = kilobytes(meminfo, QStringLiteral("MemAvailable:"));
    if (!total || !available || *total <= 0)
        return std::nullopt;
    return std::clamp(double(*available) / double(*total), 0.0, 1.0);
}

std::optional<qint64> IdleProbe::availableBytes(const QString& meminfo)
{
    const auto kb = kilobytes(meminfo, QStringLiteral("MemAvailable:"));
    return kb ? std::optional<qint64>(*kb * 1024) : std::nullopt;
}

std::optional<bool> IdleProbe::onBatteryIn(const QString& folder)
{
    const QDir dir(folder);
    bool sawSupply = false;
    bool discharging = false;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        const QString type = readSmall(base + QStringLiteral("type")).trimmed();
        if (type == QLatin1String("Mains")) {
            const QString online = readSmall(base + QStringLiteral("online")).trimmed();
            if (online.isEmpty())
                continue;
            sawSupply = true;
            if (online == QLatin1String("1"))
                return false;
        } else if (type == QLatin1String("Battery")) {
            const QString status = readSmall(base + QStringLiteral("status")).trimmed();
            if (status.isEmpty())
                continue;
            sawSupply = true;
            if (status == QLatin1String("Discharging"))
                discharging = true;
        }
    }
    if (!sawSupply)
        return std::nullopt;
    return discharging;
}
