#include "Model/Studio/StudioProjectStore.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

const QString kManifest = QStringLiteral("manifest.json");

QString manifestPath(const QString& projectFolder) { return projectFolder + QLatin1Char('/') + kManifest; }

std::optional<QJsonObject> readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Replaces `path` in one step, so a crash never leaves half a file behind.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool writeObject(const QString& path, const QJsonObject& object)
{
    return writeAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Reads the manifest, lets `edit` change it and writes it back whole.
bool editManifest(const QString& projectFolder, const std::function<void(QJsonObject&)>& edit)
{
    const QString path = manifestPath(projectFolder);
    std::optional<QJsonObject> manifest = readObject(path);
    if (!manifest)
        return false;
    edit(*manifest);
    return writeObject(path, *manifest);
}

std::optional<int> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

bool isVersionFileName(const QString& name)
{
    return name.startsWith(QLatin1Char('v')) && QFileInfo(name).suffix() == QLatin1String("html");
}

// The number of "v<digits>.html"; nothing for other version file names.
std::optional<qint64> versionNumber(const QString& name)
{
    const QStringView digits = QStringView(name).mid(1, name.size() - 1 - 5);
    if (digits.isEmpty() || digits.size() > 15
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

QDateTime fromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

double nowSeconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

// Copies `from` into the new folder `to`: folders and regular files; links are
// not followed (a project never needs to reach outside its own folder).
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), target))
                return false;
        } else if (entry.isFile()) {
            if (!QFile::copy(entry.filePath(), target))
                return false;
        }
    }
    return true;
}

} // namespace

QString StudioProjectStore::root()
{
    const QString folder = Paths::dataFolder() + QStringLiteral("/studio");
    Paths::makePrivateFolder(folder);
    return folder;
}

QString StudioProjectStore::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString StudioProjectStore::versionFileName(int number)
{
    return QStringLiteral("v%1.html").arg(number, 3, 10, QLatin1Char('0'));
}

QStringList StudioProjectStore::versionFiles(const QString& projectFolder)
{
    // Broken links count too, so a version that cannot be read is noticed.
    const QStringList names = QDir(projectFolder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    struct Entry {
        QString name;
        std::optional<qint64> number;
    };
    QList<Entry> entries;
    for (const QString& name : names) {
        if (isVersionFileName(name))
            entries.append({name, versionNumber(name)});
    }
    // By number, so v1000.html follows v999.html; names without a number last.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.number.has_value() != b.number.has_value())
            return a.number.has_value();
        if (a.number && *a.number != *b.number)
            return *a.number < *b.number;
        return a.name < b.name;
    });
    QStringList files;
    for (const Entry& entry : entries)
        files.append(projectFolder + QLatin1Char('/') + entry.name);
    return files;
}

std::optional<StudioProject> StudioProjectStore::load(const QString& projectFolder)
{
    const std::optional<QJsonObject> manifest = readObject(manifestPath(projectFolder));
    if (!manifest)
        return std::nullopt;
    const QJsonValue name = manifest->value(QLatin1String("name"));
    if (!name.isString())
        return std::nullopt;

    const QFileInfo info(projectFolder);
    StudioProject project;
    project.id = info.fileName();
    project.name = name.toString();
    if (const QJsonValue brand = manifest->value(QLatin1String("brandID")); brand.isString())
        project.brandID = brand.toString();
    if (const QJsonValue sources = manifest->value(QLatin1String("sourcePaths")); sources.isArray()) {
        const QJsonArray array = sources.toArray();
        if (std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); })) {
            for (const QJsonValue& v : array)
                project.sourcePaths.append(v.toString());
        }
    }
    project.versionCount = static_cast<int>(versionFiles(projectFolder).size());
    const QJsonValue updated = manifest->value(QLatin1String("updatedAt"));
    project.updatedAt = fromSeconds(updated.isDouble() ? updated.toDouble() : 0.0);
    project.folder = info.absoluteFilePath();
    if (const QJsonValue label = manifest->value(QLatin1String("pageLabel")); label.isString())
        project.pageLabel = label.toString();
    const QJsonValue flag = manifest->value(QLatin1String("isTemplate"));
    project.isTemplate = flag.isBool() && flag.toBool();
    return project;
}

QList<StudioProject> StudioProjectStore::list(const QString& folder)
{
    QList<StudioProject> projects;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        if (std::optional<StudioProject> project = load(folder + QLatin1Char('/') + name))
            projects.append(std::move(*project));
    }
    std::stable_sort(projects.begin(), projects.end(),
                     [](const StudioProject& a, const StudioProject& b) { return a.updatedAt > b.updatedAt; });
    return projects;
}

StudioProjectStore::Contents StudioProjectStore::loadContents(const StudioProject& project)
{
    Contents contents;
    for (const QString& path : versionFiles(project.folder)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            contents.versions.append(QString::fromUtf8(file.readAll()));
    }
    const int count = static_cast<int>(contents.versions.size());
    const QJsonObject manifest = readObject(manifestPath(project.folder)).value_or(QJsonObject());

    // The conversation is taken whole or not at all.
    if (const QJsonValue messages = manifest.value(QLatin1String("messages")); messages.isArray()) {
        const QJsonArray array = messages.toArray();
        const bool wellFormed = std::all_of(array.begin(), array.end(), [](const QJsonValue& v) {
            if (!v.isObject())
                return false;
            const QJsonObject o = v.toObject();
            return std::all_of(o.begin(), o.end(), [](const QJsonValue& m) { return m.isString(); });
        });
        if (wellFormed) {
            for (const QJsonValue& v : array) {
                const QJsonObject o = v.toObject();
                if (o.contains(QLatin1String("role")) && o.contains(QLatin1String("text")))
                    contents.messages.append({o.value(QLatin1String("role")).toString(),
                                              o.value(QLatin1String("text")).toString()});
            }
        }
    }

    int ix = integerValue(manifest.value(QLatin1String("versionIx"))).value_or(count - 1);
    if (ix < 0 || ix > count - 1)
        ix = count - 1;
    contents.versionIx = ix;

    const QJsonValue w = manifest.value(QLatin1String("pageW"));
    const QJsonValue h = manifest.value(QLatin1String("pageH"));
    if (w.isDouble() && h.isDouble() && w.toDouble() > 0 && h.toDouble() > 0) {
        const QJsonValue label = manifest.value(QLatin1String("pageLabel"));
        contents.page = StudioPageSpec{w.toDouble(), h.toDouble(),
                                       label.isString() ? label.toString() : QStringLiteral("Custom")};
    }

    if (const QJsonValue notes = manifest.value(QLatin1String("versionNotes")); notes.isArray()) {
        const QJsonArray array = notes.toArray();
        if (std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); })) {
            for (const QJsonValue& v : array)
                contents.notes.append(v.toString());
        }
    }
    while (contents.notes.size() < count)
        contents.notes.append(QStringLiteral("Version %1").arg(contents.notes.size() + 1));
    contents.notes = contents.notes.mid(0, count);
    return contents;
}

std::optional<StudioProject> StudioProjectStore::clone(const StudioProject& project, const QString& folder)
{
    if (project.folder.isEmpty() || !QFileInfo(project.folder).isDir())
        return std::nullopt;
    const QString target = folder + QLatin1Char('/') + newId();
    if (!copyTree(project.folder, target)) {
        QDir(target).removeRecursively();
        return std::nullopt;
    }
    // A copy whose manifest could not be edited is still a whole copy.
    editManifest(target, [&](QJsonObject& manifest) {
        manifest.insert(QStringLiteral("name"), project.name + QStringLiteral(" copy"));
        manifest.insert(QStringLiteral("updatedAt"), nowSeconds());
    });
    std::optional<StudioProject> copy = load(target);
    // One that does not read back as a project would only sit unseen.
    if (!copy)
        QDir(target).removeRecursively();
    return copy;
}

std::optional<StudioProject> StudioProjectStore::cloneAsBase(const StudioProject& project, const QString& folder)
{
    const std::optional<StudioProject> copy = clone(project, folder);
    if (!copy)
        return std::nullopt;
    const bool edited = editManifest(copy->folder, [&](QJsonObject& manifest) {
        manifest.insert(QStringLiteral("name"), project.name + QStringLiteral(" — new"));
        manifest.insert(QStringLiteral("messages"), QJsonArray());
        manifest.insert(QStringLiteral("isTemplate"), false);
    });
    // Half a new document (the template's conversation, still a template)
    // would pass for the real thing; take it away instead.
    if (!edited) {
        QDir(copy->folder).removeRecursively();
        return std::nullopt;
    }
    return load(copy->folder);
}

bool StudioProjectStore::setTemplate(const StudioProject& project, bool flag)
{
    return editManifest(project.folder,
                        [&](QJsonObject& manifest) { manifest.insert(QStringLiteral("isTemplate"), flag); });
}

bool StudioProjectStore::rename(const StudioProject& project, const QString& name)
{
    return editManifest(project.folder, [&](QJsonObject& manifest) { manifest.insert(QStringLiteral("name"), name); });
}

bool StudioProjectStore::remove(const StudioProject& project)
{
    if (project.folder.isEmpty() || project.id.isEmpty() || QFileInfo(project.folder).fileName() != project.id)
        return false;
    return QDir(project.folder).removeRecursively();
}

std::optional<StudioProject> StudioProjectStore::save(const Draft& draft, const QString& folder)
{
    if (draft.versions.isEmpty())
        return std::nullopt;
    const QString id = draft.id.isEmpty() ? newId() : draft.id;
    if (id.contains(QLatin1Char('/')) || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    const QString projectFolder = folder + QLatin1Char('/') + id;
    if (!QDir().mkpath(projectFolder))
        return std::nullopt;

    QStringList written;
    for (int n = 1; n <= draft.versions.size(); ++n) {
        const QString name = versionFileName(n);
        if (!writeAtomically(projectFolder + QLatin1Char('/') + name, draft.versions.at(n - 1).toUtf8()))
            return std::nullopt;
        written.append(name);
    }
    // Only after every version is safely on disk: any other version file
    // would read as a version the document no longer has.
    for (const QString& path : versionFiles(projectFolder)) {
        if (!written.contains(QFileInfo(path).fileName()))
            QFile::remove(path);
    }

    const std::optional<QJsonObject> previous = readObject(manifestPath(projectFolder));
    const QJsonValue storedFlag = previous ? previous->value(QLatin1String("isTemplate")) : QJsonValue();
    QJsonArray messages;
    for (const Message& message : draft.messages) {
        const QString role = message.role == QLatin1String("user") ? message.role : QStringLiteral("assistant");
        messages.append(QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("text"), message.text}});
    }
    QJsonObject manifest{
        {QStringLiteral("name"), draft.name},
        {QStringLiteral("brandID"), draft.brandID ? QJsonValue(*draft.brandID) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("sourcePaths"), QJsonArray::fromStringList(draft.sourcePaths)},
        {QStringLiteral("versionIx"), draft.versionIx},
        {QStringLiteral("updatedAt"), nowSeconds()},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("versionNotes"), QJsonArray::fromStringList(draft.notes)},
        {QStringLiteral("isTemplate"), storedFlag.isBool() && storedFlag.toBool()},
    };
    // Which source each mined media file came from (StudioMediaOrigins).
    if (previous && previous->value(QLatin1String("mediaOrigins")).isObject())
        manifest.insert(QStringLiteral("mediaOrigins"), previous->value(QLatin1String("mediaOrigins")));
    if (draft.page) {
        manifest.insert(QStringLiteral("pageW"), draft.page->w);
        manifest.insert(QStringLiteral("pageH"), draft.page->h);
        manifest.insert(QStringLiteral("pageLabel"), draft.page->label);
    }
    if (!writeObject(manifestPath(projectFolder), manifest))
        return std::nullopt;
    return load(projectFolder);
}
