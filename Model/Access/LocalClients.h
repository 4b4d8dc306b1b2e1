// The assistant applications and agent frameworks that start korvane-mcp
// themselves from a configuration file in the home folder: a fixed catalogue,
// which of them are installed here and already list korvane-mcp, and writing
// the korvane-mcp entry into one's file. AccessState detects in the background
// and publishes the list (AccessState::localClients), and connects a client when
// the user links it; the AI access screen shows the list.
//
// On this desktop a client is found by its desktop-file id, by its program on
// PATH or in ~/.local/bin and ~/bin, or by a folder or file it keeps in the
// home folder (Platform/DesktopApps.h).
#pragma once

#include "Platform/AtomicFile.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct LocalClient {
    enum class Format {
        jsonMcpServers, // a JSON file with an "mcpServers" object
        codexToml,      // a TOML file with one table per server under mcp_servers
    };
    enum class Category {
        client, // an application whose file connect() writes
        agent,  // an agent framework: the screen offers a snippet to copy
    };

    QString id;
    QString name;
    QString blurb; // shown as a tooltip
    QString icon;  // a symbol name of the design kit
    QString downloadURL;
    // Desktop-file ids ("cursor.desktop") under which the client's application
    // is installed.
    QStringList bundleIDs;
    // Its programs: a bare name is looked for on PATH and in the home bin
    // folders; a path (with "~" for the home folder) is tested for existence.
    QStringList appPaths;
    // Paths (with "~") whose existence shows a command-line client is set up.
    QStringList cliProbes;
    QString configPath; // with "~" for the home folder
    Format format = Format::jsonMcpServers;
    bool supportsStdio = true;
    Category category = Category::client;
    bool verified = false;
    bool installed = false;
    bool connected = false;

    friend bool operator==(const LocalClient&, const LocalClient&) = default;
};

// A plain object with the field names as keys; format and category as their
// names ("jsonMcpServers", "agent").
QVariant toQml(const LocalClient& client);

namespace LocalClients {

// The nine entries, installed and connected false.
QList<LocalClient> catalog();

// Where installed applications and programs are looked for.
struct Desktop {
    QStringList applicationFolders;
    QStringList programFolders;
};
// This session's folders.
Desktop currentDesktop();

// The catalogue with installed and connected filled in, in catalogue order.
// Reads files: run it off the main thread. `serverCommand` is not compared
// with what the files hold.
QList<LocalClient> detect(const QString& serverCommand, const Desktop& desktop = currentDesktop());
bool isInstalled(const LocalClient& client, const Desktop& desktop = currentDesktop());
bool isConnected(const LocalClient& client);

struct Outcome {
    bool ok = false;
    QString message; // for the user, in every case
};
// Writes the korvane-mcp entry (`serverCommand`, no arguments, the data
// folder's root as XDG_DATA_HOME in its environment) into the
// client's file, keeping everything else in it. The file is replaced in one
// step (`writeOptions` reach the atomic write; tests use them) after its
// earlier content went to backupPath(). A JSON file that is not a JSON object
// is left alone and refused; an existing TOML table is never touched.
Outcome connect(const LocalClient& client, const QString& serverCommand,
                const AtomicFile::Options& writeOptions = {});

// `path` with a leading "~" as the home folder.
QString expandHome(const QString& path);
// Where connect() keeps a configuration file as it was before its last change.
QString backupPath(const QString& configFile);
// `text` as a TOML basic string, quotes included.
QString tomlBasicString(const QString& text);

} // namespace LocalClients

// The application icons of the catalogue's clients, looked up once per client
// for the life of the process. Main thread only.
class ClientIconCache {
public:
    // The icon of the client's application (or, for a command-line client, of
    // its vendor's application) as 66 × 66 pixels; nothing when there is none.
    static std::optional<QImage> icon(const LocalClient& client,
                                      const LocalClients::Desktop& desktop = LocalClients::currentDesktop());
    // Forgets every icon (tests).
    static void clear();

    // Applications to try first for clients that have none of their own.
    static const QHash<QString, QStringList>& vendorBundleIDs();
};
