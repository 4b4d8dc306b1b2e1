/*
 * Keeps the settings of all workspaces in one stored document and matches them to the current
 * connections. load() is the full pass: it reads the document, adds and refreshes records for the
 * connections, drops the others, sets an unreadable document aside and writes the result back
 * through save(). read() only reports what is stored and whether all of it could be understood.
 */
#include "Model/Slack/SlackWorkspaceStore.h"

#include "Platform/Settings.h"

#include <QJsonObject>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSlackSettings, "korvane.slack.settings")
} // namespace

namespace SlackWorkspaceStore {

Stored read(const Settings& settings, const QDateTime& now)
{
    Stored stored;
    const QJsonValue doc = settings.object(QLatin1String(documentKey));
    if (doc.isUndefined())
        return stored;
    stored.exists = true;
    const QJsonValue version = doc.toObject().value(QLatin1String("schemaVersion"));
    const QJsonValue workspaces = doc.toObject().value(QLatin1String("workspaces"));
    // toObject() on a value of another type gives an empty object, so the two lookups above do no
    // harm before this check. A fractional version such as 2.5 makes the document incomplete.
    if (!doc.isObject() || !version.isDouble() || version.toDouble() != double(qint64(version.toDouble()))
        || !workspaces.isObject()) {
        stored.complete = false;
        return stored;
    }
    const QJsonObject table = workspaces.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        // A bad record costs only itself: the others are still returned, and complete tells load()
        // that something was left out.
        const auto record = it.value().isObject() ? SlackWorkspaceSettings::fromJson(it.value().toObject(), now)
                                                  : std::nullopt;
        if (record)
            stored.workspaces.insert(it.key(), *record);
        else
            stored.complete = false;
    }
    return stored;
}

void save(const Workspaces& workspaces, Settings& settings)
{
    QJsonObject table;
    for (auto it = workspaces.cbegin(); it != workspaces.cend(); ++it)
        table.insert(it.key(), it->toJson());
    settings.setValue(QLatin1String(documentKey),
                      QJsonObject{{QStringLiteral("schemaVersion"), 2}, {QStringLiteral("workspaces"), table}});
}

Workspaces load(const QMap<QString, SlackConnection>& connections, Settings& settings, const QDateTime& now)
{
    const Stored stored = read(settings, now);
    Workspaces table = stored.workspaces;
    const bool legacyTaken = settings.boolValue(QLatin1String(legacyTakenKey));
    bool tookLegacy = false;
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        auto entry = table.find(it.key());
        // Disconnected workspaces are removed only after this loop, so their stored records still
        // keep the table from counting as empty here.
        if (entry == table.end()) {
            // The earlier keys describe the one workspace an earlier version
            // knew: they are taken over only into an empty table for a
            // single connection, and only once.
            const bool useLegacy = table.isEmpty() && connections.size() == 1 && !legacyTaken;
            entry = table.insert(it.key(), SlackWorkspaceSettings::make(*it, useLegacy ? &settings : nullptr, now));
            tookLegacy = tookLegacy || useLegacy;
        }
        // The connection's identity and names win over the stored ones at each load, while the
        // user's choices in the record stay.
        entry->teamID = it.key();
        entry->teamName = it->teamName;
        entry->userID = it->userID;
    }
    // erase() returns the next entry, so the loop must not advance past it as well.
    for (auto it = table.begin(); it != table.end();)
        it = connections.contains(it.key()) ? std::next(it) : table.erase(it);

    if (!stored.complete) {
        qCWarning(lcSlackSettings) << "Some Slack workspace settings could not be read; the stored document is kept under"
                                   << setAsideKey;
        // Must come before save(), which overwrites the document and would lose the records that
        // could not be read.
        settings.setValue(QLatin1String(setAsideKey), settings.object(QLatin1String(documentKey)));
    }
    // Set only when the older keys were really used; from then on, a workspace without a record
    // starts with fresh settings.
    if (tookLegacy)
        settings.setBool(QLatin1String(legacyTakenKey), true);
    save(table, settings);
    return table;
}

} // namespace SlackWorkspaceStore
