#include "Model/Cleanup/ExactDuplicates.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Models/KeyedSort.h"
#include "Model/Models/NumberText.h"
#include "Model/Store/SQLiteStore.h"

#include <QFile>
#include <QHash>

#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

#include <openssl/evp.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace ExactDuplicates {

namespace {

constexpr qint64 kChunk = 1048576;

QString plural(qint64 n, const char* word)
{
    return groupedNumber(n) + QLatin1Char(' ') + QLatin1String(word) + (n == 1 ? QString() : QStringLiteral("s"));
}

QString bytesText(qint64 bytes) { return bytes >= 1 ? byteSizeText(bytes) : QStringLiteral("—"); }

// Digests with the store's cache: a file of unchanged size and modification
// time is not read again.
class Digests {
public:
    explicit Digests(SQLiteStore* store) : m_store(store) {}
    ~Digests()
    {
        if (m_store)
            m_store->storeDigests(m_fresh);
    }
    std::optional<QString> of(const QString& path, qint64 size)
    {
        const std::optional<qint64> mtime = DiskFacts::modifiedNs(path);
        if (m_store && mtime) {
            if (auto cached = m_store->cachedDigest(path, size, *mtime)) {
                m_times.insert(path, *mtime);
                return cached;
            }
        }
        std::optional<QString> digest = sha256File(path);
        if (!digest || !mtime)
            return digest;
        // A file that changed while it was read has no digest to trust.
        if (DiskFacts::modifiedNs(path) != mtime)
            return std::nullopt;
        m_times.insert(path, *mtime);
        if (m_store)
            m_fresh.push_back({path, size, *mtime, *digest});
        return digest;
    }
    // The modification time a path had when its digest was taken.
    qint64 timeOf(const QString& path) const { return m_times.value(path, DupGroup::kUnknownTime); }

private:
    SQLiteStore* m_store;
    std::vector<SQLiteStore::ContentDigest> m_fresh;
    QHash<QString, qint64> m_times;
};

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

void addSets(const QHash<QString, QStringList>& byDigest, qint64 size, const Digests& digests, Result& r)
{
    for (auto it = byDigest.cbegin(); it != byDigest.cend(); ++it) {
        if (it.value().size() < 2 || it.key().startsWith(QLatin1Char('?')))
            continue;
        DupGroup g;
        g.size = size;
        g.paths = oldestFirst(it.value());
        g.digest = it.key();
        for (const QString& path : g.paths)
            g.mtimes << digests.timeOf(path);
        r.groups << g;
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return std::nullopt;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    while (ok) {
        const qint64 n = f.read(buffer.data(), kChunk);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = EVP_DigestUpdate(ctx, buffer.constData(), size_t(n)) == 1;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (ok)
        ok = EVP_DigestFinal_ex(ctx, md, &len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex());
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

Result libraryScan(const std::vector<std::pair<QString, qint64>>& candidates, const std::atomic<bool>& cancel,
                   const Status& status, SQLiteStore* digestCache)
{
    Result r;
    std::map<qint64, QStringList> bySize;
    for (const auto& [path, size] : candidates)
        bySize[size] << path;
    const qint64 n = qint64(candidates.size());
    qint64 k = 0;
    Digests digests(digestCache);
    for (const auto& [size, paths] : bySize) {
        if (cancel.load())
            break;
        if (paths.size() < 2)
            continue;
        QHash<QString, QStringList> byDigest;
        for (const QString& path : paths) {
            if (cancel.load())
                break;
            ++k;
            if (k % 25 == 0 && status)
                status(hashingText(k, n));
            std::error_code ec;
            if (!fs::exists(fs::status(QFile::encodeName(path).toStdString(), ec)))
                continue;
            if (DiskFacts::isContentElsewhere(path))
                continue;
            if (const auto digest = digests.of(path, size))
                byDigest[*digest] << path;
        }
        addSets(byDigest, size, digests, r);
    }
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
    qint64 n = 0;
    for (const auto& [size, paths] : bySize)
        if (paths.size() >= 2)
            n += paths.size();
    qint64 k = 0;
    Digests digests(digestCache);
    for (const auto& [size, paths] : bySize) {
        if (cancel.load())
            break;
        if (paths.size() < 2)
            continue;
        QHash<QString, QStringList> byDigest;
        for (const QString& path : paths) {
            if (cancel.load())
                break;
            const auto digest = digests.of(path, size);
            byDigest[digest ? *digest : QStringLiteral("?") + path] << path;
            ++k;
            if (k % 25 == 0 && status)
                status(hashingText(k, n));
        }
        addSets(byDigest, size, digests, r);
    }
    finish(r, cancel);
    return r;
}

QString resultText(const Result& result, bool drive)
{
    if (result.cancelled)
        return QStringLiteral("Scan cancelled.");
    if (result.groups.isEmpty())
        return drive ? QStringLiteral("No duplicates found.") : QStringLiteral("No exact duplicates found.");
    return plural(result.groups.size(), "duplicate set") + QStringLiteral(" · ") + bytesText(result.reclaimable)
        + QStringLiteral(" reclaimable");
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
            + bytesText(r.movedBytes) + QStringLiteral(" reclaimed")
                               : QStringLiteral("Nothing removed");
    if (r.failed > 0)
        text += QStringLiteral(" — ") + groupedNumber(r.failed) + QStringLiteral(" couldn't be moved");
    if (r.skippedSets > 0)
        text += QStringLiteral(" — ") + plural(r.skippedSets, "set")
            + QStringLiteral(" skipped: changed since the scan");
    return text;
}

} // namespace ExactDuplicates
