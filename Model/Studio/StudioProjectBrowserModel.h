// The start sheet's project browser as a list: one row per saved project kept
// by the search and the period, in the order of StudioProjectGroups, each
// carrying the number of its group so the list can head every group with its
// title and count. It regroups whenever the studio's projects or brand kits,
// the query or the period change; the relative dates are read at that moment.
#pragma once

#include "Model/Models/Published.h"
#include "Model/Models/RowListModel.h"
#include "Model/Studio/StudioProjectGroups.h"
#include "Model/Studio/StudioState.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>



struct StudioBrowserRow {
    StudioProject project;
    int group = 0;
    QString meta;

    bool operator==(const StudioBrowserRow&) const = default;
};

class StudioProjectBrowserModel : public RowListModel<StudioBrowserRow> {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    // The search text as typed, and the period's raw value ("all", "today", "week", "month").
    KORVANE_PROPERTY(QString, query, setQuery)
    KORVANE_PROPERTY(QString, dateFilter, setDateFilter, QStringLiteral("all"))
    // The period chips, in order: {raw, label}.
    Q_PROPERTY(QVariantList filters READ filters CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The text an empty list shows.
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY queryChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        MetaRole,
        IsTemplateRole,
        TooltipRole,
        SectionRole, // the group's number as text (titles may repeat)
    };
    Q_ENUM(Role)

    explicit StudioProjectBrowserModel(QObject* parent = nullptr);

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    static QVariantList filters();
    int count() const { return int(m_rows.size()); }
    QString emptyMessage() const { return StudioProjectGroups::emptyMessage(m_query); }
    const QList<StudioProjectGroups::Group>& groups() const { return m_groups; }

    // A group's title ("TEMPLATES" is drawn from "Templates") and the number
    // of its projects after the filters.
    Q_INVOKABLE QString groupTitle(int group) const;
    Q_INVOKABLE int groupCount(int group) const;
    Q_INVOKABLE bool groupIsTemplates(int group) const;

    // A row's action: opens a project, starts a new document from a template.
    Q_INVOKABLE void activate(const QString& id);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The current moment; unset: the system clock.
    std::function<QDateTime()> clock;
    void regroup();

Q_SIGNALS:
    void studioChanged();
    void countChanged();

private:
    QPointer<StudioState> m_studio;
    QList<StudioProjectGroups::Group> m_groups;
};
