// The Glacier page's, the browse sheet's, the snowfall's and the Glacierize
// tree's computed values for QML (`GlacierKit` of Korvane.Shell): thin
// wrappers over GlacierScreenTexts, SnowfallRules and GlacierizeTreeLayout
// that take the published values a binding reads, so a binding follows them.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class GlacierScreenKit : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString bytes(qint64 n) const;
    // [{k, v, note}] of the three figures.
    Q_INVOKABLE QVariantList metrics(qint64 count, qint64 origBytes, qint64 compBytes) const;
    Q_INVOKABLE QString fileCount(qint64 count) const;
    Q_INVOKABLE QString emptyText(qint64 archives = 0) const;
    // The folder of a stored file, home written "~".
    Q_INVOKABLE QString itemFolder(const QString& origPath) const;
    Q_INVOKABLE QString restoringText(qint64 bytes) const;
    // The archives section's rows (see GlacierScreenTexts::archiveRows) for
    // a DriveArchiveModel; `revision` only makes a binding re-read the model.
    Q_INVOKABLE QVariantList archiveRows(QObject* archives, const QStringList& expanded,
                                         const QString& unGlaciering, int revision = 0) const;

    // ---- Browse sheet
    Q_INVOKABLE QStringList filterEntries(const QStringList& entries, const QString& query) const;
    Q_INVOKABLE QString browseHeader(bool loading, qint64 total) const;
    Q_INVOKABLE QString cappedNote(qint64 shown, qint64 matched) const;

    // ---- Snowfall: [{size, centre, duration, delay}]
    Q_INVOKABLE QVariantList flakes(int count) const;

    // ---- Glacierize tree: the layout of the published units under the
    // drive named `driveName` ({width, height, nodes, links}).
    Q_INVOKABLE QVariantMap treeLayout(const QVariantList& units, const QString& driveName) const;
    // The tree's root name: the chosen drive's name from the drive list
    // ({name, path} values), "" when it isn't listed.
    Q_INVOKABLE QString driveName(const QVariantList& drives, const QString& chosenPath) const;
    Q_INVOKABLE double barWidth(double frac, double available) const;
};
