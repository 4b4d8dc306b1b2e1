// The map page's pure helpers, tested with node (tests/Studio/map-helpers.test.js).
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(MapPageScript, HelpersPassTheirNodeTests)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed";
    const QString source = QStringLiteral(KORVANE_SOURCE_DIR);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(node, {source + QStringLiteral("/tests/Studio/map-helpers.test.js"),
                   source + QStringLiteral("/resources/studio/map-helpers.js")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("map helper tests passed"))) << out.toStdString();
}
