#include "Model/Thumbnails/ThumbnailCache.h"

#include "Model/Thumbnails/DesktopThumbnails.h"
#include "Platform/FolderScope.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>
#include <cmath>

namespace {

constexpr int kMemoryEntries = 800;

// An index file names its thumbnails one a line, and the file they picture on
// a line of its own that starts with "/" (percent-encoded, so no path can
// pass for a thumbnail name), which lets a folder find its files' pictures.
QString pathLine(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path, "/")); }

bool isPathLine(const QString& line) { return line.startsWith(QLatin1Char('/')); }

// The file part of a key ("path|mtime|size|pixel|preferApplicationIcon").
QString keyPath(const QString& key) { return key.section(QLatin1Char('|'), 0, -5); }

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache* cache = [] {
        auto* made = new ThumbnailCache(Paths::dataFolder() + QStringLiteral("/thumbnails"));
        // The shared cache lives to the end of the process; its reader must
        // not outlive the application object (image plug-ins are unloaded
        // after it), so queued work is dropped and the current one awaited.
        qAddPostRoutine([] {
            shared().m_io.clear();
            shared().m_io.waitForDone();
        });
        return made;
    }();
    return *cache;
}

ThumbnailCache::ThumbnailCache(const QString& dir, std::unique_ptr<ThumbnailSource> source)
    : m_dir(dir)
    , m_source(source ? std::move(source) : std::make_unique<DesktopThumbnailSource>())
{
    m_memory.setMaxCost(kMemoryEntries);
    m_io.setMaxThreadCount(1);
    m_io.setObjectName(QStringLiteral("korvane.thumbs"));
    // A folder that cannot be made only means every picture is rendered anew.
    Paths::makePrivateFolder(m_dir);
}

ThumbnailCache::~ThumbnailCache()
{
    m_io.waitForDone();
}

QString ThumbnailCache::key(const QString& path, double mtime, qint64 size, double pixel, bool preferApplicationIcon)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(path)
        .arg(qint64(std::trunc(mtime)))
        .arg(size)
        .arg(qint64(std::trunc(pixel)))
        .arg(preferApplicationIcon ? QStringLiteral("true") : QStringLiteral("false"));
}

QString ThumbnailCache::diskName(const QString& key)
{
    return sha256Hex(key) + QStringLiteral(".png");
}

QString ThumbnailCache::indexFile(const QString& path) const
{
    return m_dir + QStringLiteral("/paths/") + sha256Hex(path);
}

void ThumbnailCache::remember(const QString& key, const QImage& image)
{
    QMutexLocker lock(&m_memoryLock);
    m_memory.insert(key, new QImage(image), 1);
}

std::optional<QImage> ThumbnailCache::fromMemory(const QString& key)
{
    QMutexLocker lock(&m_memoryLock);
    if (const QImage* img = m_memory.object(key))
        return *img;
    return std::nullopt;
}

void ThumbnailCache::deliver(const QPointer<QObject>& guard, bool hadContext, Completion completion, const QImage& image)
{
    QMetaObject::invokeMethod(
        this,
        [guard, hadContext, completion = std::move(completion), image] {
            if (hadContext && !guard)
                return;
            completion(image);
        },
        Qt::QueuedConnection);
}

void ThumbnailCache::request(const QString& path, double mtime, qint64 size, double pixel, bool preferApplicationIcon,
                             Completion completion, QObject* context)
{
    const QString k = key(path, mtime, size, pixel, preferApplicationIcon);
    if (auto hit = fromMemory(k)) {
        completion(*hit);
        return;
    }
    const int pixels = qMax(1, int(std::ceil(pixel)));
    if (preferApplicationIcon) {
        const QImage icon = m_source->openingApplicationIcon(path, pixels);
        if (!icon.isNull()) {
            remember(k, icon);
            completion(icon);
            return;
        }
    }
    // Application entries always show their own icon, never a rendering.
    if (path.endsWith(QLatin1String(".desktop"))) {
        const QImage icon = m_source->applicationIcon(path, pixels);
        remember(k, icon);
        completion(icon);
        return;
    }

    const QString file = m_dir + QLatin1Char('/') + diskName(k);
    // Rendered at twice the edge length, like a 2× display would want.
    const int renderPixels = qMax(1, int(std::ceil(pixel * 2)));
    // The guard is taken here, on the caller's thread: by the time the reader
    // is done, `context` may be gone, and a guard cannot be made from a
    // deleted object.
    const QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    m_io.start([this, path, k, file, renderPixels, guard, hadContext, completion = std::move(completion)]() mutable {
        QImageReader reader(file);
        QImage img = reader.read();
        if (!img.isNull()) {
            remember(k, img);
            deliver(guard, hadContext, std::move(completion), img);
            return;
        }
        img = m_source->render(path, renderPixels);
        if (!img.isNull()) {
            remember(k, img);
            writeDisk(path, k, img);
        }
        deliver(guard, hadContext, std::move(completion), img);
    });
}

void ThumbnailCache::writeDisk(const QString& path, const QString& key, const QImage& image)
{
    // Atomic: a crash mid-write never leaves a truncated PNG that reads as damaged.
    QSaveFile out(m_dir + QLatin1Char('/') + diskName(key));
    if (!out.open(QIODevice::WriteOnly))
        return;
    Paths::restrictToOwner(out.handle());
    if (!image.save(&out, "PNG") || !out.commit())
        return;

    // Remember which files belong to this path, so `forget` can find them.
    Paths::makePrivateFolder(m_dir + QStringLiteral("/paths"));
    const QString index = indexFile(path);
    QStringList names;
    QFile existing(index);
    if (existing.open(QIODevice::ReadOnly))
        names = QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    existing.close();
    const QString name = diskName(key);
    const QString recorded = pathLine(path);
    if (names.contains(name) && names.contains(recorded))
        return;
    if (!names.contains(recorded))
        names.prepend(recorded);
    if (!names.contains(name))
        names << name;
    QSaveFile idx(index);
    if (idx.open(QIODevice::WriteOnly)) {
        Paths::restrictToOwner(idx.handle());
        idx.write(names.join(QLatin1Char('\n')).toUtf8());
        idx.commit();
    }
}

void ThumbnailCache::dropFromMemory(const std::function<bool(const QString& path)>& matches)
{
    QMutexLocker lock(&m_memoryLock);
    const QList<QString> keys = m_memory.keys();
    for (const QString& k : keys)
        if (matches(keyPath(k)))
            m_memory.remove(k);
}

void ThumbnailCache::removeIndexed(const QString& index)
{
    QFile f(index);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList names = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    f.close();
    for (const QString& name : names)
        if (!name.contains(QLatin1Char('/')))
            QFile::remove(m_dir + QLatin1Char('/') + name);
    QFile::remove(index);
}

void ThumbnailCache::forget(const QString& path)
{
    const auto same = [path](const QString& p) { return p == path; };
    dropFromMemory(same);
    m_io.start([this, path, same] {
        // A rendering that was under way when forget was called has finished
        // by now (the queue is serial): drop what it remembered too.
        dropFromMemory(same);
        removeIndexed(indexFile(path));
    });
}

void ThumbnailCache::forgetFolder(const QString& folder)
{
    const auto under = [folder](const QString& p) { return FolderScope::contains(folder, p); };
    dropFromMemory(under);
    m_io.start([this, under] {
        dropFromMemory(under);
        const QDir indexes(m_dir + QStringLiteral("/paths"));
        for (const QString& name : indexes.entryList(QDir::Files)) {
            const QString index = indexes.filePath(name);
            QFile f(index);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString first = QString::fromUtf8(f.readLine()).trimmed();
            f.close();
            if (isPathLine(first) && under(QUrl::fromPercentEncoding(first.toUtf8())))
                removeIndexed(index);
        }
    });
}

void ThumbnailCache::waitForIdle()
{
    m_io.waitForDone();
}
