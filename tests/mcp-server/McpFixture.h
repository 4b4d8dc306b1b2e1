// Fixtures of the korvane-mcp tests: an index database made by the app's own
// store in a temporary home, filled row by row, and runs of the real
// korvane-mcp executable over pipes.
#pragma once

#include "tests/support/TempHome.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct sqlite3;

class IndexFixture {
public:
    // Creates <data folder>/korvane.sqlite with the application's schema.
    explicit IndexFixture(const TempHome& home);
    ~IndexFixture();

    QString dbPath() const { return m_dbPath; }

    // Runs one statement with `binds` (a null QVariant binds NULL, a QByteArray a blob).
    void run(const QString& sql, const QVariantList& binds = {});

    // A file row; name and ext are taken from the path.
    void file(const QString& path, const QVariant& grp = QString(), const QVariant& size = qint64(100),
              const QVariant& modified = qint64(1700000000));
    void nominate(const QString& path, bool allowContent = true);
    void analysis(const QString& path, const QVariant& summary, const QString& entities = QString(),
                  const QString& method = QString());
    // Stores the sentence embedding of `text` for the file, as enrichment does.
    void embed(const QString& path, const QString& text);
    void chunk(const QString& path, int ord, const QString& text);

    // Every audit row, oldest first, as "verb|object|result|severity".
    QStringList auditRows() const;

private:
    QString m_dbPath;
    sqlite3* m_db = nullptr;
};

// What one run of korvane-mcp produced.
struct McpRun {
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
};

// Starts korvane-mcp (in the current HOME / XDG_DATA_HOME), writes `input`,
// closes its standard input and waits for it to end.
McpRun runMcp(const QByteArray& input);

// A korvane-mcp process kept running across requests.
class LiveMcp {
public:
    LiveMcp();
    ~LiveMcp();
    // Writes one request line and reads one reply line (empty object on time-out).
    QJsonObject request(const QJsonObject& message);
    QJsonObject callTool(const QString& name, const QJsonObject& args = {});
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    int m_nextId = 1;
};

// One member of every object of `items`, as text (numbers and booleans too).
QStringList fieldOf(const QJsonArray& items, const char* key);

// The text and error flag of a tools/call result.
struct ToolText {
    QString text;
    bool isError = false;
};
ToolText toolText(const QJsonObject& result);
