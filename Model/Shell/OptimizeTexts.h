// The Optimise page's and the archive progress card's decisions for QML
// (`OptimizeTexts` of Korvane.Shell): thin wrappers over OptimizeCards and
// ArchiveProgressText that take the published values a binding reads, so a
// binding follows them. Each card's look comes back as one map.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class OptimizeTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_PROPERTY(int shownSets READ shownSets CONSTANT)
    int shownSets() const;

    // ---- The page ----
    Q_INVOKABLE QString bytes(qint64 n) const;
    Q_INVOKABLE QString usedBytes(qint64 total, qint64 free) const;
    // The chosen drive's {name, path, total, free}, or null.
    Q_INVOKABLE QVariant shownDrive(const QVariantList& drives, const QString& chosen) const;
    Q_INVOKABLE bool selectorShown(qint64 drives) const;
    Q_INVOKABLE double fraction(qint64 progress, qint64 total) const;

    // ---- The cards ----
    // {phase, line, button, disabled}
    Q_INVOKABLE QVariantMap indexCard(bool hasDrive, qint64 indexed, bool scanning) const;
    // {phase, statusShown, statusAccent, cancelShown, removeAllShown, findShown, findGhost, rows, moreLine}
    Q_INVOKABLE QVariantMap dupCard(qint64 sets, bool scanning, const QVariant& status) const;
    Q_INVOKABLE QString dupDetail(qint64 copies, qint64 size) const;
    Q_INVOKABLE QString dupRemoveTitle(qint64 copies) const;
    // {phase, status, statusShown, fraction, counterShown, counter, undoShown, reorganizeDisabled}
    Q_INVOKABLE QVariantMap reorgCard(bool running, const QString& status, qint64 progress, qint64 total,
                                      qint64 movesRecorded, bool scanning) const;
    // {phase, status, statusShown, fraction, counter, spinnerShown, planningShown, treeShown,
    //  estimate, estimatePresent, estimateButton, estimateDisabled, keepNoteShown}
    Q_INVOKABLE QVariantMap glacierCard(bool running, const QString& status, qint64 progress, qint64 total,
                                        qint64 units, const QString& estimate, bool estimating,
                                        bool keepOnDrive) const;
    // {shown, movesShown, movesLine, restoreDisabled, archivesShown, archivesLine}
    Q_INVOKABLE QVariantMap recoverCard(const QString& recordState, qint64 moves, qint64 archives,
                                        qint64 archivedFiles, bool reorganizing) const;

    // ---- The archive progress card and pill ----
    Q_INVOKABLE QString archiveTitle(const QString& name) const;
    Q_INVOKABLE QString archivePillName(const QString& name) const;
    Q_INVOKABLE QString archiveRunningLine(qint64 seconds, bool stopping) const;
    Q_INVOKABLE QString archivePillLine(qint64 seconds, bool stopping) const;
    // {cardShown, pillShown}
    Q_INVOKABLE QVariantMap archiveLook(bool archiving, bool minimized) const;
};
