// The imagery plan: when a turn has three or more PDF sources to mine, the
// studio's model reads the request and a page-by-page digest of each PDF
// and answers, per document, which pages to render as images and whether
// to pull its embedded pictures. This is the prompt and the reading of the
// reply; the call itself is StudioState::planImagery.
#pragma once

#include "Model/Studio/StudioPdfMining.h"

#include <QList>
#include <QString>

#include <optional>

namespace StudioImageryPlan {

// What to take from one document.
struct Pick {
    QString name;          // the file name as the model wrote it
    QList<int> renderPages; // 1-based, in the reply's order
    bool figures = false;

    bool operator==(const Pick&) const = default;
};

// The system text of the planning call.
QString systemPrompt();
// "REQUEST: …\n\nSOURCE DOCUMENTS:\n=== name (P pages) ===\n…"; nothing
// without digests.
std::optional<QString> userText(const QString& request, const QList<StudioPdfMining::Digest>& digests);
// The picks of a reply (the outermost "[" … "]" read as JSON); nothing when
// the reply holds no usable plan.
std::optional<QList<Pick>> parseReply(const QString& reply);

// The pick for a file: the first whose name equals it ignoring case, else
// the first where one name (in lower case) contains the other; null: none.
const Pick* pickFor(const QList<Pick>& picks, const QString& fileName);

} // namespace StudioImageryPlan
