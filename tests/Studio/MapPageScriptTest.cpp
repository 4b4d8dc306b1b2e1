// The map page script and its pure helpers, tested with node
// (tests/Studio/map-helpers.test.js and map-page.test.js).
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(MapPageScript, PassesItsNodeTests)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed";
    const QString source = QStringLiteral(KORVANE_SOURCE_DIR);
    const QString scripts = source + QStringLiteral("/resources/studio");
    // The first script is given the helper file itself, the second the folder that holds the page
    // scripts.
    const struct {
        const char* test;
        QString argument;
        const char* summary;
    } cases[] = {
        {"map-helpers.test.js", scripts + QStringLiteral("/map-helpers.js"), "map helper tests passed"},
        {"map-page.test.js", scripts, "map page tests passed"},
    };
    for (const auto& c : cases) {
        QProcess p;
        // Puts error output into the same text, so a failed check below prints what node
        // complained about.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(node, {source + QStringLiteral("/tests/Studio/") + QLatin1String(c.test), c.argument});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.test;
        const QString out = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.test;
        EXPECT_EQ(p.exitCode(), 0) << c.test << "\n" << out.toStdString();
        // An exit code of 0 alone would also come from a script that ended early without testing,
        // so the closing summary line is required too.
        EXPECT_TRUE(out.contains(QLatin1String(c.summary))) << c.test << "\n" << out.toStdString();
    }
}
