// Starting the Korvane executable: it opens the index and shows a window.
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs Korvane offscreen until its database exists and it has settled, then
// ends it; returns what it wrote to standard error.
QString runOnce(const QString& dbPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), {});
    EXPECT_TRUE(p.waitForStarted(10000));
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(dbPath) && !deadline.hasExpired() && p.state() == QProcess::Running)
        QThread::msleep(20);
    // Give it time to finish starting and show its window.
    p.waitForFinished(1500);
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardError());
}

} // namespace

TEST(AppStart, CreatesTheIndexAndASecondStartChangesNothing)
{
    TempHome home;
    const QString db = home.korvaneData() + "/korvane.sqlite";
    const QString err1 = runOnce(db);
    ASSERT_TRUE(QFileInfo::exists(db));
    EXPECT_FALSE(err1.contains("Korvane SQLite error")) << err1.toStdString();
    EXPECT_EQ(SqliteFile::queryText(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT "
                                        "LIKE 'file_fts%' AND name NOT LIKE 'content_fts%' AND name NOT LIKE 'sqlite_%'"),
              "21");
    const QString schema = SqliteFile::queryColumn(db, "SELECT sql FROM sqlite_master ORDER BY name").join('\n');

    const QString err2 = runOnce(db);
    EXPECT_FALSE(err2.contains("Korvane SQLite error")) << err2.toStdString();
    EXPECT_EQ(SqliteFile::queryColumn(db, "SELECT sql FROM sqlite_master ORDER BY name").join('\n'), schema);
}
