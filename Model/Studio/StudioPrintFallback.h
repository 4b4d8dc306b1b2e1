// The print path of the studio's PDF export: the document is printed through
// the web engine's PDF printer, so its words stay text a reader can select
// and search, onto paper of the document's page size (CSS pixels at 96 per
// inch, so an A4 page of 794 × 1123 pixels is 595 × 842 points; no margins),
// each page element of the document starting a sheet of its own. The PDF is
// printed beside the destination and moved into place only once the engine
// reports success and the file reads as a PDF, so a failed print leaves
// nothing half-written and is reported as a failure.
#pragma once

#include "Model/Studio/StudioPageSpec.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>

namespace StudioPrintFallback {

// Points per CSS pixel.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// The paper of a page size (the default document page when absent), in points.
QPageLayout layout(const std::optional<StudioPageSpec>& page);

// The script run before printing: each page element (found as the offscreen
// exporter finds them) ends its sheet and is kept a hair under the sheet's
// height, so rounding never spills a page onto a blank one.
QString paginateScript(double pageHeight);

// Whether a finished print at `path` is a PDF file.
bool looksLikePdf(const QString& path);
// The number of pages of the PDF at `path` (0 when it cannot be read).
int pageCount(const QString& path);

// Prints `html` (self-contained) from an offscreen page into `path`; `done`
// runs once on the main thread with whether the file was written.
void print(const QString& html, const std::optional<StudioPageSpec>& page, const QString& path,
           std::function<void(bool ok)> done);

} // namespace StudioPrintFallback
