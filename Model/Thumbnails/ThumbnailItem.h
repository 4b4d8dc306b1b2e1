// The picture part of `ThumbnailView` and `V2Thumb` (QML type
// `ThumbnailImage`, registered by the shell): asks ThumbnailCache for a file's
// thumbnail when it comes on screen and whenever its request key changes, and
// paints the newest answer; answers for an older key are dropped.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>

class ThumbnailCache;

class ThumbnailItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY requestChanged)
    Q_PROPERTY(double mtime READ mtime WRITE setMtime NOTIFY requestChanged)
    Q_PROPERTY(qint64 fileSize READ fileSize WRITE setFileSize NOTIFY requestChanged)
    Q_PROPERTY(double pixel READ pixel WRITE setPixel NOTIFY requestChanged)
    Q_PROPERTY(bool preferApplicationIcon READ preferApplicationIcon WRITE setPreferApplicationIcon NOTIFY requestChanged)
    // false: no request at all (folders never get a thumbnail).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY requestChanged)
    // true: ask only once per file (path), whatever else changes; a row that
    // is given another file asks again.
    Q_PROPERTY(bool once READ once WRITE setOnce NOTIFY requestChanged)
    // true: fill and crop; false: fit inside with the aspect ratio kept.
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged)
    // Corner radius the picture is clipped to (0: square corners).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY cropChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(bool tried READ tried NOTIFY triedChanged)
    Q_PROPERTY(QString requestKey READ requestKey NOTIFY requestChanged)

public:
    explicit ThumbnailItem(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& v);
    double mtime() const { return m_mtime; }
    void setMtime(double v);
    qint64 fileSize() const { return m_size; }
    void setFileSize(qint64 v);
    double pixel() const { return m_pixel; }
    void setPixel(double v);
    bool preferApplicationIcon() const { return m_prefer; }
    void setPreferApplicationIcon(bool v);
    bool active() const { return m_active; }
    void setActive(bool v);
    bool once() const { return m_once; }
    void setOnce(bool v);
    bool crop() const { return m_crop; }
    void setCrop(bool v);
    qreal radius() const { return m_radius; }
    void setRadius(qreal v);
    bool hasImage() const { return !m_image.isNull(); }
    bool tried() const { return m_tried; }
    QImage image() const { return m_image; }

    // path|mtime|size|pixel|preference with the numbers written in full, so
    // any change of the file or of the wanted size is noticed.
    QString requestKey() const;

    // Tests hand in their own cache; the shared one otherwise.
    void setCache(ThumbnailCache* cache) { m_cache = cache; }

    void paint(QPainter* painter) override;

signals:
    void requestChanged();
    void cropChanged();
    void imageChanged();
    void triedChanged();

protected:
    void componentComplete() override;

private:
    bool askedForThisFile() const;
    void keyMaybeChanged();
    void clearImage();
    void load();

    QString m_path;
    double m_mtime = 0;
    qint64 m_size = 0;
    double m_pixel = 64;
    bool m_prefer = false;
    bool m_active = true;
    bool m_once = false;
    bool m_crop = false;
    qreal m_radius = 0;
    QImage m_image;
    bool m_tried = false;
    QString m_activeRequestKey;
    QString m_askedPath;
    ThumbnailCache* m_cache = nullptr;
};
