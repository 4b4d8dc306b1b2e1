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

TEST(IdleProbe, ReadsProcessAndMachineMemoryFromAFixtureProcFolder)
{
    TempHome home;
    const QString proc = home.root() + "/proc";
    writeText(proc + "/self/status", "Name:\tKorvane\nVmPeak:\t  900000 kB\nVmRSS:\t  402344 kB\nThreads:\t12\n");
    writeText(proc + "/meminfo", "MemTotal:       16000000 kB\nMemFree:          800000 kB\n"
                                 "MemAvailable:    6054688 kB\nBuffers:  1 kB\n");
    const IdleProbe probe(proc);
    EXPECT_EQ(probe.processMemoryBytes(), qint64(402344) * 1024) << "the resident size without a rollup";
    writeText(proc + "/self/smaps_rollup", "Rss:  402344 kB\nShared_Clean:  300000 kB\nPrivate_Clean:  1000 kB\n"
                                           "Private_Dirty:  99000 kB\nSwap:  500 kB\n");
    EXPECT_EQ(probe.processMemoryBytes(), qint64(100500) * 1024) << "private pages and swap, not the shared ones";
    EXPECT_EQ(probe.memoryAvailableBytes(), qint64(6054688) * 1024);
    EXPECT_NEAR(*probe.memoryAvailableFraction(), 6054688.0 / 16000000.0, 1e-9);

    // A folder without the files reads nothing, and nothing is made up.
    const IdleProbe empty(home.root() + "/nowhere");
    EXPECT_FALSE(empty.processMemoryBytes());
    EXPECT_FALSE(empty.memoryAvailableBytes());
}
