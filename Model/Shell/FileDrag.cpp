#include "Model/Shell/FileDrag.h"

#include "Model/Shell/FileBadge.h"

#include <QDrag>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>

namespace FileDrag {

namespace {
bool exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}
} // namespace

QList<QUrl> urlsFor(const QString& path, const QStringList& selection)
{
    const QStringList chosen = selection.contains(path) ? selection : QStringList{path};
    QList<QUrl> urls;
    for (const QString& p : chosen)
        if (exists(p))
            urls << QUrl::fromLocalFile(p);
    return urls;
}

QList<QUrl> urlsFor(const QUrl& url)
{
    if (url.isLocalFile() && exists(url.toLocalFile()))
        return {url};
    return {};
}

QMimeData* mimeData(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    QStringList paths;
    for (const QUrl& u : urls)
        paths << u.toLocalFile();
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

} // namespace FileDrag

void DragGesture::press(const QPointF& pos, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        m_phase = Phase::passthrough;
        return;
    }
    m_phase = Phase::pending;
    m_down = pos;
}

DragGesture::Step DragGesture::move(const QPointF& pos)
{
    if (m_phase == Phase::ranging)
        return Step::range;
    if (m_phase != Phase::pending && m_phase != Phase::claimed)
        return Step::none;
    const QPointF d = pos - m_down;
    const qreal far = d.x() * d.x() + d.y() * d.y();
    if (far < 16)
        return Step::none;
    const bool sideways = qAbs(d.x()) >= qAbs(d.y());
    if (!m_ranges || (sideways && qAbs(d.x()) >= 4)) {
        m_phase = Phase::idle;
        return Step::drag;
    }
    if (far >= 144) {
        m_phase = Phase::ranging;
        return Step::range;
    }
    if (m_phase == Phase::claimed)
        return Step::none;
    m_phase = Phase::claimed;
    return Step::claim;
}

bool DragGesture::release()
{
    const bool click = m_phase == Phase::pending;
    m_phase = Phase::idle;
    return click;
}

FileDragArea::FileDragArea(QQuickItem* parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setFiltersChildMouseEvents(true);
}

void FileDragArea::setPath(const QString& v)
{
    if (v == m_path)
        return;
    m_path = v;
    emit changed();
}

void FileDragArea::setSelection(const QStringList& v)
{
    if (v == m_selection)
        return;
    m_selection = v;
    emit changed();
}

void FileDragArea::setRangeSelect(bool v)
{
    if (v == m_rangeSelect)
        return;
    m_rangeSelect = v;
    m_gesture.setRanges(v);
    emit changed();
}

void FileDragArea::setRanging(bool on)
{
    if (on == m_ranging)
        return;
    m_ranging = on;
    // The list around must not scroll or take the press while rows are picked.
    setKeepMouseGrab(on);
    emit rangingChanged();
}

bool FileDragArea::step(DragGesture::Step step, const QPointF& scenePosition)
{
    switch (step) {
    case DragGesture::Step::none:
        return false;
    case DragGesture::Step::drag:
        setRanging(false);
        // Take the press away from the content, so it ends as no click.
        grabMouse();
        startDrag();
        return true;
    case DragGesture::Step::claim:
        grabMouse();
        setRanging(true);
        return true;
    case DragGesture::Step::range:
        if (!m_ranging) {
            grabMouse();
            setRanging(true);
        }
        emit rangeMoved(scenePosition);
        return true;
    }
    return false;
}

void FileDragArea::setUrl(const QUrl& v)
{
    if (v == m_url)
        return;
    m_url = v;
    emit changed();
}

QList<QUrl> FileDragArea::dragUrls() const
{
    if (!m_path.isEmpty())
        return FileDrag::urlsFor(m_path, m_selection);
    return FileDrag::urlsFor(m_url);
}

bool FileDragArea::childMouseEventFilter(QQuickItem* item, QEvent* event)
{
    Q_UNUSED(item)
    auto* me = dynamic_cast<QMouseEvent*>(event);
    if (!me)
        return false;
    const QPointF pos = mapFromScene(me->scenePosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton)
            m_gesture.press(pos, me->modifiers());
        return false;
    case QEvent::MouseMove:
        if (me->buttons() & Qt::LeftButton)
            return step(m_gesture.move(pos), me->scenePosition());
        return false;
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton) {
            m_gesture.release();
            setRanging(false);
        }
        return false;
    default:
        return false;
    }
}

void FileDragArea::mousePressEvent(QMouseEvent* event)
{
    m_gesture.press(event->position(), event->modifiers());
    event->accept();
}

void FileDragArea::mouseMoveEvent(QMouseEvent* event)
{
    step(m_gesture.move(event->position()), event->scenePosition());
}

void FileDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_gesture.release();
    setRanging(false);
    if (click && contains(event->position()))
        emit clicked();
}

void FileDragArea::mouseUngrabEvent()
{
    // Taken away mid-way (a popup, the window losing the pointer): the
    // range ends where it got to.
    if (m_gesture.holding())
        m_gesture.release();
    setRanging(false);
}

namespace {

// 48-point icons fanned 2 points right and down per file, from the fourth on
// lying on one another.
QPixmap dragPicture(const QList<QUrl>& urls)
{
    const int n = int(qMin<qsizetype>(urls.size(), 4));
    QPixmap pm(48 + 2 * (n - 1), 48 + 2 * (n - 1));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QMimeDatabase db;
    for (int i = n - 1; i >= 0; --i) {
        const QString path = urls[i].toLocalFile();
        const QMimeType mime = db.mimeTypeForFile(path);
        QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        const QRect r(2 * i, 2 * i, 48, 48);
        if (!icon.isNull()) {
            icon.paint(&p, r);
            continue;
        }
        const FileBadge::Kind k = FileBadge::kind(QFileInfo(path).suffix(), QFileInfo(path).isDir());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(FileBadge::color(k, false), 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(6, 1, -6, -1), 5, 5);
        QFont f;
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(r.adjusted(6, 1, -6, -4), Qt::AlignHCenter | Qt::AlignBottom, k.label.left(4));
    }
    return pm;
}

} // namespace

void FileDragArea::startDrag()
{
    const QList<QUrl> urls = dragUrls();
    if (urls.isEmpty())
        return;
    // Leave the event handler first: QDrag runs its own event loop.
    QMetaObject::invokeMethod(
        this,
        [this, urls] {
            auto* drag = new QDrag(this);
            drag->setMimeData(FileDrag::mimeData(urls));
            const QPixmap pm = dragPicture(urls);
            drag->setPixmap(pm);
            drag->setHotSpot(QPoint(24, 24));
            m_dragging = true;
            emit draggingChanged();
            drag->exec(Qt::CopyAction, Qt::CopyAction);
            m_dragging = false;
            emit draggingChanged();
        },
        Qt::QueuedConnection);
}
