// The digest work of the exact-duplicate scans over size classes (paths of one
// size, as a scan met them). Every file is looked at once; a digest kept from
// an earlier scan is taken while the file still has the size, modification
// time, inode and device it had then, without opening it. Of the rest only
// files that can still have a copy are read: a class whose files all but one
// are gone needs nothing, in a class of large files the first and last blocks
// are compared first, and only files that still match another are hashed
// whole (SHA-256). Looking, block reads and hashing run across the cores.
#pragma once

#include "Model/Models/CleanupRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SQLiteStore;

namespace SizeClassHashing {

enum class Mode {
    library, // files that are gone or whose content is not on this disk are left out
    drive,   // every file is read; one that cannot be read matches no other
};

// The number of files settled so far (taken from the cache, hashed, left
// out, or found to have no copy); called from one thread at a time, when the
// number has passed a multiple of 25 and not more often than every 50 ms.
using Progress = std::function<void(qint64 settled)>;

// A SHA-256 digest's 32 bytes.
using Digest = std::array<unsigned char, 32>;

// The digests kept by earlier scans in a store, read at once, by path. Their
// text is read into a digest only for a file that is still the same.
class KeptDigests {
public:
    struct Entry {
        qint64 size;
        qint64 mtimeNs;
        std::optional<quint64> inode;
        std::optional<quint64> device;
        size_t digestAt; // where its 64 hex characters are in m_text
    };
    // Reads them (none without a store).
    explicit KeptDigests(SQLiteStore* store);
    // The entry of a path given as its file-name bytes; null when it has none.
    const Entry* find(std::string_view path) const;
    // An entry's digest; none when its text is no digest.
    std::optional<Digest> digestOf(const Entry& entry) const;

private:
    std::string_view pathOf(size_t i) const;

    // Each entry's path as UTF-8 (which is how Qt gives file names to the
    // system on Linux) followed by its digest's text, one after another, and
    // where each entry's path is.
    std::string m_text;
    std::vector<std::pair<size_t, size_t>> m_spans;
    std::vector<Entry> m_entries;
    // An open-addressing table of entry numbers plus one (0: free), at most half full.
    std::vector<quint32> m_slots;
    size_t m_mask = 0;
};

// The sets among `classes`: two or more files of one class with one digest,
// each set's paths oldest first by the modification time read for them (a
// file whose time cannot be read goes last; equal times keep the order of the
// class), with those times, the digest and the files' size. With a store,
// kept digests are used and the new ones are kept there. Stops soon after
// `cancel` is set; the sets are then incomplete.
QList<DupGroup> findSets(const std::vector<QStringList>& classes, Mode mode, const std::atomic<bool>& cancel,
                         const Progress& progress, SQLiteStore* digestCache);
// The sets among the files of `store`'s index of at least `minSize` bytes
// whose size more than one of them has, as findSets gives them with the
// store as digest cache for the size classes in the order their sizes first
// come in the index, each class's paths in the index's order. `candidates` is
// set to the number of those files before progress is first reported.
QList<DupGroup> findIndexedSets(SQLiteStore& store, qint64 minSize, const std::atomic<bool>& cancel,
                                const Progress& progress, qint64& candidates);

// The SHA-256 of what `fd` holds from its offset on, as 64 lowercase hex
// characters, read in chunks of 1 MiB until a read gives no bytes; none when a
// read fails.
std::optional<QString> sha256Of(int fd);

} // namespace SizeClassHashing
