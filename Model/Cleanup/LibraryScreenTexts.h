// The Duplicates and library health screens' texts for QML (`LibraryScreenTexts`
// of Korvane.Cleanup): thin wrappers over DuplicatesView and LibraryHealth
// that take the published values a binding reads, so a binding follows them.
#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class LibraryScreenTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_PROPERTY(int shownSets READ shownSets CONSTANT)
    int shownSets() const;

    // ---- Duplicates screen ----
    Q_INVOKABLE QString bytes(qint64 n) const;
    Q_INVOKABLE QString fileDate(double secondsSince1970) const;
    Q_INVOKABLE QString setsTitle(qint64 sets) const;
    Q_INVOKABLE QString reclaimableRun(qint64 bytes) const;
    Q_INVOKABLE QString recoverableRun(qint64 bytes) const;
    // {summary, leftText, scanning, scanningText, removeAll, scanTitle, scanGhost}
    Q_INVOKABLE QVariantMap exactCard(qint64 sets, bool scanning, const QVariant& status) const;
    Q_INVOKABLE QString exactNote(qint64 sets) const;
    Q_INVOKABLE QString exactRowLine(qint64 copies, qint64 size) const;
    Q_INVOKABLE QString removeTitle(qint64 copies) const;
    // {left: "summary" | "nothingFound" | "description", extraText, scanning, scanTitle}
    Q_INVOKABLE QVariantMap similarCard(qint64 sets, bool scanning, bool scanned, qint64 extraCopies) const;
    Q_INVOKABLE QString similarNote(qint64 sets) const;
    Q_INVOKABLE QString copiesText(qint64 files) const;

    // ---- Library health screen ----
    // `scope` is null for the whole library; `data` the published summary or null.
    Q_INVOKABLE QVariantList healthTiles(const QVariant& scope, const QString& scopeName, qint64 files, qint64 bytes,
                                         const QVariant& data, qint64 totalIndexed,
                                         const QVariant& reclaimable) const;
    Q_INVOKABLE QString healthTitle(const QVariant& scope, const QString& scopeName) const;
    Q_INVOKABLE QString healthSubtitle(const QVariant& scope) const;
    Q_INVOKABLE QString reclaimTitle(const QVariant& scope, const QString& scopeName) const;
    // [{name, fraction, bytes, count}] of the first eight types shown.
    Q_INVOKABLE QVariantList healthTypeRows(const QVariant& scope, const QVariant& scopedTypes,
                                            const QVariant& data) const;
};
