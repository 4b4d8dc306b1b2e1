/*
 * Converts the state enums to and from text, and turns browse rows and share groups into values
 * that QML and JSON can hold. Each enum has one constant table pairing its cases with their texts,
 * and the small functions below only look things up there, so both directions stay in step. Browse
 * values go one way, out to QML maps. Share groups go both ways: the writer emits the five keys
 * the reader demands, and the reader gives up on the first value of the wrong type instead of
 * returning a half-filled group.
 */
#include "Model/Models/StateTypes.h"

#include "Model/Models/Published.h"
#include "Model/Models/RawValues.h"

#include <QJsonArray>

namespace {

// The 20 is also part of the return type of allAppScreens(), so a new screen means changing the
// enum, this table and that signature together. Being constexpr, the tables here are ready before
// any static initialiser that runs code.
constexpr RawValues<AppScreen, 20> kScreens{{{
    {AppScreen::onboard, "onboard"},       {AppScreen::ready, "ready"},
    {AppScreen::home, "home"},             {AppScreen::find, "find"},
    {AppScreen::collections, "collections"}, {AppScreen::enrich, "enrich"},
    {AppScreen::access, "access"},         {AppScreen::insights, "insights"},
    {AppScreen::studio, "studio"},         {AppScreen::locations, "locations"},
    {AppScreen::library, "library"},       {AppScreen::cleanup, "cleanup"},
    {AppScreen::glacier, "glacier"},       {AppScreen::package, "package"},
    {AppScreen::optimize, "optimize"},     {AppScreen::encrypt, "encrypt"},
    {AppScreen::cloud, "cloud"},           {AppScreen::settings, "settings"},
    {AppScreen::guide, "guide"},           {AppScreen::duplicates, "duplicates"},
}}};

constexpr RawValues<BrowseLayout, 3> kLayouts{{{
    {BrowseLayout::list, "list"}, {BrowseLayout::grid, "grid"}, {BrowseLayout::columns, "columns"},
}}};

using namespace AppStateTypes;

constexpr RawValues<Appearance, 3> kAppearances{{{
    {Appearance::system, "system"}, {Appearance::light, "light"}, {Appearance::dark, "dark"},
}}};

// These texts are stored by the engine settings, so changing one would leave values saved earlier
// without a match in chatEngineFromRaw().
constexpr RawValues<ChatEngine, 5> kEngines{{{
    {ChatEngine::onDevice, "onDevice"}, {ChatEngine::cloud, "cloud"}, {ChatEngine::claudeCode, "claudeCode"},
    {ChatEngine::codex, "codex"}, {ChatEngine::cursor, "cursor"},
}}};

constexpr RawValues<GlacierStatus, 4> kGlacierStatuses{{{
    {GlacierStatus::pending, "pending"}, {GlacierStatus::archiving, "archiving"},
    {GlacierStatus::done, "done"}, {GlacierStatus::failed, "failed"},
}}};

// Unlike the other tables, the texts here differ from the case names. They serve as label and
// lookup key at once: dupModeFromRaw() is asked for "Similar (AI)", not "similar", so rewording a
// label also changes what is accepted back.
constexpr RawValues<DupMode, 2> kDupModes{{{
    {DupMode::exact, "Exact"}, {DupMode::similar, "Similar (AI)"},
}}};

constexpr RawValues<EncTab, 2> kEncTabs{{{{EncTab::vault, "vault"}, {EncTab::quick, "quick"}}}};

constexpr RawValues<EncMethod, 2> kEncMethods{{{
    {EncMethod::passwords, "passwords"}, {EncMethod::touchID, "touchID"},
}}};

constexpr RawValues<PackageScope, 2> kPackageScopes{{{
    {PackageScope::nominated, "nominated"}, {PackageScope::results, "results"},
}}};

// This table and the next two are used in one direction only, through caseName(); no function here
// turns their texts back into a case.
constexpr RawValues<CompressSource, 2> kCompressSources{{{
    {CompressSource::find, "find"}, {CompressSource::cleanup, "cleanup"},
}}};

constexpr RawValues<IndexPopupStage, 2> kIndexPopupStages{{{
    {IndexPopupStage::indexing, "indexing"}, {IndexPopupStage::done, "done"},
}}};

constexpr RawValues<DirStatus, 4> kDirStatuses{{{
    {DirStatus::full, "full"}, {DirStatus::partial, "partial"},
    {DirStatus::notStarted, "notStarted"}, {DirStatus::unknown, "unknown"},
}}};

} // namespace

QString rawValue(AppScreen v) { return kScreens.raw(v); }
std::optional<AppScreen> appScreenFromRaw(const QString& raw) { return kScreens.from(raw); }
const std::array<AppScreen, 20>& allAppScreens()
{
    // Built on the first call and kept for the life of the program, which is what makes returning
    // a reference valid. The other all...() functions follow the same pattern.
    static const auto all = kScreens.all();
    return all;
}

QString rawValue(BrowseLayout v) { return kLayouts.raw(v); }
// Wraps the raw text in a QVariant, so QML compares a layout with a string such as "grid" and not
// with a number.
QVariant toQml(BrowseLayout v) { return rawValue(v); }
std::optional<BrowseLayout> browseLayoutFromRaw(const QString& raw) { return kLayouts.from(raw); }
const std::array<BrowseLayout, 3>& allBrowseLayouts()
{
    static const auto all = kLayouts.all();
    return all;
}

namespace AppStateTypes {

QString rawValue(Appearance v) { return kAppearances.raw(v); }
std::optional<Appearance> appearanceFromRaw(const QString& raw) { return kAppearances.from(raw); }

QString rawValue(ChatEngine v) { return kEngines.raw(v); }
std::optional<ChatEngine> chatEngineFromRaw(const QString& raw) { return kEngines.from(raw); }
const std::array<ChatEngine, 5>& allChatEngines()
{
    static const auto all = kEngines.all();
    return all;
}

QString rawValue(GlacierStatus v) { return kGlacierStatuses.raw(v); }
std::optional<GlacierStatus> glacierStatusFromRaw(const QString& raw) { return kGlacierStatuses.from(raw); }

QString rawValue(DupMode v) { return kDupModes.raw(v); }
std::optional<DupMode> dupModeFromRaw(const QString& raw) { return kDupModes.from(raw); }
const std::array<DupMode, 2>& allDupModes()
{
    static const auto all = kDupModes.all();
    return all;
}

QString rawValue(EncTab v) { return kEncTabs.raw(v); }
std::optional<EncTab> encTabFromRaw(const QString& raw) { return kEncTabs.from(raw); }

QString rawValue(EncMethod v) { return kEncMethods.raw(v); }
std::optional<EncMethod> encMethodFromRaw(const QString& raw) { return kEncMethods.from(raw); }

QString rawValue(PackageScope v) { return kPackageScopes.raw(v); }
std::optional<PackageScope> packageScopeFromRaw(const QString& raw) { return kPackageScopes.from(raw); }
const std::array<PackageScope, 2>& allPackageScopes()
{
    static const auto all = kPackageScopes.all();
    return all;
}

QString caseName(CompressSource v) { return kCompressSources.raw(v); }
QString caseName(IndexPopupStage v) { return kIndexPopupStages.raw(v); }
QString caseName(DirStatus v) { return kDirStatuses.raw(v); }
QVariant toQml(DirStatus v) { return caseName(v); }

QVariant toQml(const BrowseDirectoryFacts& v)
{
    return QVariantMap{{"bytes", v.bytes}, {"fileCount", v.fileCount}};
}

// The row's key for QML is the file's path, taken from identity(), so two entries for the same
// path share an id.
QVariant toQml(const BrowseEntry& v)
{
    // The leading :: is needed for the nested values: inside this namespace the local toQml()
    // overloads hide the global ones from ordinary lookup. The facts are passed on as an optional,
    // so a folder without totals remains distinct from one with zero bytes and zero files up to
    // that call.
    return QVariantMap{{"id", v.identity()},
                       {"file", ::toQml(v.file)},
                       {"indexed", v.indexed},
                       {"directoryFacts", ::toQml(v.directoryFacts)}};
}

QJsonObject ShareGroup::toJson() const
{
    // All five keys are written even when a field is empty, because fromJson() rejects an object
    // that lacks one. An empty text becomes "" and an empty path list becomes [], and both are
    // accepted on reading.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("sub"), sub},
                       {QStringLiteral("paths"), QJsonArray::fromStringList(paths)}};
}

// Keys beyond the five are ignored, and the texts themselves are not checked, so an empty id
// passes.
std::optional<ShareGroup> ShareGroup::fromJson(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    ShareGroup g;
    // Pairs each key with the address of the member it fills, so one loop applies the same check
    // to all four texts. The pointers refer to the local g and are used only while it is alive.
    const std::pair<const char*, QString*> texts[] = {
        {"id", &g.id}, {"label", &g.label}, {"kind", &g.kind}, {"sub", &g.sub}};
    for (const auto& [key, field] : texts) {
        // A missing key yields an undefined value, which is not a string. An object with id, label
        // and kind but no sub therefore stops at the fourth pass and gives nullopt.
        const QJsonValue f = o.value(QLatin1String(key));
        if (!f.isString())
            return std::nullopt;
        *field = f.toString();
    }
    const QJsonValue paths = o.value(QLatin1String("paths"));
    if (!paths.isArray())
        return std::nullopt;
    for (const QJsonValue& p : paths.toArray()) {
        if (!p.isString())
            return std::nullopt;
        g.paths << p.toString();
    }
    return g;
}

// An empty array gives an empty list, while nullopt means the value was no array or held a bad
// element. Callers can thus tell "nothing shared" from "unreadable".
std::optional<QList<ShareGroup>> ShareGroup::listFromJson(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QList<ShareGroup> out;
    for (const QJsonValue& item : v.toArray()) {
        auto g = fromJson(item);
        if (!g)
            return std::nullopt;
        out << *g;
    }
    return out;
}

QJsonValue ShareGroup::listToJson(const QList<ShareGroup>& groups)
{
    QJsonArray a;
    for (const ShareGroup& g : groups)
        a.append(g.toJson());
    return a;
}

} // namespace AppStateTypes
