// The evidence a grounded answer is written from: passages of the
// conversation's files that best match the question, the places of the
// user's photos (or the photos taken at a place the question names) when it
// asks about photo places, and on request the manifest of the documents under
// analysis. Gathered anew for every turn; reads the index and the files on
// disk, so it runs off the main thread. Never fails: what cannot be read is
// left out.
#pragma once

#include "Model/Assistant/TurnRouting.h"
#include "Model/Engines/ChatGrounding.h"
#include "Model/Engines/Retrieval.h"
#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SQLiteStore;

namespace GroundedEvidence {

inline constexpr int photoPlaceLimit = 200;  // places listed
inline constexpr int photoMatchLimit = 80;   // photos found at the places named
inline constexpr int namesListed = 40;       // photo names written out

// How the evidence reads the index and the files. Any thread.
struct Readers {
    SQLiteStore* store = nullptr; // none: no evidence
    // Where an engine may read a file's text: its resolved path, or nothing
    // when the file is out of bounds for the assistant (unset: every file, at
    // its own path). The passages quote only files read through it.
    std::function<std::optional<QString>(const QString& path)> readablePath;
    Retrieval::Readers retrieval;     // sentence vectors and file text
    // The manifest of the documents under analysis, sized for a large-context
    // engine when `cloud`.
    std::function<QString(const QList<ScannedFile>& files, bool cloud)> manifest;
    ChatGrounding::DateStyle dates;
};

struct Question {
    QString question;
    QList<ScannedFile> documents; // the conversation's scope
    bool photoQuestion = false;
    bool withManifest = false;
    bool cloud = false;           // the engine is not the on-device one
    TurnRouting::RetrievalLimits limits;
};

struct Evidence {
    QStringList blocks;        // in order: the photo block, then passages
    QList<ScannedFile> photos; // photos taken at the places named
    QString manifest;          // empty unless asked for

    bool operator==(const Evidence&) const = default;
};

Evidence gather(const Question& question, const Readers& readers);

// One line about a file for the retrieval: its photo description, else
// "Indexed summary: …" with " · Tags: " and its first 8 tags; else nothing.
std::optional<QString> describe(SQLiteStore& store, const ScannedFile& file, const ChatGrounding::DateStyle& dates);

} // namespace GroundedEvidence
