#include "Model/Studio/StudioAssetInliner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#include <sys/stat.h>

namespace {

// What tells a file apart from its earlier self: a file written anew at the
// same path (rewritten in place or replaced by a rename) differs in one of
// these.
struct Stamp {
    qint64 size = -1;
    qint64 inode = -1;
    qint64 mtimeNs = -1;
    qint64 ctimeNs = -1;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    Stamp s;
    s.size = qint64(st.st_size);
    s.inode = qint64(st.st_ino);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

struct Entry {
    Stamp stamp;
    QString uri;
};

// The cache is emptied once the encoded pictures it holds pass this many
// characters, so a long session does not keep every picture it ever showed.
constexpr qsizetype kCacheBudget = 256 * 1024 * 1024;

struct Cache {
    QMutex mutex;
    QHash<QString, Entry> entries;
    qsizetype held = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

const QRegularExpression& referencePattern()
{
    static const QRegularExpression re(
        QStringLiteral("(?:assets|media)/[\\w .%()-]+\\.(svg|png|jpe?g|gif|webp|heic|tiff?)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The distinct references of `html`, longest first.
QStringList referencesIn(const QString& html)
{
    QStringList found;
    QSet<QString> seen;
    for (auto it = referencePattern().globalMatch(html); it.hasNext();) {
        const QString text = it.next().captured(0);
        if (!seen.contains(text)) {
            seen.insert(text);
            found << text;
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return found;
}

bool isHex(QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); }

// Percent-escapes decoded; the text as it stands when it is not valid
// percent-encoding (a stray "%", or bytes that are not UTF-8).
QString percentDecoded(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        if (i + 2 >= text.size() || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2)))
            return text;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    return utf8.hasError() ? text : decoded;
}

// A file name that stays in its folder.
bool safeName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool inside(const QString& canonicalFile, const QString& root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalFile.isEmpty())
        return false;
    const QString prefix = canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    return canonicalFile.startsWith(prefix);
}

// The `data:` URI of `path`, through the cache.
std::optional<QString> encoded(const QString& path)
{
    const QString mime = StudioAssetInliner::mimeType(QFileInfo(path).suffix());
    if (mime.isEmpty())
        return std::nullopt;
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp)
        return std::nullopt;
    Cache& c = cache();
    {
        QMutexLocker lock(&c.mutex);
        const auto it = c.entries.constFind(path);
        if (it != c.entries.constEnd() && it->stamp == *stamp)
            return it->uri;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const QString uri = QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
    // The stamp taken after reading: a file changed while it was read is
    // read again next time.
    if (const std::optional<Stamp> after = stampOf(path); after && *after == *stamp) {
        QMutexLocker lock(&c.mutex);
        if (const auto old = c.entries.constFind(path); old != c.entries.constEnd())
            c.held -= old->uri.size();
        if (c.held + uri.size() > kCacheBudget) {
            c.entries.clear();
            c.held = 0;
        }
        c.entries.insert(path, Entry {*stamp, uri});
        c.held += uri.size();
    }
    return uri;
}

} // namespace

namespace StudioAssetInliner {

QString mimeType(const QString& extension)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")}, {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},    {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},     {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},   {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
    };
    return types.value(extension.toLower());
}

QStringList roots(const QString& kitFolder, const QString& projectFolder)
{
    QStringList list;
    if (!kitFolder.isEmpty())
        list << kitFolder;
    if (!projectFolder.isEmpty())
        list << projectFolder;
    return list;
}

std::optional<QString> resolve(const QString& reference, const QStringList& roots)
{
    const QString decoded = percentDecoded(reference);
    const qsizetype slash = decoded.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    const QString folder = decoded.left(slash);
    const QString name = decoded.mid(slash + 1);
    if (folder.compare(QLatin1String("assets"), Qt::CaseInsensitive) != 0
        && folder.compare(QLatin1String("media"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!safeName(name))
        return std::nullopt;
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        const QFileInfo candidate(QDir(root).filePath(folder + QLatin1Char('/') + name));
        if (!candidate.exists())
            continue;
        // A plain file (links followed) that stays inside the root.
        if (!candidate.isFile() || !inside(candidate.canonicalFilePath(), root))
            continue;
        return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> dataUri(const QString& filePath) { return encoded(filePath); }

QString inlineLocalAssets(const QString& html, const QStringList& roots)
{
    if (roots.isEmpty())
        return html;
    if (!html.contains(QLatin1String("assets/")) && !html.contains(QLatin1String("media/")))
        return html;
    QString out = html;
    for (const QString& reference : referencesIn(html)) {
        const std::optional<QString> file = resolve(reference, roots);
        if (!file)
            continue;
        const std::optional<QString> uri = encoded(*file);
        if (!uri)
            continue;
        out.replace(reference, *uri, Qt::CaseSensitive);
    }
    return out;
}

QHash<QString, QString> inlinedReferences(const QString& html, const QStringList& roots)
{
    QHash<QString, QString> map;
    if (roots.isEmpty())
        return map;
    if (!html.contains(QLatin1String("assets/")) && !html.contains(QLatin1String("media/")))
        return map;
    for (const QString& reference : referencesIn(html)) {
        const std::optional<QString> file = resolve(reference, roots);
        if (!file)
            continue;
        if (const std::optional<QString> uri = encoded(*file); uri && !map.contains(*uri))
            map.insert(*uri, reference);
    }
    return map;
}

void clearCache()
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    c.entries.clear();
    c.held = 0;
}

} // namespace StudioAssetInliner
