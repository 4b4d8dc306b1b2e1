// Which files the assistant's reading tools may open. A model is steered by
// the text it reads, and with the cloud or agent engines that text leaves the
// computer, so a tool reads a file only when it is an indexed file under one
// of the chosen source folders, after every link is resolved, and never one in
// a sensitive place (the same list korvane-mcp and sharing use). Everything
// else gets the same "not accessible" answer, whether it exists or not.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SQLiteStore;

class ToolAccess {
public:
    // `roots` answers the chosen source folders at the moment of each check.
    ToolAccess(SQLiteStore& store, std::function<QStringList()> roots);

    struct Granted {
        ScannedFile file;  // the index row of the file
        QString realPath;  // the path with every link resolved: open this one
    };

    // The file behind `path` when a tool may read it. `path` must be
    // absolute, exist, be indexed (as given or as resolved), lie under a
    // chosen source both as given and resolved (a link out of the source
    // is refused), and be in no sensitive place.
    std::optional<Granted> readable(const QString& path) const;

    // The result text for a refused path: "{path} is not accessible: only
    // indexed files in your chosen sources can be read."
    static QString refusal(const QString& path);

private:
    SQLiteStore& m_store;
    std::function<QStringList()> m_roots;
};
