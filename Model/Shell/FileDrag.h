// Dragging files out of the window into the file manager or any application
// that takes files (`text/uri-list`). `FileDragArea` wraps a row: a plain press
// that moves 4 points starts a drag of the row's file (or of the whole
// selection when the file is part of it); clicks, modified clicks, hovering,
// right clicks and scrolling reach the row's own content as usual. A row of a
// list that selects by dragging (`rangeSelect`) keeps a press that sets off
// up or down for itself: from 12 points on it reports where the pointer is
// (`rangeMoved`) instead of dragging the file, which a press that sets off
// sideways still does.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMimeData>
#include <QPointF>
#include <QQuickItem>
#include <QUrl>

namespace FileDrag {

// The files one row drags: the whole selection, in its order, when it holds
// `path`; else `path` alone. Paths that no longer exist are left out.
QList<QUrl> urlsFor(const QString& path, const QStringList& selection);
// One URL when it names an existing local file, else nothing.
QList<QUrl> urlsFor(const QUrl& url);
// The drag's payload: the URLs as text/uri-list (and as plain text paths).
QMimeData* mimeData(const QList<QUrl>& urls);

} // namespace FileDrag

// The press state machine of a drag-out row.
class DragGesture {
public:
    // `claimed`: a press that set off up or down on a row that selects by
    // dragging, not yet 12 points away; `ranging`: that press selecting.
    enum class Phase { idle, pending, passthrough, claimed, ranging };
    // What a move does: nothing yet, start the file drag, take the press
    // from the row's content (a range may follow), or reach a row of the range.
    enum class Step { none, drag, claim, range };

    // Whether a press that sets off up or down selects rows instead of
    // dragging the file.
    void setRanges(bool on) { m_ranges = on; }
    // Ctrl, Alt or Shift make a press pass straight through and never drag.
    void press(const QPointF& pos, Qt::KeyboardModifiers modifiers);
    // `drag` exactly when this move starts the drag (4 points or more away,
    // and for a ranging row more sideways than up or down); `claim` once a
    // ranging row's press leaves 4 points up or down; `range` from 12 points
    // on, for every move until the release.
    Step move(const QPointF& pos);
    // True when the press ended as a plain click (no drag was started).
    bool release();
    // The press lies with the area itself (claimed or ranging).
    bool holding() const { return m_phase == Phase::claimed || m_phase == Phase::ranging; }
    Phase phase() const { return m_phase; }

private:
    Phase m_phase = Phase::idle;
    QPointF m_down;
    bool m_ranges = false;
};

class FileDragArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The row's file, and the current selection of paths (may be empty).
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QStringList selection READ selection WRITE setSelection NOTIFY changed)
    // Alternative to `path`: one URL to drag (used by views of a single file).
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    // A press that sets off up or down selects rows (see above); off by default.
    Q_PROPERTY(bool rangeSelect READ rangeSelect WRITE setRangeSelect NOTIFY changed)
    // True while a press that set off up or down is held by the area.
    Q_PROPERTY(bool ranging READ ranging NOTIFY rangingChanged)

public:
    explicit FileDragArea(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& v);
    QStringList selection() const { return m_selection; }
    void setSelection(const QStringList& v);
    QUrl url() const { return m_url; }
    void setUrl(const QUrl& v);
    bool dragging() const { return m_dragging; }
    bool rangeSelect() const { return m_rangeSelect; }
    void setRangeSelect(bool v);
    bool ranging() const { return m_ranging; }

    // The URLs a drag started now would carry.
    Q_INVOKABLE QList<QUrl> dragUrls() const;

signals:
    void changed();
    void draggingChanged();
    // A plain click on the area itself (not taken by its content).
    void clicked();
    void rangingChanged();
    // The pointer of a ranging press, in scene coordinates.
    void rangeMoved(QPointF scenePosition);

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void startDrag();
    // Acts on what a move did; true when the area took the press.
    bool step(DragGesture::Step step, const QPointF& scenePosition);
    void setRanging(bool on);

    QString m_path;
    QStringList m_selection;
    QUrl m_url;
    DragGesture m_gesture;
    bool m_dragging = false;
    bool m_rangeSelect = false;
    bool m_ranging = false;
};
