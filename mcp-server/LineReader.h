// Reads korvane-mcp's input: one message per line, a line feed ends a line and
// a carriage return before it goes with it; the last line may lack its line
// feed. A line longer than kMaxLineBytes is not kept in memory: only the scan
// of its id (RequestIdScan) follows it, so its sender can be told.
#pragma once

#include "mcp-server/RequestIdScan.h"

#include <QByteArray>

#include <functional>

class LineReader {
public:
    static constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;

    explicit LineReader(int fd, qsizetype maxLineBytes = kMaxLineBytes);

    // Calls `onLine` for every line until end of input (or a read error), and
    // `onOversize` instead for a line over the cap, at its end.
    void run(const std::function<void(const QByteArray& line)>& onLine,
             const std::function<void(const RequestIdScan& scan)>& onOversize);

private:
    int m_fd;
    qsizetype m_maxLineBytes;
};

// Writes one reply line: the bytes in one write, then the line feed in a
// second, straight to the descriptor with no buffering.
void writeReplyLine(int fd, const QByteArray& json);
