// The imagery plan's prompt and reply.
#include "Model/Studio/StudioImageryPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace StudioImageryPlan {

// The keys in the sample reply (file, render_pages, figures) are the ones parseReply looks up, so
// a change to one needs the same change in the other.
QString systemPrompt()
{
    const QString dq = QStringLiteral("\"");
    return QStringLiteral(
               "You plan image extraction from source PDFs for a document-building tool. You are given the user's "
               "request and the page-by-page TEXT of each source. Decide, per document: which page numbers should be "
               "RENDERED as images (only pages whose visual appearance matters — covers, charts, diagrams, photo "
               "spreads, layouts to reproduce; pages flagged ")
        + dq + QStringLiteral("no extractable text") + dq
        + QStringLiteral(
               " are often visual; usually NONE or a few), and whether the document's embedded figures (photos, "
               "logos, charts) should be pulled (true whenever its imagery could belong in the new document).\n"
               "Reply with ONLY a JSON array, no commentary:\n")
        + QStringLiteral("[{\"file\":\"name.pdf\",\"render_pages\":[1,3],\"figures\":true}]")
        + QStringLiteral("\nInclude every document. Be selective: rendering pages is expensive.");
}

std::optional<QString> userText(const QString& request, const QList<StudioPdfMining::Digest>& digests)
{
    if (digests.isEmpty())
        return std::nullopt;
    QStringList blocks;
    // The document's text is appended after the arg() calls, so a "%1" inside it stays as written.
    for (const StudioPdfMining::Digest& d : digests)
        blocks << QStringLiteral("=== %1 (%2 pages) ===\n").arg(d.name).arg(d.pageCount) + d.text;
    return QStringLiteral("REQUEST: ") + request + QStringLiteral("\n\nSOURCE DOCUMENTS:\n")
        + blocks.join(QStringLiteral("\n\n"));
}

std::optional<QList<Pick>> parseReply(const QString& reply)
{
    // Cutting from the first "[" to the last "]" drops a sentence or code fence around the array.
    // A stray bracket in the surrounding prose widens the cut, the JSON no longer parses, and the
    // reply counts as no plan.
    const qsizetype open = reply.indexOf(QLatin1Char('['));
    const qsizetype close = reply.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < 0 || close <= open)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray items = doc.array();
    // One entry that is not an object, as in [1, {"file": "a.pdf"}], rejects the whole reply,
    // whereas an object without a "file" string is only skipped below.
    for (const QJsonValue& item : items)
        if (!item.isObject())
            return std::nullopt;
    QList<Pick> picks;
    for (const QJsonValue& item : items) {
        const QJsonObject o = item.toObject();
        if (!o.value(QLatin1String("file")).isString())
            continue;
        Pick pick;
        pick.name = o.value(QLatin1String("file")).toString();
        for (const QJsonValue& page : o.value(QLatin1String("render_pages")).toArray()) {
            // Only whole JSON numbers count: 3 and 3.0 are kept, 2.5 and "3" are dropped. The
            // bound keeps the conversion to int in range. Pages are not compared with the
            // document's length here, and zero or negative numbers pass.
            const double n = page.toDouble(std::nan(""));
            if (page.isDouble() && std::isfinite(n) && n == std::floor(n) && std::abs(n) < 1e9)
                pick.renderPages << int(n);
        }
        // Only a JSON true asks for the figures; 1 or "true" reads as false.
        const QJsonValue figures = o.value(QLatin1String("figures"));
        pick.figures = figures.isBool() && figures.toBool();
        picks << pick;
    }
    if (picks.isEmpty())
        return std::nullopt;
    return picks;
}

// The result points into `picks`, so it is valid only while that list lives unchanged. Exact names
// get a full pass of their own first: for "report.pdf", a later pick "Report.pdf" beats an earlier
// "report".
const Pick* pickFor(const QList<Pick>& picks, const QString& fileName)
{
    for (const Pick& p : picks)
        if (p.name.compare(fileName, Qt::CaseInsensitive) == 0)
            return &p;
    const QString lower = fileName.toLower();
    for (const Pick& p : picks) {
        const QString name = p.name.toLower();
        if (name.contains(lower) || lower.contains(name))
            return &p;
    }
    return nullptr;
}

} // namespace StudioImageryPlan
