// The lists of the studio's page navigator: one row per rendered page
// thumbnail (caption, help text, where the page starts) and one row per
// premade page of the "Add a page" picker, in the order the document's
// format asks for. StudioScreenController fills both.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Studio/StudioScaffold.h"

#include <QtQml/qqmlregistration.h>

// One rendered page: its index counted from 0, its picture as a URL the
// view can show, and its top as a fraction of the document's height.
struct StudioPageThumb {
    int id = 0;
    QString image;
    double frac = 0;

    bool operator==(const StudioPageThumb&) const = default;
};

// The pages in the order the renderer made them. A page whose picture
// failed is missing, and the others keep their own numbers.
class StudioPageRows : public RowListModel<StudioPageThumb> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through the studio screen controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PageIdRole = Qt::UserRole + 1,
        CaptionRole, // the page number, from 1
        HelpRole,    // "Jump to page 3"
        FracRole,
        ImageRole,
    };
    Q_ENUM(Role)

    explicit StudioPageRows(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setPages(const QList<StudioPageThumb>& pages);

Q_SIGNALS:
    void countChanged();
};

// The premade pages the picker offers, all eight, in display order.
class StudioTemplateRows : public RowListModel<StudioScaffold::PageTemplate> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through the studio screen controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TemplateIdRole = Qt::UserRole + 1,
        NameRole,
        BlurbRole,
        SlidesRole,
        HelpRole, // "Insert a Cover page styled by the current brand"
    };
    Q_ENUM(Role)

    explicit StudioTemplateRows(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setTemplates(const QList<StudioScaffold::PageTemplate>& templates);

Q_SIGNALS:
    void countChanged();
};
