// One small picture per page of the studio document, for the page navigator
// (QML type `StudioPageThumbnails`, a list model: `thumbId`, `frac`,
// `image`). The document is laid out in an offscreen page of its own,
// measured into pages (the page-like blocks of the body, or equal slices
// when it has none; at most 60) and pictured page by page, 232 pixels wide.
//
// One render runs at a time; a document that arrives meanwhile waits, and
// only the newest waiting one is rendered next. Every step has a time limit:
// a page that never loads or a script that never answers ends the render
// with no pictures, so later documents are rendered again.
#pragma once

#include "Model/Studio/StudioState.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace OffscreenWeb {
class Page;
}

class StudioPageThumbnails : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool rendering READ rendering NOTIFY renderingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY thumbsChanged)
    // The studio whose version on show is pictured (never a streamed draft);
    // none: only explicit renders.
    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)

public:
    struct PageThumb {
        int id = 0;     // the page's index in the measurement
        QImage image;   // 232 pixels wide
        double frac = 0; // the page's top over the document's height
    };
    enum Role { ThumbIdRole = Qt::UserRole + 1, FracRole, ImageRole };

    // Time limits and the pause before the pictures (tests shorten them).
    struct Timing {
        std::chrono::milliseconds load {15000};
        std::chrono::milliseconds script {10000};
        std::chrono::milliseconds settle {350};
    };

    explicit StudioPageThumbnails(QObject* parent = nullptr);
    ~StudioPageThumbnails() override;

    // Renders `html` (relative addresses resolve under `roots`): an empty
    // text empties the list at once; the document already pictured is not
    // rendered again; during a render it waits as the newest document.
    Q_INVOKABLE void render(const QString& html, const QStringList& roots = {});

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);

    QList<PageThumb> thumbs() const { return m_thumbs; }
    bool rendering() const { return m_rendering; }
    QString currentHTML() const { return m_currentHTML; }
    std::optional<QString> pendingHTML() const { return m_pendingHTML; }
    void setTiming(Timing timing) { m_timing = timing; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The measurement's answer as pages: {top, h} pairs and the height; none
    // when it is not the expected JSON or holds no page.
    struct Measure {
        double height = 0;
        QList<QPair<double, double>> pages;
    };
    static std::optional<Measure> parseMeasure(const QVariant& answer);

Q_SIGNALS:
    void renderingChanged();
    void studioChanged();
    void thumbsChanged();
    // A render ended (with or without pictures).
    void finished();

private:
    void start(const QString& html, const QStringList& roots);
    void snapshot(std::shared_ptr<Measure> measure, int index, std::shared_ptr<QList<PageThumb>> into);
    void finish(const QList<PageThumb>& thumbs);
    void setRendering(bool on);

    QList<PageThumb> m_thumbs;
    QPointer<StudioState> m_studio;
    QMetaObject::Connection m_studioLink;
    std::unique_ptr<OffscreenWeb::Page> m_page;
    QStringList m_pageRoots;
    QString m_currentHTML;
    std::optional<QString> m_pendingHTML;
    QStringList m_pendingRoots;
    bool m_rendering = false;
    quint64 m_renderId = 0;
    Timing m_timing;
};

// The named folders an offscreen page serves a document's relative addresses
// from: "assets" and "media", each from the first of `roots` that has it.
QMap<QString, QString> studioAssetFolders(const QStringList& roots);
