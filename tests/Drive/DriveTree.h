// Temporary folder trees for the drive tests: write files, read them back,
// list a tree as "path<TAB>bytes" lines (folders as "path/"), and run the
// real tar/zstd to make archives by hand.
#pragma once

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QMutex>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace DriveTree {

inline void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry below `root` (hidden ones too, links as "-> target"), sorted;
// names in `skipTop` at the first level are left out.
inline QStringList listing(const QString& root, const QStringList& skipTop = {})
{
    QStringList out;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        const QString rel = base.relativeFilePath(f.filePath());
        if (skipTop.contains(rel.section(QLatin1Char('/'), 0, 0)))
            continue;
        if (f.isSymLink())
            out << rel + QStringLiteral(" -> ") + f.symLinkTarget();
        else if (f.isDir())
            out << rel + QLatin1Char('/');
        else
            out << rel + QLatin1Char('\t') + QString::fromLatin1(get(f.filePath()).toHex().left(16))
                    + QLatin1Char(' ') + QString::number(f.size());
    }
    out.sort();
    return out;
}

// A mixed little tree: text, binary, an empty file, names with blanks and a
// leading hyphen, nested and empty folders.
inline void mixed(const QString& root)
{
    QByteArray text;
    for (int i = 0; i < 500; ++i)
        text += "line " + QByteArray::number(i) + " of the text\n";
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 131 + 7) % 256);
    put(root + "/notes.txt", text);
    put(root + "/img/photo one.jpg", binary);
    put(root + "/img/-x", "hyphen");
    put(root + "/deep/a/b/c.csv", "a,b\n1,2\n");
    put(root + "/empty.dat", "");
    QDir().mkpath(root + "/hollow/inner");
}

// A stand-in Trash for a drive run's hook: each item moves to <folder>/<n>,
// and `trashed` lists what it took, in the order it went. The run calls it
// from several threads at once.
inline std::function<bool(const QString&)> trashInto(const QString& folder, QStringList& trashed)
{
    auto lock = std::make_shared<QMutex>();
    return [folder, &trashed, lock](const QString& p) {
        const QMutexLocker locked(lock.get());
        const QString to = folder + "/" + QString::number(trashed.size());
        QDir().mkpath(folder);
        if (!QFile::rename(p, to) && !QDir().rename(p, to))
            return false;
        trashed << p;
        return true;
    };
}

inline bool sh(const QString& script)
{
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}) == 0;
}

} // namespace DriveTree
