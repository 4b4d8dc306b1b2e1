// Reads korvane-mcp's input: one message per line, a line feed ends a line and
// a carriage return before it goes with it; the last line may lack its line
// feed. A line longer than kMaxLineBytes is dropped whole, like a malformed one,
// without holding it in memory.
#pragma once

#include <QByteArray>

#include <functional>

class LineReader {
public:
    static constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;

    explicit LineReader(int fd, qsizetype maxLineBytes = kMaxLineBytes);

    // Calls `onLine` for every line until end of input (or a read error).
    void run(const std::function<void(const QByteArray& line)>& onLine);

private:
    int m_fd;
    qsizetype m_maxLineBytes;
};

// Writes one reply line: the bytes in one write, then the line feed in a
// second, straight to the descriptor with no buffering.
void writeReplyLine(int fd, const QByteArray& json);
