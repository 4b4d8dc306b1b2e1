// The studio's projects drawer as rows: the saved projects in the order of
// the projects list (newest first), the templates first under a "TEMPLATES"
// label and the rest under "PROJECTS" (no labels when there is no template),
// each row with its metadata line ("v3 · A4 · 2 sources · 3 hours ago"),
// whether it is the open project, and its menu.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Studio/StudioProject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace StudioProjectDrawer {

struct MenuItem {
    QString command; // "open", "clone", "base", "template", "rename", "reveal", "delete"
    QString text;
    bool destructive = false;
    bool dividerBefore = false;
    bool operator==(const MenuItem&) const = default;
};

struct Row {
    bool section = false; // a section label rather than a project
    QString label;        // the section's label
    StudioProject project;
    bool current = false; // the open project
    QString meta;
    bool operator==(const Row&) const = default;
};

// "v" + version count, the page label when there is one, the number of
// sources ("1 source", "3 sources") when there are any, and the time since
// the last save (as the project browser writes it), joined by " · ".
QString meta(const StudioProject& project, const QDateTime& now);

// The row menu of a project, in order.
QList<MenuItem> menu(const StudioProject& project);

// Whether a command closes the drawer (open, clone, new from a template).
bool closesDrawer(const QString& command);

QList<Row> rows(const QList<StudioProject>& projects, const std::optional<QString>& currentID, const QDateTime& now);

} // namespace StudioProjectDrawer

class StudioProjectDrawerRows : public RowListModel<StudioProjectDrawer::Row> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through the studio state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int projectCount READ projectCount NOTIFY countChanged)

public:
    enum Role {
        IsSectionRole = Qt::UserRole + 1,
        LabelRole,      // the section's label
        IdRole,
        NameRole,
        MetaRole,
        IsCurrentRole,
        IsTemplateRole,
        FolderRole,
        MenuRole,       // [{command, text, destructive, dividerBefore}]
    };
    Q_ENUM(Role)

    explicit StudioProjectDrawerRows(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    // The rows that are projects (0: the drawer shows its empty note).
    int projectCount() const;
    void setRows(const QList<StudioProjectDrawer::Row>& rows);

    // The rows as the keys walk them (group labels are passed over): the
    // project of `row` ("" for a label or no row), the row of a project and
    // that of the open one (-1 without), and the nearest project row from
    // `from` by `step` (+1 down, -1 up; -1 when there is none that way).
    Q_INVOKABLE QString projectAt(int row) const;
    Q_INVOKABLE int rowOfProject(const QString& projectID) const;
    Q_INVOKABLE int currentRow() const;
    Q_INVOKABLE int nextProjectRow(int from, int step) const;

Q_SIGNALS:
    void countChanged();
};
