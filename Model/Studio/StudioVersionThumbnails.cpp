/*
 * Renders version texts to small pictures, one after another, in a single offscreen page. A
 * request fills the queue and starts the pump, which loads a text, waits for it to settle, grabs
 * the picture, stores it under the text's key and then pumps again until the queue is empty. The
 * busy flag keeps two renders from sharing the page.
 */
#include "Model/Studio/StudioVersionThumbnails.h"

#include "Model/Studio/StudioPageThumbnails.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QPointer>
#include <QTimer>

namespace {
constexpr int kWidth = 480;
constexpr int kHeight = 640;
// The grab is scaled by 120 / 480 = 0.25.
constexpr double kPictureWidth = 120;
} // namespace

StudioVersionThumbnails::StudioVersionThumbnails(QObject* parent) : QObject(parent) {}

StudioVersionThumbnails::~StudioVersionThumbnails() = default;

size_t StudioVersionThumbnails::keyOf(const QString& html)
{
    return qHash(html);
}

void StudioVersionThumbnails::ensurePage(const QStringList& roots)
{
    // The roots are fixed when a page is made, so other roots need a new page. The pump calls this
    // only between renders, so replacing the page cuts off no load.
    if (m_page && roots == m_roots)
        return;
    OffscreenWeb::Options options;
    options.viewport = QSize(kWidth, kHeight);
    options.loadTimeout = m_timing.load;
    options.assetRoots = studioAssetFolders(roots);
    m_page = std::make_unique<OffscreenWeb::Page>(options);
    m_roots = roots;
}

void StudioVersionThumbnails::request(const QStringList& versions, const QStringList& roots)
{
    m_wantRoots = roots; // the page takes them before its next version
    for (const QString& html : versions) {
        const size_t key = keyOf(html);
        if (m_images.contains(key))
            continue;
        const bool queued = std::any_of(m_queue.cbegin(), m_queue.cend(), [key](const Entry& e) { return e.key == key; });
        if (!queued)
            m_queue.append({key, html});
    }
    // With a render under way this does nothing; with nothing left to render it emits idle at
    // once.
    pump();
}

void StudioVersionThumbnails::pump()
{
    if (m_busy)
        return;
    if (m_queue.isEmpty()) {
        Q_EMIT idle();
        return;
    }
    const Entry next = m_queue.takeFirst();
    m_busy = true;
    m_currentKey = next.key;
    ++m_renders;
    ensurePage(m_wantRoots);
    QPointer<StudioVersionThumbnails> self(this);
    m_page->resize(QSize(kWidth, kHeight));
    // The byte-order mark has the page read as UTF-8 whatever its head says.
    m_page->load(next.html.toUtf8().prepend("\xEF\xBB\xBF"), [self](bool ok) {
        if (!self)
            return;
        const size_t key = self->m_currentKey;
        auto done = [self](void) {
            self->m_busy = false;
            self->pump();
        };
        // A failed version has left the queue without a picture, so a later request queues it
        // again.
        if (!ok) {
            done();
            return;
        }
        QTimer::singleShot(self->m_timing.settle, self, [self, key, done] {
            if (!self)
                return;
            self->m_page->grab(QRectF(0, 0, kWidth, kHeight), kPictureWidth / kWidth, [self, key, done](QImage image) {
                if (!self)
                    return;
                // The picture is stored before the signal, as listeners look it up by key, and the
                // queue moves on last, so idle follows the final imageReady.
                if (!image.isNull()) {
                    self->m_images.insert(key, image);
                    Q_EMIT self->imageReady(key);
                }
                done();
            });
        });
    });
}
