// The rows of Find's type sidebar while a query is shown: "All types" with
// the query's total, then each type group of the library that has results,
// and under an opened group its extensions, most results first. The counts
// are the query's facets (they follow the text and the source scope, not the
// type filter), so a pick narrows the results while the counts stay.
#pragma once

#include "Model/Models/RowListModel.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct TypeFacetRow {
    enum Kind { allTypes, typeGroup, extensionRow };
    Kind kind = allTypes;
    QString group; // the group of a group or extension row
    QString ext;   // the extension of an extension row
    qint64 count = 0;
    bool on = false;         // the row is the filter in force
    bool expandable = false; // the group has two extensions or more
    bool expanded = false;
};

class TypeFacetModel : public RowListModel<TypeFacetRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The type sidebar's rows belong to the Find state")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The note under "All types" when no group has a row: "Counting matches…"
    // while the counts of the query are on their way, "No typed files in
    // these results" when they came and none has a type, nothing when there
    // are no results (the list says so).
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, GroupRole, ExtRole, CountRole, CountTextRole, OnRole, ExpandableRole, ExpandedRole, LabelRole };
    using CountMap = QMap<QString, qint64>;

    using RowListModel::RowListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows the facets of the current query. `groupNames` are the type groups
    // of the library; groups outside them count only in "All types".
    void setFacets(const QStringList& groupNames, const CountMap& groups, const QMap<QString, CountMap>& exts,
                   const std::optional<QString>& typeFilter, const std::optional<QString>& extFilter,
                   bool counting);

    // Opens or closes the extension list of `group`; the open groups survive
    // new queries. The search sidebar and the Browse sidebar share them.
    Q_INVOKABLE void toggleExpanded(const QString& group);
    QSet<QString> expandedGroups() const { return m_expanded; }
    // The open groups, sorted, for the Browse sidebar's rows.
    Q_PROPERTY(QStringList expandedList READ expandedList NOTIFY expandedChanged)
    QStringList expandedList() const;
    Q_SIGNAL void expandedChanged();

    QString note() const { return m_note; }

    Q_SIGNAL void countChanged();
    Q_SIGNAL void noteChanged();

    // The extensions of a group's facet, most results first, equal counts by name.
    static QList<std::pair<QString, qint64>> sortedExtensions(const CountMap& exts);

private:
    void rebuild();

    QStringList m_groupNames;
    CountMap m_groups;
    QMap<QString, CountMap> m_exts;
    std::optional<QString> m_typeFilter;
    std::optional<QString> m_extFilter;
    QSet<QString> m_expanded;
    QString m_note;
    bool m_counting = false;
};
