// Custom type groups: the user's own groups of extensions, saved in the
// settings, handed to the type-group table, and applied to indexed files at once.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/EnrichText.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"

#include <QJsonDocument>

// Custom groups live in three places: the state's own list, a JSON array in the settings and the
// TypeGroups table. Loading fills the list and the table from the settings; adding validates the
// input, extends the list, writes it to the other two and then retags the store. Loading has to
// come before the first add, because persisting replaces the whole saved array with the current
// list. Adding yields either the store's retag result or an error, which becomes text for the
// sheet.
QString AppState::message(AddGroupError error)
{
    switch (error) {
    case AddGroupError::emptyName:
        return QStringLiteral("Name can't be empty.");
    case AddGroupError::duplicateName:
        return QStringLiteral("A type group with that name already exists.");
    case AddGroupError::noExtensions:
        return QStringLiteral("Add at least one extension.");
    }
    return {};
}

void AppState::loadCustomGroups()
{
    const QJsonValue stored = m_settings.object(customGroupsKey);
    // A missing value, or an array that listFromJson rejects, leaves the current list as it is;
    // the table is updated either way.
    if (stored.isArray()) {
        const QByteArray data = QJsonDocument(stored.toArray()).toJson(QJsonDocument::Compact);
        if (const auto groups = CustomGroup::listFromJson(data))
            setCustomGroups(*groups);
    }
    TypeGroups::setCustomGroups(customGroups());
}

void AppState::persistCustomGroups()
{
    TypeGroups::setCustomGroups(customGroups());
    const QJsonDocument doc = QJsonDocument::fromJson(CustomGroup::listToJson(customGroups()));
    if (doc.isArray())
        m_settings.setValue(customGroupsKey, doc.array());
}

std::variant<qint64, AppState::AddGroupError> AppState::addCustomGroup(const QString& rawName, const QString& colorHex,
                                                                        const QString& extsRaw)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return AddGroupError::emptyName;
    // The name is compared with the whole table, ignoring case, so "photos" is refused when
    // "Photos" exists.
    for (const TypeGroups::Entry& g : TypeGroups::order()) {
        if (g.name.toLower() == name.toLower())
            return AddGroupError::duplicateName;
    }
    const QStringList exts = EnrichText::parseExts(extsRaw);
    if (exts.isEmpty())
        return AddGroupError::noExtensions;
    QList<CustomGroup> groups = customGroups();
    groups.append(CustomGroup{name, colorHex, exts});
    setCustomGroups(groups);
    // The table and the settings learn of the group before files in the store are tagged with its
    // name.
    persistCustomGroups();
    // The extensions reach the store as bound values.
    const qint64 changed = m_store->retag(exts, name);
    refreshIndexStats();
    return changed;
}

QString AppState::addCustomGroupFromSheet(const QString& name, const QString& colorHex, const QString& extsRaw)
{
    const auto result = addCustomGroup(name, colorHex, extsRaw);
    // An empty string means success; the number is dropped.
    if (const auto* error = std::get_if<AddGroupError>(&result))
        return message(*error);
    return {};
}

QStringList AppState::parseExtsText(const QString& text) const
{
    return EnrichText::parseExts(text);
}
