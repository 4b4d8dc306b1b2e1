#include "Model/Models/TypeGroups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QReadWriteLock>

namespace {

GroupColor hue(const char* token) { return Vesperin::token(QLatin1String(token)).value_or(TokenPair{}); }

struct BuiltinGroup {
    const char* name;
    GroupColor color;
    QStringList exts;
};

const QList<BuiltinGroup>& builtinTable()
{
    static const QList<BuiltinGroup> table = {
        {"Images", hue("emerald"),
         {"png", "jpg", "jpeg", "gif", "heic", "heif", "webp", "tiff", "tif", "bmp", "svg", "ico", "avif", "jp2",
          "jfif"}},
        {"PDF", hue("signal"), {"pdf"}},
        {"Design", hue("violet"),
         {"psd", "ai", "indd", "idml", "sketch", "afdesign", "afphoto", "afpub", "fig", "xd", "eps"}},
        {"RAW", hue("solar"),
         {"cr3", "cr2", "nef", "arw", "raf", "dng", "orf", "rw2", "srw", "pef", "raw"}},
        {"Spreadsheets", hue("aurora"), {"csv", "tsv", "xlsx", "xls", "xlsm", "numbers", "ods"}},
        {"Documents", hue("sky"),
         {"docx", "doc", "pages", "txt", "md", "markdown", "rtf", "pptx", "ppt", "key", "odt", "odp", "tex",
          "epub"}},
        {"Data", hue("indigo"),
         {"parquet", "sqlite", "db", "duckdb", "arrow", "json", "ndjson", "geojson", "xml", "yaml", "yml", "toml",
          "avro", "plist"}},
        {"Code", hue("blush"),
         {"swift", "js", "ts", "tsx", "jsx", "py", "rb", "go", "rs", "c", "cpp", "h", "hpp", "java", "kt", "cs",
          "php", "html", "css", "scss", "sh", "zsh", "sql", "lua", "r", "ipynb", "pl", "m", "mm"}},
        {"Archives", hue("tan"),
         {"zip", "tar", "gz", "tgz", "bz2", "7z", "rar", "xz", "zst", "iso", "dmg", "cab"}},
    };
    return table;
}

GroupColor muted() { return hue("fgMuted"); }

QReadWriteLock& customLock()
{
    static QReadWriteLock lock;
    return lock;
}
QList<CustomGroup>& customStorage()
{
    static QList<CustomGroup> groups;
    return groups;
}

} // namespace

// ---- CustomGroup coding --------------------------------------------------------

QJsonObject CustomGroup::toJson() const
{
    return QJsonObject{{"name", name}, {"colorHex", colorHex}, {"exts", QJsonArray::fromStringList(exts)}};
}

std::optional<CustomGroup> CustomGroup::fromJson(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue name = o.value("name"), color = o.value("colorHex"), exts = o.value("exts");
    if (!name.isString() || !color.isString() || !exts.isArray())
        return std::nullopt;
    CustomGroup g;
    g.name = name.toString();
    g.colorHex = color.toString();
    for (const QJsonValue& e : exts.toArray()) {
        if (!e.isString())
            return std::nullopt;
        g.exts << e.toString();
    }
    return g;
}

std::optional<QList<CustomGroup>> CustomGroup::listFromJson(const QByteArray& data)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<CustomGroup> out;
    for (const QJsonValue& v : doc.array()) {
        auto g = fromJson(v);
        if (!g)
            return std::nullopt;
        out << *g;
    }
    return out;
}

QByteArray CustomGroup::listToJson(const QList<CustomGroup>& groups)
{
    QJsonArray a;
    for (const CustomGroup& g : groups)
        a.append(g.toJson());
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// ---- TypeGroups -----------------------------------------------------------------

namespace TypeGroups {

const QList<Entry>& builtinOrder()
{
    static const QList<Entry> order = [] {
        QList<Entry> out;
        for (const BuiltinGroup& g : builtinTable())
            out << Entry{QString::fromLatin1(g.name), g.color};
        return out;
    }();
    return order;
}

const QHash<QString, QString>& map()
{
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> out;
        for (const BuiltinGroup& g : builtinTable())
            for (const QString& e : g.exts)
                out.insert(e, QString::fromLatin1(g.name));
        return out;
    }();
    return m;
}

QList<CustomGroup> customGroups()
{
    QReadLocker lock(&customLock());
    return customStorage();
}

void setCustomGroups(const QList<CustomGroup>& groups)
{
    QWriteLocker lock(&customLock());
    customStorage() = groups;
}

bool isPicture(const QString& ext, const std::optional<QString>& indexedGroup, bool isDir)
{
    if (isDir)
        return false;
    QString name = map().value(ext.toLower());
    if (name.isEmpty())
        name = indexedGroup.value_or(QString());
    return name == QLatin1String("Images") || name == QLatin1String("RAW");
}

std::optional<QString> group(const QString& ext)
{
    const QString lower = ext.toLower();
    {
        QReadLocker lock(&customLock());
        for (const CustomGroup& g : customStorage())
            for (const QString& e : g.exts)
                if (e == lower)
                    return g.name;
    }
    const auto& m = map();
    const auto it = m.constFind(lower);
    if (it == m.constEnd())
        return std::nullopt;
    return *it;
}

QList<Entry> order()
{
    QList<Entry> out = builtinOrder();
    for (const CustomGroup& g : customGroups()) {
        const QColor c = ColorHex::parse(g.colorHex);
        out << Entry{g.name, {c, c}};
    }
    return out;
}

QStringList extensions(const QString& groupName)
{
    QStringList out;
    const auto& m = map();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        if (it.value() == groupName)
            out << it.key();
    for (const CustomGroup& g : customGroups())
        if (g.name == groupName)
            for (const QString& e : g.exts)
                out << e.toLower();
    return out;
}

GroupColor color(const std::optional<QString>& groupName)
{
    if (!groupName)
        return muted();
    for (const Entry& e : order())
        if (e.name == *groupName)
            return e.color;
    return muted();
}

} // namespace TypeGroups
