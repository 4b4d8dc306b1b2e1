// A move of 1,000 files in a child process that is killed part way: every
// file is afterwards at exactly one of its two places, and the journal still
// reads.
#include "tests/AssistantTools/ToolsFixture.h"

#include "Platform/SafeMove.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int fileCount = 1000;
const char* childVariable = "KORVANE_INTERRUPTED_MOVE_ROOT";

QString name(int i) { return QStringLiteral("file-%1.txt").arg(i, 4, 10, QLatin1Char('0')); }

// A rename that takes a moment, so the parent can stop the child part way.
int slowRename(const char* from, const char* to)
{
    ::usleep(2000);
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

} // namespace

// Runs only as the child the test below starts.
TEST(InterruptedMoveChild, MovesEverything)
{
    const QByteArray root = qgetenv(childVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "started by InterruptedMove only";
    FileAssistantTools::Index index;
    index.fileRow = [](const QString& path) {
        ScannedFile f;
        f.path = path;
        return std::optional<ScannedFile>(f);
    };
    FileAssistantTools tools(index);
    QList<ScannedFile> files;
    for (int i = 0; i < fileCount; ++i) {
        ScannedFile f;
        f.path = QString::fromUtf8(root) + QStringLiteral("/src/") + name(i);
        files << f;
    }
    const auto plan = tools.makePlan(AssistantActionKind::move, files, QString::fromUtf8(root) + QStringLiteral("/dest"));
    ASSERT_TRUE(plan.ok());
    SafeMove::SystemCalls slow = SafeMove::systemCalls();
    slow.renameNoReplace = slowRename;
    SafeMove::setSystemCalls(slow);
    tools.execute(plan->id, std::nullopt);
}

using InterruptedMove = ToolsFixture;

TEST_F(InterruptedMove, EveryFileIsAtExactlyOnePlaceAfterSigkill)
{
    // An earlier action, so there is a journal to damage.
    const ScannedFile earlier = file("earlier.txt");
    run(tools->makePlan(AssistantActionKind::shareAI, {earlier}, std::nullopt));
    for (int i = 0; i < fileCount; ++i)
        ASSERT_TRUE(writeFile(at("src/") + name(i), QByteArray::number(i)));
    ASSERT_TRUE(QDir().mkpath(at("dest")));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), work());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InterruptedMoveChild.*")});
    ASSERT_TRUE(child.waitForStarted());

    // Wait until a good part has moved, then kill it mid-stride.
    qsizetype moved = 0;
    while (child.state() == QProcess::Running) {
        moved = QDir(at("dest")).entryList(QDir::Files).size();
        if (moved >= 100)
            break;
        QThread::msleep(1);
    }
    ASSERT_EQ(child.state(), QProcess::Running) << "the child finished before it could be stopped";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    int atOld = 0;
    int atNew = 0;
    for (int i = 0; i < fileCount; ++i) {
        const bool old = exists(at("src/") + name(i));
        const bool now = exists(at("dest/") + name(i));
        EXPECT_NE(old, now) << name(i).toStdString();
        atOld += old;
        atNew += now;
        EXPECT_EQ(read(now ? at("dest/") + name(i) : at("src/") + name(i)), QByteArray::number(i));
    }
    EXPECT_EQ(atOld + atNew, fileCount);
    EXPECT_GT(atNew, 0);
    EXPECT_LT(atNew, fileCount);
    EXPECT_EQ(QDir(at("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), atNew);

    const auto reopened = makeTools();
    ASSERT_EQ(reopened->receipts().size(), 1);
    EXPECT_EQ(reopened->receipts().first().kind, AssistantActionKind::shareAI);
}
