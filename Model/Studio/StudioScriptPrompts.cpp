/*
 * Holds the fixed texts of the conversation with the model and takes the script back out of its
 * reply. systemMessage() sets the rules, codegenMessage() opens the first attempt and
 * retryMessage() each later one; the texts are assembled by plain joining. They form a contract
 * with the code around them: the variable names, the "STEP:" prefix and the fenced Python block
 * named here are what the catalog, the runner and extractPython() work with, so a change of
 * wording may need a change there too.
 */
#include "Model/Studio/StudioScriptPrompts.h"

namespace StudioScriptEngine {

namespace {

// The Python fence begins with the plain one, so a search for the plain fence also finds a Python
// opener.
const QString kFence = QStringLiteral("```");
const QString kPythonFence = QStringLiteral("```python");
constexpr int kMaxColors = 6;
// Counted after empty lines are dropped, so the tail may reach back over more than 40 lines of raw
// output.
constexpr int kTailLines = 40;

} // namespace

const QStringList& knownPackages()
{
    // The order is kept by the package probe and so is the order in which the instruction names
    // them.
    static const QStringList packages = {QStringLiteral("duckdb"),     QStringLiteral("pandas"),
                                         QStringLiteral("h3"),         QStringLiteral("matplotlib"),
                                         QStringLiteral("openpyxl"),   QStringLiteral("pyarrow")};
    return packages;
}

QString systemMessage(const QStringList& packages)
{
    // Chooses which rule on joins goes in, so that the model is not told to prefer a package the
    // line above does not list.
    const bool duckdb = packages.contains(QStringLiteral("duckdb"));
    // Each entry becomes one line of the message and the empty entry a blank line before the
    // rules. The "STEP:" form asked for here is the one the engine turns into activity lines, and
    // the printed findings become the summary the writer gets.
    const QStringList lines = {
        QStringLiteral("You are a senior data engineer inside \"Korvane Studio\", a branded-document builder on Linux. "
                       "Given a document request and a catalog of local data files, write ONE self-contained Python 3 "
                       "script that computes every number, table, and figure the document will need. Available "
                       "packages: ")
            + packages.join(QStringLiteral(", ")) + QStringLiteral(". No network access."),
        QString(),
        QStringLiteral("HARD RULES"),
        QStringLiteral("- Output exactly one fenced ```python block and nothing else. No prose."),
        QStringLiteral("- Read every input path from environment variables named KORVANE_DS_<KEY> (listed   below). "
                       "Never hardcode absolute paths."),
        QStringLiteral("- Write all outputs into the directory in env var KORVANE_OUT. Use clear filenames."),
        duckdb ? QStringLiteral("- Prefer DuckDB SQL over pandas for joins/aggregation; never load a huge file fully   "
                                "into pandas.")
               : QStringLiteral("- Use pandas for joins/aggregation; read only the columns you need and never load a "
                                "huge file fully into memory."),
        QStringLiteral("- Print a line `STEP: <short description>` to stdout before each major stage   (loading, "
                       "joining, aggregating, rendering, writing) so the user can watch live."),
        QStringLiteral("- Print a concise human-readable summary of the KEY FINDINGS to stdout at the end \u2014   "
                       "exact numbers, one per line. This summary is what the document writer sees."),
        QStringLiteral("- Write at least one results table as CSV into KORVANE_OUT."),
        QStringLiteral("- Figures: render charts with matplotlib to PNG files in KORVANE_OUT (150 dpi,   tight bbox, "
                       "transparent=False). Style them with the brand colors given below and   readable axis labels. "
                       "One clear message per figure \u2014 no dashboards crammed into   one image."),
        QStringLiteral("- Be robust: create the output dir if needed, check that filters matched rows, and   fail "
                       "loudly with clear messages."),
    };
    return lines.join(QLatin1Char('\n'));
}

QString codegenMessage(const QString& request, const QString& schema, const QStringList& plan,
                       const QStringList& brandColors)
{
    QString text = QStringLiteral("DOCUMENT REQUEST:\n") + request + QStringLiteral("\n\n") + schema
                   + QLatin1Char('\n');
    // With no plan the whole section is left out, heading included; the same holds for the colours
    // below.
    if (!plan.isEmpty()) {
        QStringList steps;
        for (const QString& step : plan)
            steps << QStringLiteral("- ") + step;
        text += QStringLiteral("\nAPPROACH the user was shown \u2014 compute what it needs:\n")
                + steps.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // At most the first six colours are sent, in the given order: of eight, the last two are
    // dropped.
    if (!brandColors.isEmpty())
        text += QStringLiteral("\nBRAND COLORS for matplotlib figures (use in this order): ")
                + brandColors.mid(0, kMaxColors).join(QStringLiteral(", ")) + QLatin1Char('\n');
    text += QStringLiteral("\nThe KORVANE_DS_* variables hold the exact file path to read.\nWrite the script now.");
    return text;
}

QString retryMessage(const QString& request, const QString& schema, const QString& reason, const QString& output,
                     const QString& script)
{
    // Blank lines carry nothing for the model; the tail is of lines that do.
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Keeps the end of the output, where a Python traceback stands. With 100 lines the cut starts
    // at 60 and keeps 40; with 12 the start would be -28, so it is raised to 0 and all are kept.
    QString tail = lines.mid(qMax<qsizetype>(0, lines.size() - kTailLines)).join(QLatin1Char('\n'));
    // Says outright that there was no output, as the closing advice asks for row counts in that
    // case.
    if (tail.isEmpty())
        tail = QStringLiteral("(no output was captured)");
    return QStringLiteral("The previous script FAILED to deliver a usable result and must be fixed.\n\n"
                          "ORIGINAL REQUEST:\n")
           + request + QStringLiteral("\n\n") + schema + QStringLiteral("\nWHAT WENT WRONG:\n") + reason
           + QStringLiteral("\n\nSCRIPT OUTPUT / ERROR (last lines):\n") + tail
           + QStringLiteral("\n\nTHE FAILING SCRIPT:\n```python\n") + script
           + QStringLiteral(
               "\n```\n\nDiagnose the root cause from the error output, then rewrite the ENTIRE script so it runs "
               "cleanly and writes at least one NON-EMPTY CSV into KORVANE_OUT. Fix the specific failure \u2014 do "
               "not merely reformat. Common causes: a wrong or misspelled column name (use the EXACT names listed "
               "above); a filter or join that matched zero rows; a missing package import; a Python or SQL "
               "syntax/type error. If the previous run produced no output at all, print row counts at each STEP so "
               "the next run is diagnosable. Return ONLY the corrected ```python block.");
}

QString extractPython(const QString& reply)
{
    QString script = reply;
    // Records that a closed Python block was found, even an empty one. Testing `script` for being
    // empty instead would send such a reply on to the search for plain fences.
    bool cut = false;
    // Python blocks are looked for first, so a plain block with, say, a shell command ahead of the
    // script is not taken for it.
    const qsizetype opener = reply.indexOf(kPythonFence);
    if (opener >= 0) {
        const QString after = reply.mid(opener + kPythonFence.size());
        const qsizetype close = after.indexOf(kFence);
        if (close >= 0) {
            script = after.left(close);
            cut = true;
        }
    }
    // Second choice: the text between the first two fences of any kind. A reply with no fence at
    // all is kept whole, as the model may have sent bare code.
    if (!cut) {
        const qsizetype first = reply.indexOf(kFence);
        if (first >= 0) {
            const QString after = reply.mid(first + kFence.size());
            const qsizetype second = after.indexOf(kFence);
            if (second >= 0)
                script = after.left(second);
        }
    }
    // The trim removes the line breaks next to the fences. The result may be empty or plain prose;
    // run() checks only its length before running it.
    return script.trimmed();
}

} // namespace StudioScriptEngine
