// File thumbnails for every list and grid: one process-wide cache that answers
// from memory, from an application's icon, from a PNG kept on disk, or by
// rendering the file (images, PDF first pages, videos through
// ffmpegthumbnailer). Views call `request` on the main thread; answers that are
// not in memory arrive later, also on the main thread.
#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

// What the cache asks of the desktop: rendered thumbnails and icons. The real
// one reads files and desktop entries; tests inject their own.
class ThumbnailSource {
public:
    virtual ~ThumbnailSource() = default;
    // A thumbnail of the file fitting `pixels` × `pixels`; null when the file
    // cannot be pictured. Runs on the cache's worker thread.
    virtual QImage render(const QString& path, int pixels) = 0;
    // The icon of the application that would open the file; null when none.
    // Main thread.
    virtual QImage openingApplicationIcon(const QString& path, int pixels) = 0;
    // The icon of an application entry (a .desktop file) itself. Main thread.
    virtual QImage applicationIcon(const QString& path, int pixels) = 0;
};

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage&)>;

    // The shared cache over <data folder>/thumbnails.
    static ThumbnailCache& shared();

    // A cache over `dir` (created user-only); `source` defaults to the desktop's.
    explicit ThumbnailCache(const QString& dir, std::unique_ptr<ThumbnailSource> source = {});
    ~ThumbnailCache() override;

    // "path|mtime|size|pixel|preferApplicationIcon", numbers truncated to whole.
    static QString key(const QString& path, double mtime, qint64 size, double pixel, bool preferApplicationIcon);
    // SHA-256 of the key as 64 lower-case hex digits, plus ".png".
    static QString diskName(const QString& key);
    QString dir() const { return m_dir; }

    // Answers once through `completion`: at once (before returning) from memory
    // or for icons, else later on the main thread. Nothing is delivered once
    // `context` is gone.
    void request(const QString& path, double mtime, qint64 size, double pixel, bool preferApplicationIcon,
                 Completion completion, QObject* context = nullptr);

    // Drops every thumbnail of one file, in memory and on disk. Called when a
    // file leaves the library's view (vaulted, trashed).
    void forget(const QString& path);
    // Drops the thumbnails of `folder` and of everything under it (a folder
    // trashed or vaulted takes its files' pictures along).
    void forgetFolder(const QString& folder);

    // Blocks until queued disk and render work is done (tests, shutdown).
    void waitForIdle();

private:
    void remember(const QString& key, const QImage& image);
    // Drops the remembered images whose file matches `matches`.
    void dropFromMemory(const std::function<bool(const QString& path)>& matches);
    // Removes the thumbnails listed in one index file, and the file.
    void removeIndexed(const QString& index);
    std::optional<QImage> fromMemory(const QString& key);
    void deliver(const QPointer<QObject>& guard, bool hadContext, Completion completion, const QImage& image);
    void writeDisk(const QString& path, const QString& key, const QImage& image);
    QString indexFile(const QString& path) const;

    QString m_dir;
    std::unique_ptr<ThumbnailSource> m_source;
    QMutex m_memoryLock;
    QCache<QString, QImage> m_memory;
    QThreadPool m_io; // one thread: "korvane.thumbs"
};
