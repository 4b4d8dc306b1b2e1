// Facts about the machine's memory that decide start-up defaults (low-memory
// mode, the AI-summary option, the summary depth).
#pragma once

#include <QtGlobal>

namespace SystemMemory {

// The machine's installed physical memory in bytes; 0 when it cannot be read.
quint64 physicalBytes();

// Keeps memory the process frees (up to a bound) for its next allocations
// instead of handing it back to the system at once. The index's read
// connections drop their page caches whenever another connection commits, and
// refilling them from pages the system has to hand out again costs more than
// the reads themselves. Call once at the start of the process.
void keepFreedHeap();

} // namespace SystemMemory
