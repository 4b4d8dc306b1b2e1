// A folder tree of mixed files for the archive and bundle benches: 3 top
// folders of `folders` folders of 10 files, about `megabytes` MB in all; a
// third are random bytes (".jpg", which do not shrink) and the rest are
// repetitive text (".csv" and ".txt", which do).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

namespace MixedTree {

inline void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Writes the tree under `root`; returns the bytes written.
inline qint64 generate(const QString& root, int megabytes, int folders, quint32 seed)
{
    QRandomGenerator rng(seed);
    const qint64 perFile = qint64(megabytes) * 1000 * 1000 / (3 * folders * 10);
    qint64 total = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < folders; ++b)
            for (int c = 0; c < 10; ++c) {
                QByteArray bytes;
                const QString base = QStringLiteral("%1/top%2/dir%3/file%4").arg(root).arg(a).arg(b).arg(c);
                if (c % 3 == 0) {
                    bytes.resize(perFile);
                    for (qsizetype i = 0; i < bytes.size(); ++i)
                        bytes[i] = char(rng.bounded(256));
                    write(base + ".jpg", bytes);
                } else {
                    while (bytes.size() < perFile)
                        bytes += "row " + QByteArray::number(rng.bounded(1000)) + ",alpha,beta,gamma\n";
                    write(base + (c % 3 == 1 ? ".csv" : ".txt"), bytes);
                }
                total += bytes.size();
            }
    return total;
}

} // namespace MixedTree
