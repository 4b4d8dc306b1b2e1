#include "Model/Scanning/FolderPrefetch.h"

#include <pthread.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool readFolderChunk(DIR* dir, std::vector<RawEntry>& chunk, QByteArray& names, int& error, QByteArray* hidden)
{
    chunk.clear();
    names.clear();
    error = 0;
    while (chunk.size() < kFolderChunkEntries) {
        // readdir tells its end from an error only through errno.
        errno = 0;
        const dirent* de = ::readdir(dir);
        if (!de) {
            error = errno;
            return true;
        }
        if (de->d_name[0] == '.') { // hidden entries (and . / ..) are left out
            const bool dots = de->d_name[1] == 0 || (de->d_name[1] == '.' && de->d_name[2] == 0);
            if (hidden && !dots && (de->d_type == DT_DIR || de->d_type == DT_LNK || de->d_type == DT_UNKNOWN))
                hidden->append(de->d_name, qsizetype(std::strlen(de->d_name)) + 1);
            continue;
        }
        RawEntry e;
        e.nameOffset = names.size();
        e.nameLength = qsizetype(std::strlen(de->d_name));
        e.type = de->d_type;
        names.append(de->d_name, e.nameLength + 1);
        chunk.push_back(e);
    }
    return false;
}

void statFolderEntries(int dirFd, RawEntry* entries, qsizetype count, const char* names)
{
    for (qsizetype i = 0; i < count; ++i) {
        RawEntry& e = entries[i];
        e.haveAttrs = ::fstatat(dirFd, names + e.nameOffset, &e.st, AT_SYMLINK_NOFOLLOW) == 0;
    }
}

FolderPrefetch::FolderPrefetch(Chooser chooser) : m_chooser(std::move(chooser))
{
    for (int i = 0; i < kHelpers; ++i)
        m_helpers.emplace_back([this] { helperLoop(); });
}

FolderPrefetch::~FolderPrefetch()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_helpers)
        t.join();
    clear();
}

FolderPrefetch::Listing FolderPrefetch::read(const QByteArray& path)
{
    Listing listing;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return listing;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return listing;
    }
    listing.opened = true;
    const bool ended = readFolderChunk(d, listing.chunk, listing.names, listing.error, &listing.hidden);
    statFolderEntries(::dirfd(d), listing.chunk.data(), qsizetype(listing.chunk.size()), listing.names.constData());
    if (ended)
        ::closedir(d);
    else
        listing.dir = d;
    return listing;
}

void FolderPrefetch::close(Listing& listing)
{
    if (listing.dir)
        ::closedir(listing.dir);
    listing.dir = nullptr;
}

void FolderPrefetch::ask(const Key& key, quint32 base, const QByteArray& folder, dev_t device,
                         const std::vector<RawEntry>& chunk, const QByteArray& names)
{
    int wake = 0;
    {
        std::lock_guard<std::mutex> l(m_lock);
        askLocked(key, base, folder, device, chunk, names);
        wake = helpersToWakeLocked();
    }
    for (int i = 0; i < wake; ++i)
        m_wake.notify_one();
}

int FolderPrefetch::helpersToWakeLocked()
{
    // A helper that is awake takes the next request when it is done with its
    // own, so only requests beyond those wake a sleeping one, each one helper:
    // waking every sleeper for each folder asked for cost the walk's thread
    // more than the reads it handed over (each wake-up a system call, and on a
    // virtual machine an interrupt to another core).
    const int awake = kHelpers - m_idle + m_waking;
    const int wanted = int(std::min<size_t>(m_queued.size(), size_t(kHelpers))) - awake;
    const int wake = std::clamp(wanted, 0, m_idle - m_waking);
    m_waking += wake;
    return wake;
}

void FolderPrefetch::askLocked(const Key& key, quint32 base, const QByteArray& folder, dev_t device,
                               const std::vector<RawEntry>& chunk, const QByteArray& names)
{
    std::vector<qsizetype> chosen;
    m_chooser(folder, device, chunk, names, chosen);
    for (const qsizetype i : chosen) {
        const RawEntry& e = chunk[size_t(i)];
        Key childKey = key;
        childKey.push_back(base + quint32(i));
        // Nothing nearer to the walk would make room for it.
        if (m_requests.size() >= kMaxHeld && !(childKey < std::prev(m_byKey.end())->first))
            break;
        std::string path;
        path.reserve(size_t(folder.size() + e.nameLength));
        path.append(folder.constData(), size_t(folder.size())).append(names.constData() + e.nameOffset, size_t(e.nameLength));
        if (m_requests.count(path) || m_byKey.count(childKey))
            continue;
        m_byKey.emplace(childKey, path);
        m_queued.insert(childKey);
        m_requests.emplace(std::move(path), Request{std::move(childKey), e.st.st_dev, State::Queued, {}});
        // Past the bound, the one the walk will reach last goes.
        if (m_requests.size() > kMaxHeld) {
            const auto last = std::prev(m_byKey.end());
            const auto it = m_requests.find(last->second);
            if (it->second.state == State::Done)
                close(it->second.listing);
            m_queued.erase(last->first);
            m_requests.erase(it);
            m_byKey.erase(last);
        }
    }
}

std::optional<FolderPrefetch::Listing> FolderPrefetch::take(const QByteArray& path)
{
    const std::string key(path.constData(), size_t(path.size()));
    std::unique_lock<std::mutex> l(m_lock);
    auto it = m_requests.find(key);
    if (it == m_requests.end())
        return std::nullopt;
    if (m_waitForHelpers)
        m_read.wait(l, [&] {
            it = m_requests.find(key);
            return it == m_requests.end() || it->second.state == State::Done;
        });
    if (it == m_requests.end())
        return std::nullopt;
    // Taken or not, the walk is past it; a helper reading it now drops what
    // it read when it finds the request gone.
    std::optional<Listing> listing;
    if (it->second.state == State::Done)
        listing = std::move(it->second.listing);
    m_queued.erase(it->second.key);
    m_byKey.erase(it->second.key);
    m_requests.erase(it);
    return listing;
}

void FolderPrefetch::clear()
{
    std::lock_guard<std::mutex> l(m_lock);
    for (auto& [path, request] : m_requests)
        if (request.state == State::Done)
            close(request.listing);
    m_requests.clear();
    m_byKey.clear();
    m_queued.clear();
}

void FolderPrefetch::helperLoop()
{
    pthread_setname_np(pthread_self(), "korvane.list");
    std::unique_lock<std::mutex> l(m_lock);
    for (;;) {
        ++m_idle;
        // Every wake-up counts, also one that finds the request taken by
        // another helper and sleeps again.
        while (!m_quit && m_queued.empty()) {
            m_wake.wait(l);
            if (m_waking > 0)
                --m_waking;
        }
        --m_idle;
        if (m_quit)
            return;
        // The one the walk will want soonest.
        const Key key = *m_queued.begin();
        m_queued.erase(m_queued.begin());
        const auto named = m_byKey.find(key);
        if (named == m_byKey.end())
            continue;
        const std::string path = named->second;
        const auto asked = m_requests.find(path);
        if (asked == m_requests.end() || asked->second.key != key)
            continue;
        asked->second.state = State::Reading;
        l.unlock();
        Listing listing = read(QByteArray(path.data(), qsizetype(path.size())));
        l.lock();
        const auto it = m_requests.find(path);
        if (it == m_requests.end() || it->second.key != key || it->second.state != State::Reading) {
            close(listing); // taken or dropped meanwhile
            continue;
        }
        Request& request = it->second;
        request.state = State::Done;
        request.listing = std::move(listing);
        if (m_waitForHelpers)
            m_read.notify_all();
        if (request.listing.opened) {
            const QByteArray folder = QByteArray(path.data(), qsizetype(path.size())) + '/';
            const Key parent = request.key;
            const dev_t device = request.device;
            // `request` may be dropped by the asks below; what they read stays put.
            const Listing& read = request.listing;
            std::vector<RawEntry> chunk = read.chunk;
            const QByteArray names = read.names;
            askLocked(parent, 0, folder, device, chunk, names);
            for (int i = helpersToWakeLocked(); i > 0; --i)
                m_wake.notify_one();
        }
    }
}
