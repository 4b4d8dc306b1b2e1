#include "Platform/Log.h"

#include <cstdio>
#include <mutex>

namespace Log {

namespace {
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
Sink& currentSink()
{
    static Sink s;
    return s;
}
} // namespace

void write(const QString& line)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (Sink& s = currentSink()) {
        s(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

Sink setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    Sink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

} // namespace Log
