// Dragging files out of the window into the file manager or any application
// that takes files (`text/uri-list`). `FileDragArea` wraps a row: a plain press
// that moves 4 points starts a drag of the row's file (or of the whole
// selection when the file is part of it); clicks, modified clicks, hovering,
// right clicks and scrolling reach the row's own content as usual.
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
    enum class Phase { idle, pending, passthrough };

    // Ctrl, Alt or Shift make a press pass straight through and never drag.
    void press(const QPointF& pos, Qt::KeyboardModifiers modifiers);
    // True exactly when this move starts the drag (4 points or more away).
    bool move(const QPointF& pos);
    // True when the press ended as a plain click (no drag was started).
    bool release();
    Phase phase() const { return m_phase; }

private:
    Phase m_phase = Phase::idle;
    QPointF m_down;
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

public:
    explicit FileDragArea(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& v);
    QStringList selection() const { return m_selection; }
    void setSelection(const QStringList& v);
    QUrl url() const { return m_url; }
    void setUrl(const QUrl& v);
    bool dragging() const { return m_dragging; }

    // The URLs a drag started now would carry.
    Q_INVOKABLE QList<QUrl> dragUrls() const;

signals:
    void changed();
    void draggingChanged();
    // A plain click on the area itself (not taken by its content).
    void clicked();

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();

    QString m_path;
    QStringList m_selection;
    QUrl m_url;
    DragGesture m_gesture;
    bool m_dragging = false;
};
