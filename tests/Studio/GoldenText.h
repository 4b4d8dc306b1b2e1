// Golden text files of the studio tests: a produced text is compared byte
// for byte with tests/Studio/golden/<name>. Run the tests with
// KORVANE_WRITE_GOLDEN=1 to rewrite the files from what the code produces
// now (on purpose, after a wording change), then review the diff.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace GoldenText {

inline QString path(const QString& name)
{
    return QStringLiteral(KORVANE_SOURCE_DIR "/tests/Studio/golden/") + name;
}

// Whether `text` is the golden file's content, as UTF-8 bytes.
inline ::testing::AssertionResult matches(const QString& name, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (qEnvironmentVariableIsSet("KORVANE_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile out(path(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return ::testing::AssertionFailure() << "couldn't write " << path(name).toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile in(path(name));
    if (!in.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no golden file " << path(name).toStdString()
                                             << " (run with KORVANE_WRITE_GOLDEN=1 to write it)";
    const QByteArray expected = in.readAll();
    if (expected == bytes)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < expected.size() && at < bytes.size() && expected[at] == bytes[at])
        ++at;
    return ::testing::AssertionFailure()
           << name.toStdString() << " differs from byte " << at << ": expected …"
           << expected.mid(std::max<qsizetype>(0, at - 40), 120).toStdString() << "… got …"
           << bytes.mid(std::max<qsizetype>(0, at - 40), 120).toStdString() << "…";
}

} // namespace GoldenText
