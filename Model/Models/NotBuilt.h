// The default of a service or operation whose feature has not been built yet:
// it does nothing and says so once per process in the log, so a missing piece
// is visible without flooding the log.
#pragma once

namespace NotBuilt {

// Writes "Korvane: <what> is not built yet; doing nothing" the first time it
// is called with `what`.
void note(const char* what);

} // namespace NotBuilt
