// The print path of the studio's PDF export, used when the offscreen exporter
// writes no page: the document is printed through the web engine's PDF
// printer onto paper of the document's page size (width × height + 2 points,
// no margins). The PDF is printed beside the destination and moved into
// place only once the engine reports success and the file reads as a PDF, so
// a failed print leaves nothing half-written and is reported as a failure.
#pragma once

#include "Model/Studio/StudioPageSpec.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>

namespace StudioPrintFallback {

// The paper of a page size (the default document page when absent).
QPageLayout layout(const std::optional<StudioPageSpec>& page);

// Whether a finished print at `path` is a PDF file.
bool looksLikePdf(const QString& path);

// Prints `html` (self-contained) from an offscreen page into `path`; `done`
// runs once on the main thread with whether the file was written.
void print(const QString& html, const std::optional<StudioPageSpec>& page, const QString& path,
           std::function<void(bool ok)> done);

} // namespace StudioPrintFallback
