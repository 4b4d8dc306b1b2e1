// The clean-up screen's texts and decisions for QML (`CleanupScreenTexts` of
// Korvane.Cleanup): thin wrappers over CleanupScreenView that take the
// published values a binding reads, so a binding follows them.
#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class CleanupScreenTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_PROPERTY(int drawnRows READ drawnRows CONSTANT)
    Q_PROPERTY(int binRows READ binRows CONSTANT)
    Q_PROPERTY(int exactRows READ exactRows CONSTANT)
    Q_PROPERTY(int similarCards READ similarCards CONSTANT)
    Q_PROPERTY(int similarFiles READ similarFiles CONSTANT)
    Q_PROPERTY(QString systemDisk READ systemDisk CONSTANT)
    Q_PROPERTY(QString listLabel READ listLabel CONSTANT)
    Q_PROPERTY(QString emptyList READ emptyList CONSTANT)
    Q_PROPERTY(QString binTooltip READ binTooltip CONSTANT)
    int drawnRows() const;
    int binRows() const;
    int exactRows() const;
    int similarCards() const;
    int similarFiles() const;
    QString systemDisk() const;
    QString listLabel() const;
    QString emptyList() const;
    QString binTooltip() const;

    Q_INVOKABLE QString bytes(qint64 n) const;
    // `stats` is {used, total, free}; `scope` null for the system disk.
    // [{k, v, note}] of "Used", "Free" and "Showing".
    Q_INVOKABLE QVariantList metrics(const QVariantMap& stats, const QVariant& scope, const QString& scopeName,
                                     qint64 rows) const;
    Q_INVOKABLE QString scopeLabel(const QVariant& scope, const QString& scopeName) const;
    Q_INVOKABLE QString scopeIcon(const QVariant& scope) const;
    // `drives` as the clean-up state lists them ([{name, path}]);
    // [{kind: "systemDisk" | "separator" | "drive" | "folder", title, icon, path}].
    Q_INVOKABLE QVariantList scopeMenu(const QVariantList& drives) const;

    Q_INVOKABLE QString openedText(double accessed) const;
    Q_INVOKABLE QString folderText(const QString& path) const;
    Q_INVOKABLE QString extText(const QString& ext) const;
    // `ranges` is [{id, top, bottom}]; the id of the row holding `y`, or null.
    Q_INVOKABLE QVariant rowAt(const QVariantList& ranges, double y) const;

    // [{group, label, chips: [{label, value, on, apps}]}].
    Q_INVOKABLE QVariantList filterRows(const QString& sort, int notOpenedMonths, double minGB,
                                        const QVariant& typeFilter, bool showsApps, const QVariant& dupMode,
                                        const QStringList& typeGroups) const;

    Q_INVOKABLE QString binValue(bool loading, qint64 entries, qint64 bytes) const;
    Q_INVOKABLE QString binCount(qint64 entries) const;
    Q_INVOKABLE QString binHeard(bool loading, qint64 entries, qint64 bytes) const;
    Q_INVOKABLE QString binMore(qint64 entries) const;
    Q_INVOKABLE QString binEmptyTitle(qint64 bytes) const;
    Q_INVOKABLE QString binBody(bool unreadable, qint64 entries, bool loading) const;
    Q_INVOKABLE QString binDate(double deleted) const;

    Q_INVOKABLE QString selectedText(qint64 n) const;

    // {title, count, action: "" | "cancel" | "removeAll" | "keepNewestOfEach"}
    Q_INVOKABLE QVariantMap dupHeader(const QString& mode, qint64 sets, bool scanning) const;
    Q_INVOKABLE QString dupStatusLine(const QString& mode, qint64 sets, bool scanning, const QVariant& status) const;
    Q_INVOKABLE QString dupEmptyText(const QString& mode, qint64 sets, bool scanning, const QVariant& status,
                                     bool scanned, bool nothingSearchable = false) const;
    // The note of a near-duplicate scan that had no searchable file to compare.
    Q_INVOKABLE QString similarNeedsSearchable() const;
    Q_INVOKABLE QString exactRowLine(qint64 copies, qint64 size) const;
    Q_INVOKABLE QString removeTitle(qint64 copies) const;
};
