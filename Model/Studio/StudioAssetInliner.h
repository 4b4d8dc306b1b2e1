// Local pictures of a studio document made self-contained. A document names
// its pictures "assets/<name>" (files of the brand kit) or "media/<name>"
// (files of the open project); before a document is shown, measured, printed
// or saved, every such reference that resolves under one of the asset roots
// is replaced by a `data:` URI with the file's bytes in Base64.
//
// A reference is resolved only to a plain file directly inside the root's
// "assets" or "media" folder: the name, once its percent-escapes are decoded,
// may not hold "/", "\" or NUL, nor be "." or "..", and the file (after
// following links) must lie inside the root. Anything else is left as
// written, so a document cannot pull outside files into a preview or an
// export.
//
// Encoded pictures are cached process-wide by file path; an entry serves
// while the file's size and modification time are unchanged. Any thread.
#pragma once

#include "Model/Studio/StudioPageSpec.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace StudioAssetInliner {

// The picture types and their media types, keyed by lower-case extension
// (svg, png, jpg, jpeg, gif, webp, heic, tif, tiff); empty for any other.
QString mimeType(const QString& extension);

// The asset roots of a document, in lookup order: the brand kit's folder
// (when a kit is chosen) and the open project's folder (when there is one).
QStringList roots(const QString& kitFolder, const QString& projectFolder);

// The file a reference ("media/Team%20Photo.JPG") names: the first root
// holding it as a plain file; none when no root does or the name is refused.
std::optional<QString> resolve(const QString& reference, const QStringList& roots);

// The `data:` URI of a picture file ("data:<mime>;base64,<bytes>"); none when
// the type is not a picture type or the file cannot be read.
std::optional<QString> dataUri(const QString& filePath);

// The document with every resolvable picture reference inlined. Unchanged
// without roots or without a lower-case "assets/" or "media/" in it; the
// longest references are replaced first.
QString inlineLocalAssets(const QString& html, const QStringList& roots);

// For each reference of `html` that `inlineLocalAssets` would inline: its
// `data:` URI → the reference as written. Lets an edited page that carries
// the inlined pictures be turned back into file references.
QHash<QString, QString> inlinedReferences(const QString& html, const QStringList& roots);

// Drops every cached picture (tests).
void clearCache();

} // namespace StudioAssetInliner
