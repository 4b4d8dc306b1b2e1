// The one place Korvane writes log lines. Lines go to standard error (the
// desktop session's journal picks them up); tests install a sink to read them.
#pragma once

#include <QString>
#include <functional>

namespace Log {

using Sink = std::function<void(const QString& line)>;

// Writes one line. Thread-safe.
void write(const QString& line);

// Replaces where lines go; an empty sink restores standard error.
// Returns the previous sink.
Sink setSink(Sink sink);

} // namespace Log
