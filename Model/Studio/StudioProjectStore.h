// The studio's projects on disk: one folder per document under
// <data folder>/studio, named by the project's id, holding
//
//   manifest.json   a JSON object: "name" (required), "brandID" (string or
//                   null), "sourcePaths", "versionIx", "updatedAt" (seconds
//                   since 1970), "messages" ([{"role","text"}]),
//                   "versionNotes", "isTemplate" and, for documents with a
//                   page size, "pageW", "pageH", "pageLabel"; a save keeps
//                   "mediaOrigins" (StudioMediaOrigins) as it finds it;
//   v001.html …     one full HTML document per version, numbered from 1
//                   ("v%03d.html", so v1000.html follows v999.html);
//   media/          the images the HTML refers to as "media/<name>".
//
// The store keeps no state; every call reads the folder afresh and none
// throws: failures give an empty list, no project, or leave the files as they
// were. The operations that find or make projects take the projects folder
// (default `root()`), so tests can point them anywhere.
#pragma once

#include "Model/Studio/StudioPageSpec.h"
#include "Model/Studio/StudioProject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class StudioProjectStore {
public:
    struct Message {
        QString role; // "user", or the assistant's
        QString text;

        bool operator==(const Message&) const = default;
    };

    // What opening a project needs.
    struct Contents {
        QStringList versions;                // HTML of every readable version, oldest first
        int versionIx = -1;                  // the version on display; -1 with no versions
        QList<Message> messages;             // the conversation, oldest first
        std::optional<StudioPageSpec> page;  // absent for documents saved without one
        QStringList notes;                   // one per version

        bool operator==(const Contents&) const = default;
    };

    // A document as the studio saves it after a writing turn.
    struct Draft {
        QString id; // the open project's id; empty for a document never saved
        QString name;
        std::optional<QString> brandID;
        QStringList sourcePaths;
        QStringList versions; // HTML, oldest first
        int versionIx = 0;
        QList<Message> messages;
        QStringList notes;
        std::optional<StudioPageSpec> page;
    };

    // <data folder>/studio, created (owner-only) when missing.
    static QString root();

    // The projects in `folder`, newest save first; folders without a readable
    // manifest with a string "name" are left out.
    static QList<StudioProject> list(const QString& folder = root());
    // The project kept in `projectFolder`; nothing when its manifest is
    // missing, unreadable, not an object or has no string "name".
    static std::optional<StudioProject> load(const QString& projectFolder);
    // The version files of a project folder (names beginning "v" with the
    // extension "html"), in version order: numbered names by their number,
    // then any others by name.
    static QStringList versionFiles(const QString& projectFolder);
    // The file name of version `number` (1-based): v001.html, …, v1000.html.
    static QString versionFileName(int number);

    static Contents loadContents(const StudioProject& project);

    // A copy of the whole project under a new id, named "<name> copy" and
    // saved now; nothing when the copy fails.
    static std::optional<StudioProject> clone(const StudioProject& project, const QString& folder = root());
    // A new document made from `project`: named "<name> — new", with no
    // conversation and not a template; versions, notes, brand, sources and
    // page size carry over. Nothing when it could not be made whole.
    static std::optional<StudioProject> cloneAsBase(const StudioProject& project,
                                                    const QString& folder = root());

    // Manifest edits: change one key, keep every other; false (and the file
    // untouched) when the manifest cannot be read, parsed or replaced.
    static bool setTemplate(const StudioProject& project, bool flag);
    static bool rename(const StudioProject& project, const QString& name);

    // Removes the project's folder with everything in it.
    static bool remove(const StudioProject& project);

    // Writes a document with at least one version: the version files (each
    // replaced in one step), the removal of version files it no longer has,
    // then the manifest (keeping the stored template flag). The saved project,
    // or nothing when there was nothing to save or the folder could not be
    // written.
    static std::optional<StudioProject> save(const Draft& draft, const QString& folder = root());

    static QString newId();
};
