/*
 * Turns a document's HTML into a list model of page pictures through a chain of asynchronous
 * steps. A changed studio document or a direct call enters at render, which starts at once or
 * leaves the text waiting; start then loads the page offscreen, runs the measuring script and
 * pauses, and snapshot grabs one page after another until finish publishes the list. The rendering
 * flag keeps renders from overlapping, and the render id lets a late callback see that it belongs
 * to an older one. Failed loads and measurements also end in finish, which is what lets a waiting
 * document start.
 */
#include "Model/Studio/StudioPageThumbnails.h"

#include "Model/Studio/StudioPreviewScripts.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
// The layout width is also the width of the grabbed area, so pictures are scaled by 232 / 860,
// about 0.27: a page 1100 pixels high becomes a picture about 297 high.
constexpr double kViewWidth = 860;
constexpr double kThumbWidth = 232;
} // namespace

QMap<QString, QString> studioAssetFolders(const QStringList& roots)
{
    QMap<QString, QString> folders;
    for (const QString& name : {QStringLiteral("assets"), QStringLiteral("media")}) {
        for (const QString& root : roots) {
            if (QDir(root + QLatin1Char('/') + name).exists()) {
                folders.insert(name, root + QLatin1Char('/') + name);
                // The earlier root wins for each name separately, so "assets" and "media" may come
                // from different roots. A name no root has gets no entry.
                break;
            }
        }
    }
    return folders;
}

StudioPageThumbnails::StudioPageThumbnails(QObject* parent) : QAbstractListModel(parent) {}

StudioPageThumbnails::~StudioPageThumbnails() = default;

int StudioPageThumbnails::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : int(m_thumbs.size());
}

QVariant StudioPageThumbnails::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_thumbs.size())
        return {};
    const PageThumb& t = m_thumbs.at(index.row());
    switch (role) {
    case ThumbIdRole:
        return t.id;
    case FracRole:
        return t.frac;
    case ImageRole:
        return t.image;
    }
    return {};
}

QHash<int, QByteArray> StudioPageThumbnails::roleNames() const
{
    return {{ThumbIdRole, "thumbId"}, {FracRole, "frac"}, {ImageRole, "image"}};
}

void StudioPageThumbnails::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    // The old link goes first, so that changes in the previous studio no longer start renders
    // here.
    disconnect(m_studioLink);
    m_studio = studio;
    if (studio) {
        auto follow = [this] {
            if (m_studio)
                render(m_studio->html(), m_studio->documentAssetRoots());
        };
        m_studioLink = connect(studio, &StudioState::htmlChanged, this, follow);
        // Called once by hand, because the signal reports only later changes and the studio may
        // already hold a document. Setting no studio leaves the present pictures in place.
        follow();
    }
    Q_EMIT studioChanged();
}

void StudioPageThumbnails::setRendering(bool on)
{
    if (m_rendering == on)
        return;
    m_rendering = on;
    Q_EMIT renderingChanged();
}

void StudioPageThumbnails::render(const QString& html, const QStringList& roots)
{
    if (html.isEmpty()) {
        m_currentHTML.clear();
        // Without this, finish would start the waiting document after the list had been emptied.
        m_pendingHTML.reset();
        // A render under way still publishes its pictures when it ends.
        if (!m_thumbs.isEmpty()) {
            beginResetModel();
            m_thumbs.clear();
            endResetModel();
        }
        Q_EMIT thumbsChanged();
        return;
    }
    // An empty list lets the same text through, so a document whose render failed can be tried
    // again. The same text asked for again during its first render waits, then stops here once its
    // pictures exist.
    if (html == m_currentHTML && !m_thumbs.isEmpty())
        return;
    if (m_rendering) {
        m_pendingHTML = html;
        m_pendingRoots = roots;
        return;
    }
    start(html, roots);
}

void StudioPageThumbnails::start(const QString& html, const QStringList& roots)
{
    setRendering(true);
    m_currentHTML = html;
    const quint64 renderId = ++m_renderId;
    // The asset folders are handed over when the page is made, so other roots need a new page;
    // with equal roots the old one is reused.
    if (!m_page || roots != m_pageRoots) {
        OffscreenWeb::Options options;
        options.viewport = QSize(int(kViewWidth), 1200);
        options.loadTimeout = m_timing.load;
        options.assetRoots = studioAssetFolders(roots);
        m_page = std::make_unique<OffscreenWeb::Page>(options);
        m_pageRoots = roots;
    }
    m_page->resize(QSize(int(kViewWidth), 1200));
    // The callbacks run later, when this object may be gone; the guarded pointer is then null and
    // they return without touching it.
    QPointer<StudioPageThumbnails> self(this);
    // The byte-order mark has the page read as UTF-8 whatever its head says.
    m_page->load(html.toUtf8().prepend("\xEF\xBB\xBF"), [self, renderId](bool ok) {
        if (!self || renderId != self->m_renderId)
            return;
        if (!ok) {
            // Ending through finish clears the rendering flag; a bare return would leave every
            // later document waiting.
            self->finish({});
            return;
        }
        self->m_page->runAsync(StudioPreviewScripts::measurePages(), self->m_timing.script,
                               [self, renderId](std::optional<QVariant> answer) {
                                   if (!self || renderId != self->m_renderId)
                                       return;
                                   const std::optional<Measure> measure
                                       = answer ? parseMeasure(*answer) : std::nullopt;
                                   if (!measure) {
                                       self->finish({});
                                       return;
                                   }
                                   // Shared ownership keeps the measurement and the growing
                                   // picture list alive across the callbacks, after this function
                                   // has returned.
                                   auto shared = std::make_shared<Measure>(*measure);
                                   QTimer::singleShot(self->m_timing.settle, self, [self, shared] {
                                       if (self)
                                           self->snapshot(shared, 0, std::make_shared<QList<PageThumb>>());
                                   });
                               });
    });
}

std::optional<StudioPageThumbnails::Measure> StudioPageThumbnails::parseMeasure(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QString)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("height")).isDouble() || !o.value(QStringLiteral("pages")).isArray())
        return std::nullopt;
    Measure m;
    m.height = o.value(QStringLiteral("height")).toDouble();
    for (const QJsonValue& v : o.value(QStringLiteral("pages")).toArray()) {
        // One entry that is not an object refuses the whole answer, whereas a missing "top" or "h"
        // counts as 0.
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject p = v.toObject();
        m.pages.append({p.value(QStringLiteral("top")).toDouble(0), p.value(QStringLiteral("h")).toDouble(0)});
    }
    if (m.pages.isEmpty())
        return std::nullopt;
    return m;
}

void StudioPageThumbnails::snapshot(std::shared_ptr<Measure> measure, int index, std::shared_ptr<QList<PageThumb>> into)
{
    // Running past the last index is the normal end; each grab's callback asks for the next index,
    // so only one grab is under way at a time.
    if (index >= measure->pages.size()) {
        finish(*into);
        return;
    }
    const double top = measure->pages.at(index).first;
    // A page measured with no height still gets an area 10 pixels high to grab.
    const double h = std::max(10.0, measure->pages.at(index).second);
    const quint64 renderId = m_renderId;
    QPointer<StudioPageThumbnails> self(this);
    m_page->grab(QRectF(0, top, kViewWidth, h), kThumbWidth / kViewWidth,
                 [self, measure, index, into, top, renderId](QImage image) {
                     if (!self || renderId != self->m_renderId)
                         return;
                     // A failed grab is left out and the rest go on, so ids can have gaps: they
                     // follow the measurement, not the row. A page at 1000 in a document 4000 high
                     // gets 0.25.
                     if (!image.isNull())
                         into->append({index, image, measure->height > 0 ? top / measure->height : 0.0});
                     self->snapshot(measure, index + 1, into);
                 });
}

void StudioPageThumbnails::finish(const QList<PageThumb>& thumbs)
{
    beginResetModel();
    m_thumbs = thumbs;
    endResetModel();
    Q_EMIT thumbsChanged();
    // The flag must fall before the waiting document is passed to render, which would otherwise
    // only put it back to wait.
    setRendering(false);
    Q_EMIT finished();
    if (m_pendingHTML) {
        // The slot is emptied before render runs, so the same document is not started again when
        // its own render finishes.
        const QString next = *std::exchange(m_pendingHTML, std::nullopt);
        render(next, m_pendingRoots);
    }
}
