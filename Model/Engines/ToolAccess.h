// Which files the assistant's reading tools may open. A model is steered by
// the text it reads, and with the cloud or agent engines that text leaves the
// computer, so a tool reads a file only when it is an indexed file under one
// of the chosen source folders, after every link is resolved, and never one in
// a sensitive place (the same list korvane-mcp and sharing use). Everything
// else gets the same "not accessible" answer, whether it exists or not.
//
// The file is judged by itself as well as by its names (ServedFile): a second
// name (a hard link) of a file in a sensitive place is that file, and as every
// source is a folder, no file with more than one name is read from one: it
// gets its own answer, as the user can do something about it.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Platform/ReadGate.h"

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
    // is refused), be in no sensitive place and have a single name.
    // `refusal`, when given, receives the answer for a refused path.
    std::optional<Granted> readable(const QString& path, QString* refusal = nullptr) const;

    // The same, with the file opened for reading by the read gate (ReadGate),
    // the chosen source it lies in being where its share starts: no link
    // below the source is followed, and the descriptor is what is read, by
    // this process or a child it is passed to.
    struct OpenedGrant {
        Granted granted;
        ReadGate::Opened file;
    };
    std::optional<OpenedGrant> openReadable(const QString& path, QString* refusal = nullptr) const;

    // The result text for a refused path: "{path} is not accessible: only
    // indexed files in your chosen sources can be read."
    static QString refusal(const QString& path);
    // The result text for a file with more than one name: "{path} is not
    // accessible: the file has other names (hard links), so it is not read
    // from a shared folder."
    static QString hardLinkRefusal(const QString& path);

    using Extractor = std::function<std::optional<QString>(const QString& path, const QString& ext)>;
    // The text `extract` reads from the granted file at `realPath`, read
    // through one descriptor: the file is opened once, must still be the
    // regular file at `realPath` and pass the same judgement as in
    // readable(), and `extract` is given that descriptor's /proc entry. A
    // name swapped since the check leads nowhere else.
    static std::optional<QString> readGranted(const QString& realPath, const QString& ext, const Extractor& extract);

private:
    SQLiteStore& m_store;
    std::function<QStringList()> m_roots;
};
