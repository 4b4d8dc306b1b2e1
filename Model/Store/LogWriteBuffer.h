// The enrichment writer's log writes gathered into few system calls.
//
// SQLite appends each page it commits to the write-ahead log in two writes:
// the frame's 24-byte header, then the page. The enrichment writer commits
// about ten pages a file, so a run over 10,000 files made some 200,000
// `pwrite` calls on its one thread (most of its time in the kernel). This
// SQLite file system ("korvane-logbuf", over the default one) keeps what a
// connection appends to its log in memory and writes it out in one call
// before anything could need it in the file:
//   - before any other call on the log (a read, a sync, its size, a
//     truncation, closing it) and before a write that is not an append;
//   - before any call on the connection's database file that publishes or
//     locks (the shared index's barrier, locks and mapping, locks, syncs),
//     so no other connection can see a frame that is not yet in the file;
//   - when the buffer holds kBytes.
// SQLite commits by writing the frames, then publishing them through the
// shared index behind a barrier, so every commit has reached the file (the
// kernel's cache, as before) when it returns; what is synced, and when, is
// SQLite's as before. Everything else passes through unchanged.
#pragma once

#include <cstdint>

struct sqlite3_vfs;

namespace LogWriteBuffer {

// The name to open a connection with (sqlite3_open_v2's zVfs); registered
// at the first call, on the process's default file system.
const char* vfsName();

// How much of a log's appends are held at most before they are written: less
// than the 128 KiB the default file system passes to one pwrite (it masks a
// larger count to its low 17 bits, and a write of 256 KiB became one of none).
inline constexpr int kBytes = 120 * 1024;

// Writes that reached the file system below, and appends that came from
// SQLite, summed over every connection opened through vfsName().
struct Counts {
    std::int64_t logAppends = 0; // appends SQLite made to a log
    std::int64_t logWrites = 0;  // writes of a log passed to the file system below
};
Counts counts();

} // namespace LogWriteBuffer
