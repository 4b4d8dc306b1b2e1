// The prompt of a grounded answer, in one of three forms: the documents
// under analysis (Insights with picked documents), a one-line introduction of
// files already shown to the user, or the retrieved context with the
// question. Evidence blocks are separated by a rule line. Pure.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace GroundedPrompts {

// Between evidence blocks.
extern const QString blockSeparator;

// "DOCUMENTS UNDER ANALYSIS — …": `count` is the whole scope, even when the
// manifest describes fewer.
QString documents(int count, const QString& manifest, const QStringList& blocks, const QString& question);
// The activity line that goes with the documents form.
QString loadedLine(int count);

// For files already shown as thumbnails: ask for one friendly sentence.
// `label` is the kind of file the user asked to see ("files" when none).
QString intro(const QString& label, const QList<ScannedFile>& shown, const QString& question);

// "CONTEXT FROM THE USER'S FILES:" with the blocks (or a note that none
// were found), then the question.
QString context(const QStringList& blocks, const QString& question);

} // namespace GroundedPrompts
