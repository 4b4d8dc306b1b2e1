// The texts the studio's preview hands to its pages: the preview chrome that
// centres the pages on a dark canvas and reports right clicks on pictures,
// the script policy that keeps the document's own scripts from running, and
// the small scripts that rewrite, read back, scroll, measure and edit a page.
// Pure functions; the bridge (StudioWebView) and the thumbnail renderers run
// them.
//
// Page markers: `data-korvane-preview` marks what exists only in the preview,
// `data-korvane-id` names a picture for the picture operations and the class
// `korvane-center` marks the centred pages. The harvest removes all three.
#pragma once

#include "Model/Studio/StudioPageSpec.h"

#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>

namespace StudioPreviewScripts {

// `text` as a JavaScript string literal (a JSON string, quotes included);
// nothing when it cannot be encoded.
std::optional<QString> jsQuoted(const QString& text);

// The page with the preview chrome (a style and a script, both marked
// `data-korvane-preview`) put before the first "</head>" (any case), or in
// front of the page when it has none; an empty page stays empty. `nonce`,
// when given, is carried by the chrome's script so the script policy lets it
// run.
QString withPreviewChrome(const QString& html, const QString& nonce = {});

// The page with a script policy in its head that lets only scripts carrying
// `nonce` run (no inline handlers, no script files, no plug-ins, no <base>).
// Scripts the application runs in the page are not affected.
QString withScriptPolicy(const QString& html, const QString& nonce);

// Rewrites the open page with `quotedPage` (a jsQuoted text): a reader whose
// view ended within 160 pixels of the bottom is carried to the new end, any
// other reader keeps the scroll offset.
QString streamingWrite(const QString& quotedPage);

// Reads the page back without its preview markers, as "<!DOCTYPE html>\n" +
// the document element; the live page is left as it is.
QString harvest();

// Scrolls smoothly to `fraction` of the document's height (clamped to 0…1;
// not a number counts as 0), 8 pixels above it and never above the top.
QString scrollToFraction(double fraction);

// The letters and digits of a picture id; everything else is dropped.
QString reduceId(const QString& id);

// Picture operations on the picture whose `data-korvane-id` is `reducedId`.
QString replaceImage(const QString& reducedId, const QString& quotedDataUri);
QString removeImage(const QString& reducedId);
// Drops a picture at (x, y) of the view: over a picture it replaces that
// picture's source ('replaced'); elsewhere it places a new figure after the
// nearest block ('inserted').
QString insertImage(double x, double y, const QString& quotedDataUri, const QString& quotedName);

// The media type of a picture's file extension (any case); nothing for other
// files.
std::optional<QString> imageMediaType(const QString& extension);
// "data:<type>;base64,<bytes>" for a picture file; nothing when its type is
// unknown or it cannot be read.
std::optional<QString> dataUri(const QString& filePath);

// The print fallback: the script that measures uniform pages, the print-only
// style it adds once per page, and the paper it prints on (CSS pixels).
QString pageShape();
QString printFix();
QSizeF printPageSize(const std::optional<StudioPageSpec>& page, const QVariant& shapeResult);

// The page-measuring script of the page thumbnails, as the body of an async
// function: returns the JSON text {height, pages: [{top, h}]} with at most
// 60 pages; slices are at least one pixel tall.
QString measurePages();

} // namespace StudioPreviewScripts
