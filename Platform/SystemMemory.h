// Facts about the machine's memory that decide start-up defaults (low-memory
// mode, the AI-summary option, the summary depth).
#pragma once

#include <QtGlobal>

namespace SystemMemory {

// The machine's installed physical memory in bytes; 0 when it cannot be read.
quint64 physicalBytes();

} // namespace SystemMemory
