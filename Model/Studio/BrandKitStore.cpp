#include "Model/Studio/BrandKitStore.h"

#include "Model/Studio/BrandKitZip.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/PlainText.h"
#include "Platform/Paths.h"
#include "Platform/Leftovers.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace BrandKitStore {

namespace {

const QString kManifest = QStringLiteral("manifest.json");
const QString kStyle = QStringLiteral("style.css");
const QString kDigest = QStringLiteral("digest.css");
const QString kSource = QStringLiteral("source.html");
const QString kNotes = QStringLiteral("notes.md");
const QString kAssets = QStringLiteral("assets");

bool writeText(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

QStringList stringList(const QJsonValue& value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    for (const QJsonValue& item : value.toArray())
        if (item.isString())
            out << item.toString();
    return out;
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString ensureRoot(const QString& root)
{
    Paths::makePrivateFolder(root);
    return root;
}

// Removes a folder when the scope ends, however it ends.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() { QDir(path).removeRecursively(); }
};

bool trimmedEmpty(const QString& text) { return text.trimmed().isEmpty(); }

// Unicode code-point order of two texts.
bool codePointLess(const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); }

// A kit from a stylesheet already written to `folder`: tokens, digest, manifest.
BrandKit finishKit(const QString& folder, const QString& id, const QString& sourceName, const QString& css,
                   bool hasSourceHTML, const QStringList& assets, const QString& notes)
{
    BrandKit kit;
    kit.id = id;
    kit.name = displayName(sourceName);
    kit.colors = extractColors(css);
    kit.fonts = extractFonts(css);
    kit.css = css;
    kit.digest = cachedDigest(folder, css);
    kit.hasSourceHTML = hasSourceHTML;
    kit.assets = assets;
    kit.notes = notes;
    kit.folder = folder;
    writeManifest(kit);
    return kit;
}

std::optional<BrandKit> importSingle(const QString& file, const QString& root)
{
    const std::optional<QString> text = PlainText::readUtf8File(file);
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString suffix = QFileInfo(file).suffix().toLower();
    const bool html = suffix == QLatin1String("html") || suffix == QLatin1String("htm");
    const QString css = html ? extractCSS(*text) : *text;
    if (trimmedEmpty(css))
        return std::nullopt;
    const QString id = newId();
    const QString folder = QDir(ensureRoot(root)).filePath(id);
    if (!QDir().mkpath(folder))
        return std::nullopt;
    writeText(QDir(folder).filePath(kStyle), css);
    if (html)
        writeText(QDir(folder).filePath(kSource), *text);
    return finishKit(folder, id, QFileInfo(file).fileName(), css, html, {}, {});
}

struct ZipContents {
    QList<QFileInfo> stylesheets;
    QList<QFileInfo> htmlFiles;
    std::optional<QFileInfo> readme;
    QList<QFileInfo> assetCandidates;
};

// Walks the work folder depth-first (each folder before what it holds, names
// in order), skipping hidden entries and anything that resolves outside it.
void walk(const QString& folder, const QString& workRoot, ZipContents& found)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink())
            continue; // the unpacker makes none; never follow one out
        const QString resolved = info.canonicalFilePath();
        if (!resolved.startsWith(workRoot + QLatin1Char('/')))
            continue;
        const QString relative = resolved.mid(workRoot.size() + 1);
        if (relative.startsWith(QLatin1String("uploads/")) || relative.startsWith(QLatin1String("screenshots/"))
            || relative.startsWith(QLatin1String("extracted_pdf/")))
            continue;
        const QString name = info.fileName().toLower();
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("css")) {
            found.stylesheets << info;
        } else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
            found.htmlFiles << info;
        } else if (suffix == QLatin1String("md")) {
            if (name.contains(QLatin1String("readme")) && !found.readme)
                found.readme = info;
        } else if (suffix == QLatin1String("svg") || suffix == QLatin1String("png")) {
            const qint64 size = info.isFile() ? info.size() : 0;
            if (size <= 599999
                && (name.contains(QLatin1String("logo")) || name.contains(QLatin1String("monogram"))
                    || name.contains(QLatin1String("icon"))))
                found.assetCandidates << info;
        }
        if (info.isDir())
            walk(info.filePath(), workRoot, found);
    }
}

bool themeLike(const QString& fileName)
{
    const QString lower = fileName.toLower();
    return lower.contains(QLatin1String("color")) || lower.contains(QLatin1String("token"))
        || lower.contains(QLatin1String("type")) || lower.contains(QLatin1String("theme"));
}

std::optional<BrandKit> importZip(const QString& zip, const QString& root, const ZipLimits& limits)
{
    // Recorded as this run's before it is made; the record goes after the
    // folder (declared first), so a killed run leaves nothing for good.
    const QString workPath = QDir::tempPath() + QStringLiteral("/korvane-brand-") + newId();
    const Leftovers::Claim claim(workPath);
    const RemoveOnExit work{workPath};
    if (!BrandKitZip::unpack(zip, work.path, limits))
        return std::nullopt;
    const QString workRoot = QDir(work.path).canonicalPath();
    ZipContents found;
    walk(workRoot, workRoot, found);

    QList<QFileInfo> sheets = found.stylesheets;
    std::stable_sort(sheets.begin(), sheets.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const bool ta = themeLike(a.fileName());
        const bool tb = themeLike(b.fileName());
        if (ta != tb)
            return ta;
        return codePointLess(a.fileName(), b.fileName());
    });
    QStringList sections;
    QStringList taken;
    for (const QFileInfo& sheet : sheets) {
        const std::optional<QString> text = PlainText::readUtf8File(sheet.filePath());
        if (!text || text->isEmpty() || taken.contains(*text))
            continue;
        taken << *text;
        sections << QStringLiteral("/* ── ") + sheet.fileName() + QStringLiteral(" ── */\n") + *text;
    }
    QString css = sections.join(QStringLiteral("\n\n"));

    if (trimmedEmpty(css) && !found.htmlFiles.isEmpty()) {
        QFileInfo largest = found.htmlFiles.first();
        for (const QFileInfo& html : found.htmlFiles)
            if (html.size() > largest.size())
                largest = html;
        const std::optional<QString> text = PlainText::readUtf8File(largest.filePath());
        css = text ? extractCSS(*text) : QString();
    }
    if (trimmedEmpty(css))
        return std::nullopt;
    css = leadingCharacters(css, 120000);

    const QString id = newId();
    const QString folder = QDir(ensureRoot(root)).filePath(id);
    if (!QDir().mkpath(folder))
        return std::nullopt;
    writeText(QDir(folder).filePath(kStyle), css);

    QString notes;
    if (found.readme) {
        if (const std::optional<QString> text = PlainText::readUtf8File(found.readme->filePath())) {
            notes = leadingCharacters(*text, 12000);
            writeText(QDir(folder).filePath(kNotes), notes);
        }
    }

    QStringList assets;
    if (!found.assetCandidates.isEmpty()) {
        QDir(folder).mkpath(kAssets);
        QStringList copied;
        for (const QFileInfo& candidate : found.assetCandidates.mid(0, 20)) {
            if (copied.contains(candidate.fileName()))
                continue;
            const QString relative = kAssets + QLatin1Char('/') + candidate.fileName();
            if (QFile::copy(candidate.filePath(), QDir(folder).filePath(relative))) {
                copied << candidate.fileName();
                assets << relative;
            }
        }
    }
    return finishKit(folder, id, QFileInfo(zip).fileName(), css, false, assets, notes);
}

} // namespace

QString defaultRoot() { return ensureRoot(Paths::dataFolder() + QStringLiteral("/brandkits")); }

QString displayName(const QString& fileName)
{
    static const QRegularExpression copyNumber(QStringLiteral("\\s*\\(\\d+\\)$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString name = dot > 0 ? fileName.left(dot) : fileName;
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.remove(copyNumber);
    qsizetype from = 0;
    qsizetype to = name.size();
    auto white = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (from < to && white(name.at(from)))
        ++from;
    while (to > from && white(name.at(to - 1)))
        --to;
    return name.mid(from, to - from);
}

QString extractCSS(const QString& html)
{
    static const QRegularExpression style(QStringLiteral("<style[^>]*>([\\s\\S]*?)</style>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::UseUnicodePropertiesOption);
    QStringList blocks;
    for (auto it = style.globalMatch(html); it.hasNext();)
        blocks << it.next().captured(1);
    if (!blocks.isEmpty())
        return blocks.join(QStringLiteral("\n\n"));
    return QStringLiteral("/* Style reference extracted from HTML (no <style> blocks found) */\n")
        + leadingCharacters(html, 20000);
}

QString cachedDigest(const QString& folder, const QString& css)
{
    const QString path = QDir(folder).filePath(kDigest);
    if (const std::optional<QString> cached = PlainText::readUtf8File(path); cached && !cached->isEmpty())
        return *cached;
    const QString digest = distillDigest(css);
    writeText(path, digest);
    return digest;
}

bool writeManifest(const BrandKit& kit)
{
    const QJsonObject manifest{
        {QStringLiteral("name"), kit.name},
        {QStringLiteral("colors"), QJsonArray::fromStringList(kit.colors)},
        {QStringLiteral("fonts"), QJsonArray::fromStringList(kit.fonts)},
        {QStringLiteral("assets"), QJsonArray::fromStringList(kit.assets)},
        {QStringLiteral("createdAt"), QDateTime::currentSecsSinceEpoch()},
    };
    QSaveFile file(QDir(kit.folder).filePath(kManifest));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    return file.commit();
}

std::optional<BrandKit> load(const QString& folder)
{
    QFile file(QDir(folder).filePath(kManifest));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject manifest = doc.object();
    const QJsonValue name = manifest.value(QStringLiteral("name"));
    if (!name.isString())
        return std::nullopt;
    BrandKit kit;
    kit.id = QFileInfo(folder).fileName();
    kit.name = name.toString();
    kit.colors = stringList(manifest.value(QStringLiteral("colors")));
    kit.fonts = stringList(manifest.value(QStringLiteral("fonts")));
    kit.assets = stringList(manifest.value(QStringLiteral("assets")));
    kit.css = PlainText::readUtf8File(QDir(folder).filePath(kStyle)).value_or(QString());
    kit.notes = PlainText::readUtf8File(QDir(folder).filePath(kNotes)).value_or(QString());
    kit.digest = cachedDigest(folder, kit.css);
    kit.hasSourceHTML = QFileInfo::exists(QDir(folder).filePath(kSource));
    kit.folder = folder;
    return kit;
}

QList<BrandKit> list(const QString& root)
{
    QList<BrandKit> kits;
    const QDir dir(ensureRoot(root));
    if (!dir.isReadable())
        return kits;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        if (std::optional<BrandKit> kit = load(entry.filePath()))
            kits << *kit;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(kits.begin(), kits.end(),
                     [&](const BrandKit& a, const BrandKit& b) { return collator.compare(a.name, b.name) < 0; });
    return kits;
}

std::optional<BrandKit> importKit(const QString& file, const QString& root, const ZipLimits& limits)
{
    if (QFileInfo(file).suffix().toLower() == QLatin1String("zip"))
        return importZip(file, root, limits);
    return importSingle(file, root);
}

bool rename(const BrandKit& kit, const QString& newName)
{
    const QString name = newName.trimmed();
    if (name.isEmpty())
        return true;
    BrandKit renamed = kit;
    renamed.name = name;
    return writeManifest(renamed);
}

QString moveToTrash(const BrandKit& kit)
{
    const QFileInfo folder(kit.folder);
    if (kit.folder.isEmpty() || !folder.isDir())
        return QStringLiteral("The brand kit “%1” is no longer there.").arg(kit.name);
    if (!QFileInfo::exists(QDir(kit.folder).filePath(kManifest)))
        return QStringLiteral("“%1” is not a brand kit folder, so it was left in place.").arg(kit.folder);
    if (!Trash::moveItem(kit.folder))
        return QStringLiteral("The brand kit “%1” could not be moved to the Trash.").arg(kit.name);
    return {};
}

} // namespace BrandKitStore
