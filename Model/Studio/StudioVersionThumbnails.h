// Pictures of the studio's versions for the version history: the top left
// of each version's first page (480 × 640 pixels of the page, 120 pixels
// wide), rendered one version at a time in an offscreen page and kept by the
// hash of the version's text, so equal versions share one picture and a
// version already pictured is not rendered again. A version whose page does
// not load (or whose picture cannot be taken) keeps no picture and the queue
// moves on.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

namespace OffscreenWeb {
class Page;
}

class StudioVersionThumbnails : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds load {15000};
        std::chrono::milliseconds settle {300};
    };

    explicit StudioVersionThumbnails(QObject* parent = nullptr);
    ~StudioVersionThumbnails() override;

    // The key of a version: the hash of its text as stored.
    static size_t keyOf(const QString& html);

    // Queues the versions without a picture (and not queued yet) and starts
    // the queue; relative addresses resolve under `roots`.
    void request(const QStringList& versions, const QStringList& roots);

    QImage image(size_t key) const { return m_images.value(key); }
    bool busy() const { return m_busy; }
    int queued() const { return int(m_queue.size()); }
    // How many renders were started (each distinct text once per renderer).
    int renders() const { return m_renders; }
    void setTiming(Timing timing) { m_timing = timing; }

Q_SIGNALS:
    void imageReady(size_t key);
    // The queue ran empty.
    void idle();

private:
    struct Entry {
        size_t key;
        QString html;
    };
    void pump();
    void ensurePage(const QStringList& roots);

    QHash<size_t, QImage> m_images;
    QList<Entry> m_queue;
    bool m_busy = false;
    size_t m_currentKey = 0;
    int m_renders = 0;
    std::unique_ptr<OffscreenWeb::Page> m_page;
    QStringList m_roots;
    QStringList m_wantRoots;
    Timing m_timing;
};
