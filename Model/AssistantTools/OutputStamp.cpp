#include "Model/AssistantTools/OutputStamp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace {

std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

qint64 millis(const struct stat& st) { return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000; }

} // namespace

std::optional<OutputStamp> OutputStamp::of(const QString& path)
{
    const auto st = lstatOf(path);
    if (!st)
        return std::nullopt;
    OutputStamp s;
    s.path = path;
    s.modified = millis(*st);
    if (!S_ISDIR(st->st_mode)) {
        s.size = qint64(st->st_size);
        return s;
    }
    // Every entry below the folder, in a fixed order, links as links.
    QStringList lines;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(path);
    while (it.hasNext()) {
        const QString entry = it.next();
        const auto est = lstatOf(entry);
        if (!est)
            continue;
        if (!S_ISDIR(est->st_mode))
            s.size += qint64(est->st_size);
        lines << QStringLiteral("%1\t%2\t%3\t%4")
                     .arg(base.relativeFilePath(entry))
                     .arg(est->st_mode & S_IFMT)
                     .arg(qint64(est->st_size))
                     .arg(millis(*est));
    }
    std::sort(lines.begin(), lines.end());
    s.tree = QString::fromLatin1(
        QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());
    return s;
}

bool OutputStamp::unchanged() const
{
    const auto now = of(path);
    return now && *now == *this;
}

QJsonObject OutputStamp::toJson() const
{
    QJsonObject o{{QStringLiteral("path"), path},
                  {QStringLiteral("size"), double(size)},
                  {QStringLiteral("modified"), double(modified)}};
    if (!tree.isEmpty())
        o.insert(QStringLiteral("tree"), tree);
    return o;
}

std::optional<OutputStamp> OutputStamp::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    if (!o.value(QStringLiteral("path")).isString() || !o.value(QStringLiteral("size")).isDouble()
        || !o.value(QStringLiteral("modified")).isDouble())
        return std::nullopt;
    OutputStamp s;
    s.path = o.value(QStringLiteral("path")).toString();
    s.size = qint64(o.value(QStringLiteral("size")).toDouble());
    s.modified = qint64(o.value(QStringLiteral("modified")).toDouble());
    s.tree = o.value(QStringLiteral("tree")).toString();
    return s;
}
