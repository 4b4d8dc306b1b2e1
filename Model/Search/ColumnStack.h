// The column layout of Find's browse mode: the folders from the browsed
// folder's source down to the browsed folder stand side by side, each column
// listing one folder. The stack follows `FindState::browsePath`; a column's
// listing is made once, off the UI thread, and kept for as long as the Find
// state lives (the browsed folder's column takes every new listing of the
// screen). A folder that is removed while its column is open takes its column
// and the deeper ones with it, and the column that listed it is listed again.
//
// Listing, watching and sizing run only while the columns are shown (browse
// mode in the `columns` layout); the stack itself is always in step.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Models/StateTypes.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/SearchExecutor.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class FindState;
class SQLiteStore;

// One row of a column, with what the row shows beside the entry itself.
struct ColumnRow {
    AppStateTypes::BrowseEntry entry;
    QString sizeText;
    bool expanded = false;    // the folder open in the next column
    bool highlighted = false; // expanded, selected or revealed
};

// The rows of one column (the first `ColumnStack::shownCap` entries of its folder).
class ColumnEntryModel : public RowListModel<ColumnRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A column's rows belong to the column stack")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        IsDirRole,
        IndexedRole,
        SizeTextRole,
        ExpandedRole,
        HighlightedRole,
        FileRole, // the file as one object, for the file menu and the thumbnail
    };
    Q_ENUM(Role)

    explicit ColumnEntryModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setRows(const QList<ColumnRow>& rows);
    // The row that shows `path`, or -1.
    Q_INVOKABLE int rowOf(const QString& path) const;
    // The row of the folder open in the next column, else the first
    // highlighted row, else -1.
    Q_INVOKABLE int highlightedRow() const;
    // The file of a row as the file menu takes it (the `file` role); an
    // undefined value for a row that is not there.
    Q_INVOKABLE QVariant fileAt(int row) const;

Q_SIGNALS:
    void countChanged();
};

// One open column: its folder, whether its listing has arrived, its rows.
struct StackColumn {
    QString path;
    QString name;
    bool loaded = false;
    ColumnEntryModel* rows = nullptr;
};

class ColumnStack : public RowListModel<StackColumn> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The column stack belongs to the Find screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Which column the arrow keys move in (-1 without columns).
    Q_PROPERTY(int activeColumn READ activeColumn NOTIFY activeColumnChanged)

public:
    using BrowseEntry = AppStateTypes::BrowseEntry;
    using Entries = QList<BrowseEntry>;

    // Entries listed for a column, and shown in any column.
    static constexpr int listCap = 1500;
    static constexpr int shownCap = 1500;

    struct Services {
        std::function<SearchExecutor&()> executor;
        std::function<std::shared_ptr<SQLiteStore>()> store;
        // The selected sources' folders: the first column is the deepest that holds the browsed folder.
        std::function<QStringList()> sourceLocations;
    };

    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        LoadedRole,
        RowsRole,
    };
    Q_ENUM(Role)

    ColumnStack(FindState& find, Services services, QObject* parent = nullptr);
    ~ColumnStack() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // The folders of the columns for `browsed`: the deepest source folder that
    // holds it (at a path boundary; the first of equally long ones), else the
    // first column shown (`shownBase`) when it holds it, so that a folder
    // opened inside no source adds its column, else the folder itself; then
    // one more path component per column.
    static QStringList stackFor(const std::optional<QString>& browsed, const QStringList& sources,
                                const QString& shownBase = QString());

    QStringList paths() const { return m_paths; }
    // A column's cached listing (nothing until it has arrived).
    std::optional<Entries> cachedEntries(const QString& path) const;
    int activeColumn() const;
    // The shown entries of the active column.
    Entries activeColumnEntries() const;

    // A click on a row: selects it; a folder opens as the next column.
    Q_INVOKABLE void selectEntry(int column, int row);
    // A double click: a folder is browsed into, a file opened (launchers and
    // scripts are shown in the file manager, never run).
    Q_INVOKABLE void activateEntry(int column, int row);
    // The arrow keys: up and down within the active column, stopping at its
    // ends; right opens the selected folder, or moves into it when it is open;
    // left selects the folder of the active column in the column before it
    // (nothing in the first column).
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void moveAcross(int step);
    // Return: a selected folder opens as the next column, a file opens.
    Q_INVOKABLE void openSelection();

    // The folder at `path` changed on disk (or went): lists it again, or drops
    // its column and the deeper ones when it is gone.
    void folderChanged(const QString& path);

Q_SIGNALS:
    void countChanged();
    void activeColumnChanged();

private:
    bool shown() const;
    void rebuildStack();
    void refreshRows();
    void refreshColumn(const QString& path);
    void loadColumn(const QString& path, bool again = false);
    void columnListed(const QString& path, bool exists, const Entries& entries);
    void storeListing(const QString& path, const Entries& entries);
    void dropVanished(const QString& path);
    void browsedListingArrived();
    void watchColumns();
    void selectBrowseEntry(const BrowseEntry& entry);
    const BrowseEntry* entryAt(int column, int row) const;
    Entries shownEntries(const QString& path) const;
    SearchExecutor& executor() const;

    FindState& m_find;
    Services m_services;
    QStringList m_paths;
    // Listings of the folders open as columns, once they arrived (an empty
    // list is an empty or unreadable folder).
    QHash<QString, Entries> m_cache;
    // The shown rows of each cached listing, files' sizes already written.
    QHash<QString, QList<ColumnRow>> m_prepared;
    QHash<QString, QPointer<ColumnEntryModel>> m_models;
    QHash<QString, std::shared_ptr<LatestRun>> m_runs;
    QSet<QString> m_inFlight;
    QFileSystemWatcher m_watcher;
    int m_lastActive = -1;
};
