// Whole conversations with the assistant, replayed from text files over the
// fixture index and a scripted model: each file is the expected transcript.
// Run with KORVANE_REWRITE_CONVERSATIONS=1 to print the transcripts back into
// the files (then read the difference before keeping it).
#include "tests/Assistant/ConversationDriver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QString conversationsFolder() { return QStringLiteral(KORVANE_SOURCE_DIR "/tests/Assistant/conversations"); }

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(ConversationTest, EveryConversationReplaysAsWritten)
{
    const QStringList files = QDir(conversationsFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    const bool rewrite = qEnvironmentVariableIntValue("KORVANE_REWRITE_CONVERSATIONS") == 1;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = conversationsFolder() + QLatin1Char('/') + name;
        const QString expected = readText(path);
        ConversationDriver driver;
        const QString printed = driver.replay(expected);
        std::cout << "---- " << name.toStdString() << "\n" << printed.toStdString() << std::endl;
        if (rewrite) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(printed.toUtf8());
            continue;
        }
        EXPECT_EQ(printed.toStdString(), expected.toStdString());
    }
}
