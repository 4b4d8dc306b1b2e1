// A page edited by hand in the preview, made fit to store as a version. The
// preview shows pictures inlined as `data:` URIs, so the page it hands back
// carries every picture's bytes; stored that way, a version would lose its
// link to the media file (a restyled map would no longer show) and every
// save would rewrite megabytes. Here pictures become files again:
//  - a `data:` URI that is the inlined form of one of the stored version's
//    references goes back to that reference ("media/chart.png");
//  - any other embedded picture that the stored version does not carry
//    itself (one replaced or dropped in while editing) is written once into
//    the project's media folder as "edit-<hash>.<ext>" and referenced as
//    "media/edit-<hash>.<ext>".
#pragma once

#include <QString>
#include <QStringList>

namespace StudioManualEdits {

struct Result {
    QString html;
    QStringList written; // "media/<name>" of every picture file written now
};

// `edited`: the page read back from the preview; `stored`: the version it
// was loaded from; `roots`: the asset roots; `mediaFolder`: the open
// project's media folder (empty: new pictures stay embedded).
Result keepPicturesAsFiles(const QString& edited, const QString& stored, const QStringList& roots,
                           const QString& mediaFolder);

} // namespace StudioManualEdits
