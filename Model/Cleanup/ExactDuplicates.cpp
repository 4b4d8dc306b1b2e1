#include "Model/Cleanup/ExactDuplicates.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Cleanup/SizeClassHashing.h"
#include "Model/Models/KeyedSort.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

#include <QFile>
#include <QHash>

#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ExactDuplicates {

namespace {

QString plural(qint64 n, const char* word)
{
    return groupedNumber(n) + QLatin1Char(' ') + QLatin1String(word) + (n == 1 ? QString() : QStringLiteral("s"));
}


void finish(Result& r, const std::atomic<bool>& cancel)
{
    keyedSort(
        r.groups, [](const DupGroup& g) { return g.size * qint64(g.paths.size() - 1); }, std::greater<qint64>());
    r.reclaimable = 0;
    for (const DupGroup& g : r.groups)
        r.reclaimable += g.size * qint64(g.paths.size() - 1);
    r.cancelled = cancel.load();
    if (r.cancelled) {
        r.groups.clear();
        r.reclaimable = 0;
    }
}

QString hashingText(qint64 k, qint64 n)
{
    return QStringLiteral("Hashing ") + groupedNumber(k) + QStringLiteral(" of ") + groupedNumber(n)
        + QStringLiteral(" candidates…");
}

} // namespace

std::optional<QString> sha256File(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QString> digest = SizeClassHashing::sha256Of(fd);
    ::close(fd);
    return digest;
}

QStringList oldestFirst(const QStringList& paths)
{
    QStringList out = paths;
    keyedSort(
        out,
        [](const QString& p) {
            return DiskFacts::modifiedNs(p).value_or(std::numeric_limits<qint64>::max());
        },
        std::less<qint64>());
    return out;
}

namespace {

Result scanCandidates(const std::vector<std::pair<QString, qint64>>& candidates, const std::atomic<bool>& cancel,
                      const Status& status, SQLiteStore* digestCache)
{
    Result r;
    // Size classes in the order their sizes first come, paths in the store's order.
    std::vector<QStringList> classes;
    QHash<qint64, size_t> classOf;
    classOf.reserve(qsizetype(candidates.size()));
    for (const auto& [path, size] : candidates) {
        const auto it = classOf.constFind(size);
        if (it != classOf.constEnd()) {
            classes[*it] << path;
        } else {
            classOf.insert(size, classes.size());
            classes.push_back({path});
        }
    }
    const qint64 n = qint64(candidates.size());
    const auto progress = [&](qint64 k) {
        if (status)
            status(hashingText(k - k % 25, n));
    };
    using SizeClassHashing::Mode;
    r.groups = SizeClassHashing::findSets(classes, Mode::library, cancel, progress, digestCache);
    finish(r, cancel);
    return r;
}

} // namespace

Result libraryScan(const std::vector<std::pair<QString, qint64>>& candidates, const std::atomic<bool>& cancel,
                   const Status& status, SQLiteStore* digestCache)
{
    return scanCandidates(candidates, cancel, status, digestCache);
}

Result libraryScan(SQLiteStore& store, qint64 minSize, const std::atomic<bool>& cancel, const Status& status)
{
    Result r;
    qint64 n = 0;
    const auto progress = [&](qint64 k) {
        if (status)
            status(hashingText(k - k % 25, n));
    };
    r.groups = SizeClassHashing::findIndexedSets(store, minSize, cancel, progress, n);
    finish(r, cancel);
    return r;
}

Result driveScan(const QString& drive, const std::atomic<bool>& cancel, const Status& status, SQLiteStore* digestCache)
{
    Result r;
    const QString archive = drive + QStringLiteral("/Vesperin Glacier");
    std::map<qint64, QStringList> bySize;
    std::error_code ec;
    fs::recursive_directory_iterator it(QFile::encodeName(drive).toStdString(),
                                        fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end) {
        if (cancel.load())
            break;
        const fs::path p = it->path();
        const std::string leaf = p.filename().string();
        const QString path = QFile::decodeName(QByteArray::fromStdString(p.string()));
        if (!leaf.empty() && leaf[0] == '.') {
            it.disable_recursion_pending();
        } else if (!path.startsWith(archive)) {
            struct stat st {};
            if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                bySize[qint64(st.st_size)] << path;
        }
        std::error_code next;
        it.increment(next);
        if (next) // an entry that cannot be read is passed over
            next.clear();
    }
    std::vector<QStringList> classes;
    qint64 n = 0;
    for (auto& [size, paths] : bySize) {
        if (paths.size() < 2)
            continue;
        n += paths.size();
        classes.push_back(std::move(paths));
    }
    const auto progress = [&](qint64 k) {
        if (status)
            status(hashingText(k - k % 25, n));
    };
    if (!cancel.load())
        r.groups = SizeClassHashing::findSets(classes, SizeClassHashing::Mode::drive, cancel, progress, digestCache);
    finish(r, cancel);
    return r;
}

QString resultText(const Result& result, bool drive, qint64 minBytes)
{
    if (result.cancelled)
        return QStringLiteral("Scan cancelled.");
    const bool floor = !drive && minBytes > 1;
    if (result.groups.isEmpty()) {
        if (drive)
            return QStringLiteral("No duplicates found.");
        return floor ? QStringLiteral("No exact duplicates of ") + byteSizeText(minBytes) + QStringLiteral(" or more found.")
                     : QStringLiteral("No exact duplicates found.");
    }
    QString text = plural(result.groups.size(), "duplicate set") + QStringLiteral(" · ") + byteSizeOrDash(result.reclaimable)
        + QStringLiteral(" reclaimable");
    if (floor)
        text += QStringLiteral(" · files of ") + byteSizeText(minBytes) + QStringLiteral(" or more");
    return text;
}

Removal removeExtras(const QList<DupGroup>& sets, const MoveToTrash& move)
{
    Removal r;
    // Size, modification time (when the scan read one) and content as found.
    const auto matches = [](const DupGroup& g, qsizetype i) {
        const QString& path = g.paths[i];
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (qint64(st.st_size) != g.size)
            return false;
        const qint64 found = i < g.mtimes.size() ? g.mtimes[i] : DupGroup::kUnknownTime;
        if (found != DupGroup::kUnknownTime && DiskFacts::modifiedNs(path) != found)
            return false;
        return !g.digest.isEmpty() && sha256File(path) == g.digest;
    };
    for (const DupGroup& g : sets) {
        if (g.paths.size() < 2)
            continue;
        bool unchanged = true;
        for (qsizetype i = 0; i < g.paths.size() && unchanged; ++i)
            unchanged = matches(g, i);
        if (!unchanged) {
            ++r.skippedSets;
            continue;
        }
        DupGroup left = g;
        left.paths = {g.paths.first()};
        left.mtimes = g.mtimes.mid(0, 1);
        for (qsizetype i = 1; i < g.paths.size(); ++i) {
            const QString& path = g.paths[i];
            if (move(path)) {
                ++r.moved;
                r.movedBytes += g.size;
                r.movedPaths << path;
            } else {
                ++r.failed;
                left.paths << path;
                if (i < g.mtimes.size())
                    left.mtimes << g.mtimes[i];
            }
        }
        if (left.paths.size() >= 2)
            r.remaining << left;
    }
    return r;
}

QString removalText(const Removal& r)
{
    QString text = r.moved > 0 ? QStringLiteral("Removed ") + plural(r.moved, "duplicate") + QStringLiteral(" · ")
            + byteSizeOrDash(r.movedBytes) + QStringLiteral(" reclaimed")
                               : QStringLiteral("Nothing removed");
    if (r.failed > 0)
        text += QStringLiteral(" — ") + groupedNumber(r.failed) + QStringLiteral(" couldn't be moved");
    if (r.skippedSets > 0)
        text += QStringLiteral(" — ") + plural(r.skippedSets, "set")
            + QStringLiteral(" skipped: changed since the scan");
    return text;
}

} // namespace ExactDuplicates
