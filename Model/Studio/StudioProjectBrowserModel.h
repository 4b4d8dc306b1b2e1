// The start sheet's project browser: the search text and the period it is
// given, and the saved projects they keep as a list (`rows`) in the order of
// StudioProjectGroups, each row carrying the number of its group so the list
// can head every group with its title and count. It regroups whenever the
// studio's projects or brand kits, the query or the period change (the list
// is made again: nothing is kept between two groupings); the relative dates
// are read at that moment.
#pragma once

#include "Model/Models/Published.h"
#include "Model/Studio/StudioProjectGroups.h"
#include "Model/Studio/StudioState.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

struct StudioBrowserRow {
    StudioProject project;
    QString meta;
    // The group as the list's section: "<number>\x1f<title>\x1f<count>"
    // (titles may repeat, so the number tells two groups apart).
    QString section;
};

// One row per kept project: its id, name, meta line, template flag, tooltip
// and group.
class StudioProjectBrowserRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through the project browser")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        MetaRole,
        IsTemplateRole,
        TooltipRole,
        SectionRole, // the group: number, title and count (see StudioBrowserRow)
    };
    Q_ENUM(Role)

    explicit StudioProjectBrowserRows(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QList<StudioBrowserRow>& rows() const { return m_rows; }
    void setRows(const QList<StudioBrowserRow>& rows);

private:
    QList<StudioBrowserRow> m_rows;
};

class StudioProjectBrowserModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    // The search text as typed, and the period's raw value ("all", "today", "week", "month").
    KORVANE_PROPERTY(QString, query, setQuery)
    KORVANE_PROPERTY(QString, dateFilter, setDateFilter, QStringLiteral("all"))
    // The period chips, in order: {raw, label}.
    Q_PROPERTY(QVariantList filters READ filters CONSTANT)
    Q_PROPERTY(StudioProjectBrowserRows* rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY regrouped)
    // The text an empty list shows.
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY queryChanged)

public:
    explicit StudioProjectBrowserModel(QObject* parent = nullptr);

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    static QVariantList filters();
    StudioProjectBrowserRows* rows() const { return m_rows; }
    int count() const { return m_rows->rowCount(); }
    QString emptyMessage() const { return StudioProjectGroups::emptyMessage(m_query); }
    const QList<StudioProjectGroups::Group>& groups() const { return m_groups; }

    // A group's title and the number of its projects after the filters.
    Q_INVOKABLE QString groupTitle(int group) const;
    Q_INVOKABLE int groupCount(int group) const;

    // A row's action: opens a project, starts a new document from a template.
    Q_INVOKABLE void activate(const QString& id);

    // The current moment; unset: the system clock.
    std::function<QDateTime()> clock;
    void regroup();

Q_SIGNALS:
    void studioChanged();
    void regrouped();

private:
    QPointer<StudioState> m_studio;
    QList<StudioProjectGroups::Group> m_groups;
    StudioProjectBrowserRows* m_rows = nullptr;
};
