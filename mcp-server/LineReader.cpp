#include "mcp-server/LineReader.h"
#include "Platform/WriteAll.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

LineReader::LineReader(int fd, qsizetype maxLineBytes)
    : m_fd(fd)
    , m_maxLineBytes(maxLineBytes)
{
}

void LineReader::run(const std::function<void(const QByteArray& line)>& onLine,
                     const std::function<void(const RequestIdScan& scan)>& onOversize)
{
    QByteArray pending;                // the current line so far
    std::optional<RequestIdScan> over; // set while the current line is past the cap
    char buf[64 * 1024];
    auto finish = [&](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        onLine(line);
    };
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const char* p = buf;
        const char* end = buf + n;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = nl ? nl : end;
            if (over) {
                over->feed(p, stop - p);
            } else {
                pending.append(p, stop - p);
                if (pending.size() > m_maxLineBytes) {
                    over.emplace();
                    over->feed(pending);
                    pending.clear();
                    pending.squeeze();
                }
            }
            if (!nl)
                break;
            if (over)
                onOversize(*over);
            else
                finish(std::move(pending));
            pending = QByteArray();
            over.reset();
            p = nl + 1;
        }
    }
    if (over)
        onOversize(*over);
    else if (!pending.isEmpty())
        finish(std::move(pending));
}

void writeReplyLine(int fd, const QByteArray& json)
{
    if (writeAll(fd, json.constData(), size_t(json.size())))
        writeAll(fd, "\n", 1);
}
