// What the Glacier page and the archive browse sheet write and how they order
// things, as plain functions of the published values: the figures, the
// register rows, the archives grouped by volume (with the rows the page
// draws for the expanded groups), and the browse sheet's filter and header.
#pragma once

#include "Model/Models/DriveRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace GlacierScreenTexts {

// A byte count as the page writes it: "—" below 1 byte.
QString bytes(qint64 n);

// The three figures: {k, v, note} each.
QVariantList metrics(qint64 count, qint64 origBytes, qint64 compBytes);

// The register's section count: "0 files", "1 file", "1,234 files".
QString fileCount(qint64 count);

// The text shown when the register is empty; with cold archives below it,
// it says those hold what was archived, rather than "Empty".
QString emptyText(qint64 archives = 0);

// The folder a stored file came from, with the home folder written "~".
QString itemFolder(const QString& origPath, const QString& home);

// ---- Archives on drives

// One volume's archives, sorted by name (locale-aware, case-insensitive,
// stable); `isLocal` is its first archive's.
struct VolGroup {
    QString volume;
    bool isLocal = false;
    QList<DriveArchive> archives;
};

// The archives grouped by exact volume name, the groups sorted by volume the
// same way as the names.
QList<VolGroup> volumeGroups(const QList<DriveArchive>& archives);

// "3 archives · 12.4 MB".
QString groupLine(qint64 count, qint64 bytes);
// "Hide", or "Show 3".
QString toggleText(bool expanded, qint64 count);
// "Backup · 4.1 MB".
QString archiveLine(const QString& volume, qint64 size);
// "Restoring… 1.2 MB".
QString restoringText(qint64 bytes);

// The rows of the archives section, top to bottom. A group of one archive is
// that archive's row; a larger group is a group row, followed by its
// archives' rows (indented) when its volume is in `expanded`.
//   group row:   {kind: "group", volume, isLocal, title, line, toggle, expanded}
//   archive row: {kind: "archive", name, path, size, volume, isLocal, line,
//                 indented, restoring}
// `restoring` is set on the row of the archive being restored whole.
QVariantList archiveRows(const QList<DriveArchive>& archives, const QSet<QString>& expanded,
                         const QString& unGlaciering);

// ---- Browse sheet

// The entries whose path contains the filter: the filter is trimmed of spaces
// and tabs at both ends and compared case-insensitively over the whole path;
// an empty filter keeps every entry. Listing order is kept.
QStringList filterEntries(const QStringList& entries, const QString& query);

// "Reading archive…" while loading, else "2,500 items · pick one to restore".
QString browseHeader(bool loading, qint64 total);

// A line under the list when more entries match than are shown:
// "Showing 2,000 of 2,500 — narrow the filter to see the rest"; empty when
// every match is shown.
QString cappedNote(qint64 shown, qint64 matched);

} // namespace GlacierScreenTexts
