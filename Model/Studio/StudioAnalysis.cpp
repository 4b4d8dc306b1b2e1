/*
 * Builds the texts for an analysis pass that runs before a document is written, and adds the
 * figures it made to the media list. `systemInstruction` sets the fixed rules and `userPrompt`
 * carries the request and its sources; `failureLine` words the case where the pass fails and work
 * goes on without it. The functions do not depend on one another or on an order of calls.
 */
#include "Model/Studio/StudioAnalysis.h"

namespace StudioAnalysis {

// Built on the first call and kept for the rest of the program, so the reference may be held.
const QString& systemInstruction()
{
    static const QString text = QStringLiteral(
        "You are the DATA-ANALYSIS stage of a branded document studio. A separate writing stage will turn your "
        "findings into an HTML document — your job is to gather the real numbers and render the figures it needs, "
        "with tools.\n"
        "WORKFLOW: list_sources first; inspect content with read_chunk/retrieve_passages; compute with sql_query "
        "(preferred for tabular aggregation) or run_python; produce figures with render_chart and render_map — they "
        "save into the project's media/ folder and return the path. Only compute what THIS request needs.\n"
        "RULES: every number must come from the data — never estimate, never invent. If a computation fails, fix it "
        "and retry (max 3 attempts per script). Keep tool results small: aggregate, don't dump raw rows.\n"
        "FINISH with a FINDINGS DIGEST and no further tool calls:\n"
        "- the key numbers and any small tables (markdown), exactly as computed\n"
        "- every figure you produced: its media/ path and one line on what it shows\n"
        "- data caveats worth flagging (missing columns, empty files, …)\n"
        "The digest is ALL the writing stage sees of your work.");
    return text;
}

QString userPrompt(const QString& request, const QList<ScannedFile>& sources)
{
    QStringList lines;
    // `mid` copes with a shorter list, so fewer than `kPromptSources` files need no test; files
    // beyond that number are left out without a note in the prompt.
    for (const ScannedFile& f : sources.mid(0, kPromptSources))
        lines << f.name + QStringLiteral(" · ") + f.path;
    const QString list = lines.join(QLatin1Char('\n'));
    return QStringLiteral("DOCUMENT REQUEST: ") + request + QStringLiteral("\n\n")
           + (list.isEmpty() ? QStringLiteral("No source files are picked — work from the request itself.")
                             : QStringLiteral("SOURCE FILES:\n") + list)
           + QStringLiteral("\n\nInvestigate and compute what the document needs, render any figures, then reply "
                            "with the findings digest.");
}

QString failureLine(const QString& error)
{
    return QStringLiteral("Analysis pass failed: ") + error + QStringLiteral(" — continuing without it");
}

// Keeps the order of `media` and puts new figures behind it. The test is against the growing
// result, so a repeated figure goes in once: [a, b] with [b, c, c] gives [a, b, c].
QStringList mergedMedia(const QStringList& media, const QStringList& figures)
{
    QStringList out = media;
    for (const QString& path : figures)
        if (!out.contains(path))
            out << path;
    return out;
}

} // namespace StudioAnalysis
