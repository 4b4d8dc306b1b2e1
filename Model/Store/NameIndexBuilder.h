// Builds the trigram name index of a first scan beside the scan, on a thread
// and in a scratch database of its own.
//
// A first scan into an empty library writes its rows without the name index
// (the index would cost the one writer about a third of its time). Built from
// the finished table afterwards, the index is one long pass over every name
// that the scan's end then waits for. Here a thread follows the scan instead:
// after each commit (`kick`) it reads the rows committed since its last look,
// in row order, on a read connection of its own, and adds their names to an
// index of the same definition in a scratch file, where no lock of the index
// is taken. At the scan's end `install` copies that index's tables into the
// index's own in one transaction, with the triggers and the built marker.
//
// The copy is only sound when the scratch index holds exactly the rows the
// table holds. Rows are only ever added in row order (row ids are handed out
// under the write lock), so the scratch index misses none of them; what it
// cannot follow is another connection changing or removing a row it already
// read. Every such change goes through that connection's name-index
// triggers, which rewrite the index's structure record, so `install` refuses
// (and the caller rebuilds from the table) when the structure record is not
// the one read when the build began, or the table's last row is not the last
// one indexed.
#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

class NameIndexBuilder {
public:
    // `dbPath` is the index; the scratch database is `dbPath` + "-names"
    // (removed again when the builder goes). `structure` is the name index's
    // structure record as it was when the scan began (nullopt: there was none).
    NameIndexBuilder(const QString& dbPath, std::optional<QByteArray> structure);
    ~NameIndexBuilder();
    NameIndexBuilder(const NameIndexBuilder&) = delete;
    NameIndexBuilder& operator=(const NameIndexBuilder&) = delete;

    // Rows were committed: index what is new. Kicks during a pass fold into the next.
    void kick();
    // Indexes every committed row, stops the thread and copies the scratch
    // index into the index on a connection opened for it (so no connection's
    // cached view of the name index stays behind unnoticed). `finishTransaction`
    // runs inside that transaction after the copy (triggers, marker) and
    // decides with its result whether it commits. False when anything failed
    // or the index changed under the build: then nothing was copied.
    template <class F>
    bool install(F&& finishTransaction)
    {
        return installWith([&](sqlite3* c) { return finishTransaction(c); });
    }

    // The structure record of the name index on `conn` (nullopt: none, or not read).
    static std::optional<QByteArray> structureRecord(sqlite3* conn);
    // The scratch database of a build for the index at `dbPath`.
    static QString scratchPathFor(const QString& dbPath) { return dbPath + QStringLiteral("-names"); }

private:
    bool installWith(const std::function<bool(sqlite3*)>& finishTransaction);
    void loop();
    bool open();
    bool indexNewRows();
    void close();

    const QString m_dbPath;
    const QString m_scratchPath;
    const std::optional<QByteArray> m_structure;
    sqlite3* m_reader = nullptr;
    sqlite3* m_scratch = nullptr;
    qint64 m_lastRowid = 0;
    bool m_failed = false;

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_quit = false;
    bool m_abandoned = false; // gone without an install: nothing more is read
    std::thread m_thread;
};
