// The small value types of the state object: the screens and layouts the root
// view switches over, the choices of its pickers, the elements of its
// published lists and a few records of its background work. Code names them
// in their namespace (AppStateTypes::ChatEngine, ...) and includes only this
// header where it needs only the types.
#pragma once

#include "Model/Models/ImageMeta.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/ScannedFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <array>
#include <optional>
#include <variant>
#include <vector>

// The top-level screens, in declaration order. Raw value: the case name.
enum class AppScreen {
    onboard, ready, home, find, collections, enrich, access, insights, studio, locations,
    library, cleanup, glacier, package, optimize, encrypt, cloud, settings, guide, duplicates
};
QString rawValue(AppScreen v);
std::optional<AppScreen> appScreenFromRaw(const QString& raw);
const std::array<AppScreen, 20>& allAppScreens();

// Layout of the Find screen's browse mode.
enum class BrowseLayout { list, grid, columns };
QString rawValue(BrowseLayout v);
QVariant toQml(BrowseLayout v);
std::optional<BrowseLayout> browseLayoutFromRaw(const QString& raw);
const std::array<BrowseLayout, 3>& allBrowseLayouts();

namespace AppStateTypes {

// The appearance the user chose.
enum class Appearance { system, light, dark };
QString rawValue(Appearance v);
std::optional<Appearance> appearanceFromRaw(const QString& raw);

// The engine of a conversation; the raw value is what the engine settings store.
enum class ChatEngine { onDevice, cloud, claudeCode, codex, cursor };
QString rawValue(ChatEngine v);
std::optional<ChatEngine> chatEngineFromRaw(const QString& raw);
const std::array<ChatEngine, 5>& allChatEngines();

// State of one unit of a drive-wide Glacier pass.
enum class GlacierStatus { pending, archiving, done, failed };
QString rawValue(GlacierStatus v);
std::optional<GlacierStatus> glacierStatusFromRaw(const QString& raw);

// Mode of the duplicates views; the raw values are the labels shown.
enum class DupMode { exact, similar };
QString rawValue(DupMode v);
std::optional<DupMode> dupModeFromRaw(const QString& raw);
const std::array<DupMode, 2>& allDupModes();

// Tab of the encryption screen.
enum class EncTab { vault, quick };
QString rawValue(EncTab v);
std::optional<EncTab> encTabFromRaw(const QString& raw);

// How a new vault is unlocked.
enum class EncMethod { passwords, touchID };
QString rawValue(EncMethod v);
std::optional<EncMethod> encMethodFromRaw(const QString& raw);

// Which files a transfer package starts from. Identity: the raw value.
enum class PackageScope { nominated, results };
QString rawValue(PackageScope v);
std::optional<PackageScope> packageScopeFromRaw(const QString& raw);
const std::array<PackageScope, 2>& allPackageScopes();

// The next three have no raw values; caseName() is the text the screens bind to.
enum class CompressSource { find, cleanup };
enum class IndexPopupStage { indexing, done };
enum class DirStatus { full, partial, notStarted, unknown };
QString caseName(CompressSource v);
QString caseName(IndexPopupStage v);
QString caseName(DirStatus v);
QVariant toQml(DirStatus v);

// A request to make files searchable that waits for the user's confirmation.
struct PendingEnrichFolder {
    QString path;
    QString name;
    qint64 count = 0;
};
struct PendingEnrichMakeAll {};
using PendingEnrich = std::variant<SuggestedRoot, PendingEnrichFolder, PendingEnrichMakeAll>;

// One entry of what the user shared with the assistants. Identity: `id`.
// The only one of these types that is stored: a JSON array under
// "korvane.shareGroups", every key required.
struct ShareGroup {
    QString id;
    QString label;
    QString kind;
    QString sub;
    QStringList paths;

    QJsonObject toJson() const;
    static std::optional<ShareGroup> fromJson(const QJsonValue& v);
    // A list decodes only when every element does.
    static std::optional<QList<ShareGroup>> listFromJson(const QJsonValue& v);
    static QJsonValue listToJson(const QList<ShareGroup>& groups);

    friend bool operator==(const ShareGroup&, const ShareGroup&) = default;
};

// One group of the AI access screen's list of shared files. Identity: `id`.
struct SharedDisplayGroup {
    QString id;
    QString label;
    QString sub;
    QString kind;
    QList<ScannedFile> files;
};

// One section of the quick-search palette. Identity: the random `id`.
struct PaletteGroup {
    QUuid id = QUuid::createUuid();
    QString title;
    QList<ScannedFile> items;
};

// One vault file found on disk. Identity: `path`.
struct VaultInfo {
    QString path;
    QString name;
    QString method;
    qint64 files = 0;
    qint64 size = 0;
};

// One file or folder picked for encryption. Identity: `path`.
struct EncItem {
    QString path;
    QString name;
    bool isDir = false;
    qint64 size = 0;
};

// One unit of a drive-wide Glacier pass: the files of one folder archived together.
struct GlacierUnit {
    QString parentPath;
    QStringList names;
    QString label;
    qint64 bytes = 0;
};

// On-screen progress of one GlacierUnit. Identity: `id`. Equal when all fields are.
struct GlacierUnitVM {
    QString id;
    qint64 bytes = 0;
    GlacierStatus status = GlacierStatus::pending;
    double frac = 0;

    friend bool operator==(const GlacierUnitVM&, const GlacierUnitVM&) = default;
};

// Totals of a folder shown while browsing.
struct BrowseDirectoryFacts {
    qint64 bytes = 0;
    qint64 fileCount = 0;

    friend bool operator==(const BrowseDirectoryFacts&, const BrowseDirectoryFacts&) = default;
};

// One row of the Find screen's browse listing. Identity: the file's path.
struct BrowseEntry {
    ScannedFile file;
    bool indexed = false;
    std::optional<BrowseDirectoryFacts> directoryFacts;

    QString identity() const { return file.path; }
};
// QML reads both as plain objects with the field names as keys.
QVariant toQml(const BrowseDirectoryFacts& v);
QVariant toQml(const BrowseEntry& v);

// One file of a transfer package being assembled. Identity: `path`.
struct PackageItem {
    QString path;
    QString name;
    QString ext;
    qint64 size = 0;
    double modified = 0; // seconds since 1970
    std::optional<qint64> fileId;
    bool enriched = false;
};

// One entry of the user's Trash as the clean-up screen lists it. Identity:
// `path`. Equal when all fields are.
struct TrashEntry {
    QString name;
    QString path;
    qint64 size = 0;
    double deleted = 0; // seconds since 1970
    bool isDir = false;

    friend bool operator==(const TrashEntry&, const TrashEntry&) = default;
};

// The studio's choice of pictures from one source document.
struct StudioImageryPick {
    QString name;
    QList<qint64> renderPages;
    bool figures = false;
};

// What the enrichment of one file produced before it is saved.
struct EnrichComputed {
    QString method;
    bool extractable = false;
    QStringList entities;
    QStringList tags;
    std::optional<std::vector<float>> vector;
    QString preview;
    std::optional<QString> text;
    std::optional<ImageMeta> imageMeta;
    bool hasText = false;
};

// One finished enrichment on its way to the store; fixed once made.
struct EnrichOutcome {
    ScannedFile file;
    EnrichComputed computed;
    QString summary;
};

} // namespace AppStateTypes
