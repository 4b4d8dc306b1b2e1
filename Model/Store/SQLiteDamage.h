// Damage SQLite meets in a database file while the application runs (a page
// that does not read as it should), as SQLite's error log reports it. The log
// does not say which file: whoever listens checks its own.
#pragma once

#include <QtGlobal>

#include <functional>

namespace SQLiteDamage {

// Takes SQLite's error log; it must be called before SQLite starts (the
// store's first connection does). Nothing of the log is printed.
void install();

// How many times SQLite has reported a damaged database file so far, in
// any file of this process.
quint64 reports();

// `heard` is called after each report, on the thread that met it (with
// SQLite's own locks held there: it must not use SQLite, nor wait).
// Returns a number for stopListening().
int listen(std::function<void()> heard);
// Once this returns, that listener is not being called and never is again.
void stopListening(int listener);

} // namespace SQLiteDamage
