// Writing a whole buffer to a file descriptor: write(2) may take less than it
// was given, or be interrupted, and both mean "go on", not "failed". Used by
// the no-replace copies of SafeMove, korvane-mcp's reply lines and the
// vault's unpacking (at the offsets of sparse members).
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes all `size` bytes of `data` to `fd` through `write` (a stand-in in
// tests); false on the first error other than EINTR.
inline bool writeAll(int fd, const char* data, size_t size, ssize_t (*write)(int, const void*, size_t) = ::write)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The same at `offset` through pwrite(2); the descriptor's position is not used.
inline bool writeAllAt(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}
