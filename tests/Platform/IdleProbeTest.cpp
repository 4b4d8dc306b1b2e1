// Reading this process's memory, the machine's memory pressure and the power
// supply from /proc- and /sys-shaped text.
#include "Platform/IdleProbe.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(IdleProbe, ParsesResidentMemoryAndAvailableShare)
{
    EXPECT_EQ(IdleProbe::residentBytes("Name:\tkorvane\nVmPeak:\t 900 kB\nVmRSS:\t  2048 kB\n"), 2048 * 1024);
    EXPECT_FALSE(IdleProbe::residentBytes("Name:\tkorvane\n"));

    const auto share = IdleProbe::availableFraction("MemTotal:  8000 kB\nMemFree: 100 kB\nMemAvailable: 2000 kB\n");
    ASSERT_TRUE(share);
    EXPECT_DOUBLE_EQ(*share, 0.25);
    EXPECT_FALSE(IdleProbe::availableFraction("MemTotal: 8000 kB\n"));
    EXPECT_FALSE(IdleProbe::availableFraction("MemTotal: 0 kB\nMemAvailable: 5 kB\n"));
}

TEST(IdleProbe, ReadsLiveValuesOfThisMachine)
{
    IdleProbe probe;
    const auto rss = probe.processMemoryBytes();
    ASSERT_TRUE(rss);
    EXPECT_GT(*rss, 1 << 20);
    const auto share = probe.memoryAvailableFraction();
    ASSERT_TRUE(share);
    EXPECT_GT(*share, 0.0);
    EXPECT_FALSE(probe.idleSeconds()); // the base probe knows no input events
}

TEST(IdleProbe, PowerSupplyTable)
{
    const struct {
        const char* name;
        QList<QPair<QString, QByteArray>> files;
        std::optional<bool> onBattery;
    } cases[] = {
        {"no supplies", {}, std::nullopt},
        {"mains online", {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/status", "Discharging\n"}}, false},
        {"unplugged", {{"AC/type", "Mains\n"}, {"AC/online", "0\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/status", "Discharging\n"}}, true},
        {"battery only, charging", {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Charging\n"}}, false},
        {"desktop, mains only", {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, false},
        {"a mouse's battery", {{"hid/type", "Battery\n"}, {"hid/status", "Discharging\n"}, {"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        const QString root = home.root() + "/power_supply";
        QDir().mkpath(root);
        for (const auto& f : c.files)
            writeText(root + "/" + f.first, f.second);
        EXPECT_EQ(IdleProbe::onBatteryIn(root), c.onBattery) << c.name;
    }
}
