#include "Model/Cleanup/SizeClassHashing.h"

#include "Model/Store/SQLiteStore.h"

#include "Platform/SplitWork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SizeClassHashing {

namespace {

constexpr size_t kChunk = 1048576;
// Classes of files larger than this compare their first and last blocks
// before any file is read whole.
constexpr qint64 kBlockCheckAbove = 256 * 1024;
constexpr qint64 kBlock = 4096;
constexpr qint64 kProgressStep = 25;
constexpr qint64 kProgressNs = 50'000'000;

// SHA-256 as fetched once; an implicit fetch at every start of a digest
// costs more than hashing a small file.
const EVP_MD* sha256()
{
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

// What one thread reads and hashes with: a 1 MiB buffer and a digest context,
// made at the thread's first digest and kept until it ends.
struct Reader {
    std::unique_ptr<char[]> buffer{new char[kChunk]};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Reader() { EVP_MD_CTX_free(ctx); }
    static Reader& forThisThread()
    {
        thread_local Reader reader;
        return reader;
    }
};

QString hex(const Digest& d)
{
    static const char digits[] = "0123456789abcdef";
    QString out(qsizetype(d.size()) * 2, Qt::Uninitialized);
    QChar* o = out.data();
    for (unsigned char byte : d) {
        *o++ = QLatin1Char(digits[byte >> 4]);
        *o++ = QLatin1Char(digits[byte & 15]);
    }
    return out;
}

// The digest of 64 lowercase hex characters; none for anything else.
std::optional<Digest> fromHex(std::string_view text)
{
    if (text.size() != 64)
        return std::nullopt;
    static const std::array<signed char, 256> nibbles = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            t[size_t(c)] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            t[size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        return t;
    }();
    Digest d;
    int bad = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        const int hi = nibbles[static_cast<unsigned char>(text[2 * i])];
        const int lo = nibbles[static_cast<unsigned char>(text[2 * i + 1])];
        bad |= hi | lo;
        d[i] = static_cast<unsigned char>(hi << 4 | (lo & 15));
    }
    if (bad < 0)
        return std::nullopt;
    return d;
}

// Reads `fd` to its end into the digest: until a read gives no bytes, or,
// with `expected` at 0 or above, once that many bytes are in (the caller then
// checks with fstat that the file holds no more).
std::optional<Digest> digestFd(int fd, qint64 expected)
{
    Reader& r = Reader::forThisThread();
    const EVP_MD* md = sha256();
    if (!r.ctx || !md || EVP_DigestInit_ex(r.ctx, md, nullptr) != 1)
        return std::nullopt;
    qint64 total = 0;
    for (;;) {
        if (expected >= 0 && total >= expected)
            break;
        const ssize_t n = ::read(fd, r.buffer.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
        if (EVP_DigestUpdate(r.ctx, r.buffer.get(), size_t(n)) != 1)
            return std::nullopt;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(r.ctx, out, &len) != 1 || len != sizeof(Digest))
        return std::nullopt;
    Digest d;
    std::memcpy(d.data(), out, d.size());
    return d;
}

qint64 mtimeOf(const struct stat& st) { return qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec); }

struct Member {
    const QString* path = nullptr; // as given; none when the path came as bytes
    const char* native = nullptr;  // the file-name bytes, ending in a NUL
    size_t nativeLength = 0;
    bool live = false;      // looked at, and a candidate for a set
    qint64 size = 0;        // on disk
    qint64 mtimeNs = DupGroup::kUnknownTime;
    quint64 inode = 0;
    quint64 device = 0;
    bool readBlocks = false;
    std::optional<quint64> blockKey; // none: not read, or could not be
    bool needsDigest = false;
    std::optional<Digest> digest;
    bool fresh = false; // hashed by this scan
};



// Counts settled files and reports them now and then, from one thread at a time.
class Settled {
public:
    explicit Settled(const Progress& progress) : m_progress(progress) { m_clock.start(); }
    void add(qint64 n)
    {
        const qint64 before = m_count.fetch_add(n, std::memory_order_relaxed);
        if (!m_progress || (before + n) / kProgressStep == before / kProgressStep)
            return;
        std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        const qint64 now = m_clock.nsecsElapsed();
        if (m_reported >= 0 && now - m_reportedAt < kProgressNs)
            return;
        const qint64 count = m_count.load(std::memory_order_relaxed);
        if (count == m_reported)
            return;
        m_reported = count;
        m_reportedAt = now;
        m_progress(count);
    }

private:
    const Progress& m_progress;
    std::atomic<qint64> m_count{0};
    std::mutex m_lock;
    QElapsedTimer m_clock;
    qint64 m_reported = -1;
    qint64 m_reportedAt = 0;
};

// Runs work(i) for every i of `items` across the cores, `perTask` items to a
// task (one task per item would spend more on handing out tasks than on a
// stat); stops soon once cancelled.
template <class Work>
void forEach(const std::vector<size_t>& items, size_t perTask, const std::atomic<bool>& cancel, Work&& work)
{
    const size_t tasks = (items.size() + perTask - 1) / perTask;
    SplitWork::runTasks(tasks, [&](size_t t) {
        const size_t end = std::min(items.size(), (t + 1) * perTask);
        for (size_t k = t * perTask; k < end; ++k) {
            if (cancel.load(std::memory_order_relaxed))
                return;
            work(items[k]);
        }
    });
}

constexpr size_t kLooksPerTask = 512;
constexpr size_t kReadsPerTask = 32;

// What stat() gave for a member's file, when it gave anything.
void takeLook(Member& m, const struct stat& st, Mode mode)
{
    // Content that lives elsewhere (a cloud file that is not downloaded) is
    // never read: reading it would download it.
    if (mode == Mode::library && st.st_size > 0 && st.st_blocks == 0)
        return;
    m.live = true;
    m.size = qint64(st.st_size);
    m.mtimeNs = mtimeOf(st);
    m.inode = quint64(st.st_ino);
    m.device = quint64(st.st_dev);
}

void look(Member& m, Mode mode)
{
    struct stat st {};
    if (::stat(m.native, &st) == 0)
        takeLook(m, st, mode);
}

// The text of a member's path.
QString pathText(const Member& m)
{
    return m.path ? *m.path : QFile::decodeName(QByteArray::fromRawData(m.native, qsizetype(m.nativeLength)));
}

// The kept digest of a file looked at, while it is the same file.
void takeKept(Member& m, const KeptDigests& kept)
{
    if (!m.live)
        return;
    const KeptDigests::Entry* k = kept.find(std::string_view(m.native, m.nativeLength));
    if (k && k->size == m.size && k->mtimeNs == m.mtimeNs && k->inode == m.inode && k->device == m.device)
        m.digest = kept.digestOf(*k);
}

// A key of the first and last blocks and the size; none when they cannot be read.
void readBlocks(Member& m)
{
    const int fd = ::open(m.native, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char head[kBlock];
    char tail[kBlock];
    const ssize_t h = ::pread(fd, head, kBlock, 0);
    const ssize_t t = ::pread(fd, tail, kBlock, std::max<qint64>(0, m.size - kBlock));
    ::close(fd);
    if (h < 0 || t < 0)
        return;
    const std::hash<std::string_view> hash;
    const quint64 a = hash(std::string_view(head, size_t(h)));
    const quint64 b = hash(std::string_view(tail, size_t(t)));
    m.blockKey = a ^ (b * 0x9E3779B97F4A7C15ULL) ^ quint64(m.size);
}

// The whole content's digest, when the file did not change while it was read.
void hashWhole(Member& m)
{
    const int fd = ::open(m.native, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (m.size > qint64(kChunk))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::optional<Digest> digest = digestFd(fd, m.size);
    struct stat after {};
    const bool same = ::fstat(fd, &after) == 0 && qint64(after.st_size) == m.size && mtimeOf(after) == m.mtimeNs
        && quint64(after.st_ino) == m.inode;
    ::close(fd);
    if (!digest || !same)
        return;
    m.digest = std::move(digest);
    m.fresh = true;
}

} // namespace

std::optional<QString> sha256Of(int fd)
{
    const std::optional<Digest> d = digestFd(fd, -1);
    return d ? std::optional<QString>(hex(*d)) : std::nullopt;
}

KeptDigests::KeptDigests(SQLiteStore* store)
{
    if (!store)
        return;
    store->forEachContentDigest([&](const SQLiteStore::KeptDigest& d) {
        if (d.sha256.size() != 64)
            return;
        m_spans.emplace_back(m_text.size(), d.pathUtf8.size());
        m_text.append(d.pathUtf8);
        m_entries.push_back({d.size, d.mtimeNs, d.inode, d.device, m_text.size()});
        m_text.append(d.sha256);
    });
    size_t width = 16;
    while (width < 2 * m_spans.size())
        width *= 2;
    m_mask = width - 1;
    m_slots.assign(width, 0);
    for (size_t i = 0; i < m_spans.size(); ++i) {
        size_t at = std::hash<std::string_view>()(pathOf(i)) & m_mask;
        while (m_slots[at] != 0)
            at = (at + 1) & m_mask;
        m_slots[at] = quint32(i + 1);
    }
}

const KeptDigests::Entry* KeptDigests::find(std::string_view key) const
{
    if (m_spans.empty())
        return nullptr;
    for (size_t at = std::hash<std::string_view>()(key) & m_mask; m_slots[at] != 0; at = (at + 1) & m_mask) {
        const size_t i = m_slots[at] - 1;
        if (pathOf(i) == key)
            return &m_entries[i];
    }
    return nullptr;
}

std::string_view KeptDigests::pathOf(size_t i) const
{
    return std::string_view(m_text).substr(m_spans[i].first, m_spans[i].second);
}

std::optional<Digest> KeptDigests::digestOf(const Entry& entry) const
{
    return fromHex(std::string_view(m_text).substr(entry.digestAt, 64));
}

namespace {

// The sets of `members` (the classes one after another, from starts[c] to
// starts[c + 1]) once each was looked at.
QList<DupGroup> settle(std::vector<Member>& members, const std::vector<size_t>& starts, const std::atomic<bool>& cancel,
                       Settled& settled, SQLiteStore* digestCache, const KeptDigests& kept)
{
    QList<DupGroup> found;
    if (cancel.load())
        return found;
    std::vector<size_t> all(members.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    forEach(all, kLooksPerTask, cancel, [&](size_t i) { takeKept(members[i], kept); });

    // Which files to read: only in classes with two files still there, and
    // only those without a kept digest.
    std::vector<size_t> blocks;
    std::vector<size_t> whole;
    qint64 done = 0;
    for (size_t c = 0; c + 1 < starts.size(); ++c) {
        const size_t begin = starts[c];
        const size_t end = starts[c + 1];
        size_t live = 0;
        size_t unknown = 0;
        for (size_t i = begin; i < end; ++i) {
            live += members[i].live;
            unknown += members[i].live && !members[i].digest;
        }
        if (live < 2 || unknown == 0) {
            done += qint64(end - begin);
            continue;
        }
        const bool large = std::any_of(members.begin() + qsizetype(begin), members.begin() + qsizetype(end),
                                       [](const Member& m) { return m.live && m.size > kBlockCheckAbove; });
        for (size_t i = begin; i < end; ++i) {
            Member& m = members[i];
            if (!m.live) {
                ++done;
            } else if (large) {
                m.readBlocks = true;
                blocks.push_back(i);
            } else if (!m.digest) {
                m.needsDigest = true;
                whole.push_back(i);
            } else {
                ++done;
            }
        }
    }
    settled.add(done);

    // Large files: first and last blocks. A file without a digest is read
    // whole only when its key matches another file's, or when some other
    // file of its class has no key to compare with.
    forEach(blocks, kReadsPerTask, cancel, [&](size_t i) { readBlocks(members[i]); });
    if (cancel.load())
        return found;
    done = 0;
    for (size_t c = 0, k = 0; c + 1 < starts.size() && k < blocks.size(); ++c) {
        const size_t end = starts[c + 1];
        if (blocks[k] >= end)
            continue;
        const size_t first = k;
        while (k < blocks.size() && blocks[k] < end)
            ++k;
        QHash<quint64, int> keys;
        int keyless = 0;
        for (size_t j = first; j < k; ++j) {
            const Member& m = members[blocks[j]];
            if (m.blockKey)
                ++keys[*m.blockKey];
            else
                ++keyless;
        }
        for (size_t j = first; j < k; ++j) {
            Member& m = members[blocks[j]];
            const bool mayMatch = m.blockKey ? keys.value(*m.blockKey) > 1 || keyless > 0 : false;
            if (m.digest || !mayMatch) {
                // A file whose blocks could not be read has no digest either.
                ++done;
                continue;
            }
            m.needsDigest = true;
            whole.push_back(blocks[j]);
        }
    }
    settled.add(done);

    forEach(whole, kReadsPerTask, cancel, [&](size_t i) {
        hashWhole(members[i]);
        settled.add(1);
    });

    std::vector<SQLiteStore::ContentDigest> fresh;
    for (const Member& m : members)
        if (m.fresh)
            fresh.push_back({pathText(m), m.size, m.mtimeNs, hex(*m.digest), m.inode, m.device});
    if (digestCache)
        digestCache->storeDigests(fresh);
    if (cancel.load())
        return found;

    // Each class's files with a digest, ordered by digest (files of one
    // digest keep the class's order), then each run of two or more is a set.
    std::vector<std::pair<Digest, size_t>> byDigest;
    for (size_t c = 0; c + 1 < starts.size(); ++c) {
        byDigest.clear();
        for (size_t i = starts[c]; i < starts[c + 1]; ++i)
            if (members[i].live && members[i].digest)
                byDigest.emplace_back(*members[i].digest, i);
        if (byDigest.size() < 2)
            continue;
        std::stable_sort(byDigest.begin(), byDigest.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t run = 0; run < byDigest.size();) {
            size_t next = run + 1;
            while (next < byDigest.size() && byDigest[next].first == byDigest[run].first)
                ++next;
            if (next - run >= 2) {
                std::vector<size_t> same;
                for (size_t k = run; k < next; ++k)
                    same.push_back(byDigest[k].second);
                const auto key = [&](size_t i) {
                    const qint64 t = members[i].mtimeNs;
                    return t == DupGroup::kUnknownTime ? std::numeric_limits<qint64>::max() : t;
                };
                std::stable_sort(same.begin(), same.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
                DupGroup g;
                g.size = members[same.front()].size;
                g.digest = hex(byDigest[run].first);
                for (size_t i : same) {
                    g.paths << pathText(members[i]);
                    g.mtimes << members[i].mtimeNs;
                }
                found << g;
            }
            run = next;
        }
    }
    return found;
}

QList<DupGroup> setsOf(const std::vector<QStringList>& classes, Mode mode, const std::atomic<bool>& cancel,
                       const Progress& progress, SQLiteStore* digestCache)
{
    std::vector<Member> members;
    std::vector<size_t> starts; // the first member of each class, and the end
    for (const QStringList& paths : classes) {
        if (paths.size() < 2)
            continue;
        starts.push_back(members.size());
        for (const QString& path : paths) {
            Member m;
            m.path = &path;
            members.push_back(std::move(m));
        }
    }
    starts.push_back(members.size());
    if (members.empty() || cancel.load())
        return {};

    Settled settled(progress);
    std::vector<size_t> all(members.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    // The files are looked at while the kept digests load.
    std::optional<KeptDigests> kept;
    std::thread loader([&] { kept.emplace(digestCache); });
    std::vector<QByteArray> natives(members.size());
    forEach(all, kLooksPerTask, cancel, [&](size_t i) {
        Member& m = members[i];
        natives[i] = QFile::encodeName(*m.path);
        m.native = natives[i].constData();
        m.nativeLength = size_t(natives[i].size());
        look(m, mode);
    });
    loader.join();
    return settle(members, starts, cancel, settled, digestCache, *kept);
}

// The rows of the index as they are read, a few thousand to a chunk: the
// paths' bytes one after another (each ending in a NUL), and for each row
// where its path starts, its size in the index and what stat() gave.
struct Chunk {
    struct Row {
        size_t at = 0;
        size_t length = 0;
        qint64 size = 0;
    };
    std::string bytes;
    std::vector<Row> rows;
    std::vector<Member> looked;
};
constexpr size_t kRowsPerChunk = 2048;

// Chunks handed from the reading thread to the threads that look at their files.
class ChunkQueue {
public:
    void push(Chunk* chunk)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ready.push_back(chunk);
        }
        m_wake.notify_one();
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_closed = true;
        }
        m_wake.notify_all();
    }
    // The next chunk; null once the queue is closed and empty.
    Chunk* pop()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_closed || !m_ready.empty(); });
        if (m_ready.empty())
            return nullptr;
        Chunk* chunk = m_ready.front();
        m_ready.pop_front();
        return chunk;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Chunk*> m_ready;
    bool m_closed = false;
};

// stat() of paths that mostly come folder by folder: the folder of the last
// path stays open, and a file of it is looked up by its name there, which
// spares walking the whole path again.
class FolderLooks {
public:
    ~FolderLooks() { closeFolder(); }
    bool stat(const char* path, size_t length, struct stat& st)
    {
        const std::string_view whole(path, length);
        const size_t slash = whole.rfind('/');
        if (slash == std::string_view::npos || slash == 0)
            return ::stat(path, &st) == 0;
        const std::string_view folder = whole.substr(0, slash);
        if (!m_open || folder != m_folder) {
            closeFolder();
            m_folder.assign(folder);
            m_fd = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            m_open = true;
        }
        if (m_fd < 0)
            return ::stat(path, &st) == 0;
        return ::fstatat(m_fd, path + slash + 1, &st, 0) == 0;
    }

private:
    void closeFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_open = false;
    }
    std::string m_folder;
    int m_fd = -1;
    bool m_open = false;
};

QList<DupGroup> indexedSets(SQLiteStore& store, qint64 minSize, const std::atomic<bool>& cancel,
                            const Progress& progress, qint64& candidates)
{
    // Three things at once: the kept digests load on a pooled reader; the
    // index's rows are read on the store's background queue; and the files
    // of the rows read so far are looked at across the cores. Every row is
    // looked at, before it is known whether its size occurs again: that
    // costs less than waiting for the last row.
    std::optional<KeptDigests> kept;
    std::thread loader([&] { kept.emplace(&store); });
    std::vector<std::unique_ptr<Chunk>> chunks;
    ChunkQueue queue;
    std::thread reader([&] {
        auto chunk = std::make_unique<Chunk>();
        const auto publish = [&] {
            chunk->looked.resize(chunk->rows.size());
            queue.push(chunk.get());
            chunks.push_back(std::move(chunk));
            chunk = std::make_unique<Chunk>();
        };
        store.forEachFileOfSize(minSize, [&](std::string_view path, qint64 size) {
            if (path.empty() || path.find('\0') != std::string_view::npos || cancel.load(std::memory_order_relaxed))
                return;
            chunk->rows.push_back({chunk->bytes.size(), path.size(), size});
            chunk->bytes.append(path);
            chunk->bytes.push_back('\0');
            if (chunk->rows.size() == kRowsPerChunk)
                publish();
        });
        if (!chunk->rows.empty())
            publish();
        queue.close();
    });
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    SplitWork::runTasks(workers, [&](size_t) {
        FolderLooks folders;
        while (Chunk* chunk = queue.pop()) {
            if (cancel.load(std::memory_order_relaxed))
                continue;
            for (size_t i = 0; i < chunk->rows.size(); ++i) {
                const Chunk::Row& row = chunk->rows[i];
                Member& m = chunk->looked[i];
                m.native = chunk->bytes.data() + row.at;
                m.nativeLength = row.length;
                struct stat st {};
                if (folders.stat(m.native, m.nativeLength, st))
                    takeLook(m, st, Mode::library);
            }
        }
    });
    reader.join();
    loader.join();
    if (cancel.load())
        return {};

    // Size classes of the sizes that occur more than once, in the order the
    // sizes first come, each class's files in the index's order.
    size_t rows = 0;
    for (const auto& chunk : chunks)
        rows += chunk->rows.size();
    QHash<qint64, quint32> seen; // how often each size comes
    seen.reserve(qsizetype(rows));
    for (const auto& chunk : chunks)
        for (const Chunk::Row& row : chunk->rows)
            ++seen[row.size];
    QHash<qint64, quint32> classOf; // the class number plus one
    std::vector<size_t> classSizes;
    std::vector<quint32> classOfRow(rows, 0);
    size_t r = 0;
    for (const auto& chunk : chunks)
        for (const Chunk::Row& row : chunk->rows) {
            if (seen.value(row.size) > 1) {
                quint32& c = classOf[row.size];
                if (c == 0) {
                    classSizes.push_back(0);
                    c = quint32(classSizes.size());
                }
                ++classSizes[c - 1];
                classOfRow[r] = c;
            }
            ++r;
        }
    std::vector<size_t> starts(classSizes.size() + 1, 0);
    for (size_t c = 0; c < classSizes.size(); ++c)
        starts[c + 1] = starts[c] + classSizes[c];
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    std::vector<Member> members(starts.back());
    r = 0;
    for (const auto& chunk : chunks)
        for (Member& m : chunk->looked) {
            if (const quint32 c = classOfRow[r++])
                members[next[c - 1]++] = m;
        }
    candidates = qint64(members.size());
    if (members.empty())
        return {};
    Settled settled(progress);
    return settle(members, starts, cancel, settled, &store, *kept);
}

} // namespace

QList<DupGroup> findSets(const std::vector<QStringList>& classes, Mode mode, const std::atomic<bool>& cancel,
                         const Progress& progress, SQLiteStore* digestCache)
{
    return setsOf(classes, mode, cancel, progress, digestCache);
}

QList<DupGroup> findIndexedSets(SQLiteStore& store, qint64 minSize, const std::atomic<bool>& cancel,
                                const Progress& progress, qint64& candidates)
{
    candidates = 0;
    return indexedSets(store, minSize, cancel, progress, candidates);
}

} // namespace SizeClassHashing
