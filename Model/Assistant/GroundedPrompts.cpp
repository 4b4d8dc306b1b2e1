#include "Model/Assistant/GroundedPrompts.h"

#include "Model/Assistant/GroundedEvidence.h"

namespace GroundedPrompts {

const QString blockSeparator = QStringLiteral("\n\n---\n\n");

namespace {
QString plural(qsizetype n) { return n == 1 ? QString() : QStringLiteral("s"); }
} // namespace

QString documents(int count, const QString& manifest, const QStringList& blocks, const QString& question)
{
    return QStringLiteral("DOCUMENTS UNDER ANALYSIS — the user's request refers to exactly these ")
        + QString::number(count) + QStringLiteral(" file") + plural(count) + QStringLiteral(":\n\n") + manifest
        + QStringLiteral("\n\nADDITIONAL RETRIEVED PASSAGES:\n")
        + (blocks.isEmpty() ? QStringLiteral("(none)") : blocks.join(blockSeparator))
        + QStringLiteral("\n\nREQUEST: ") + question
        + QStringLiteral("\n\nBase your answer on the documents above — address each one when the request is a "
                         "review or summary. If an excerpt is too short, use read_chunk with the file's path to read "
                         "more before answering. Never bring in unrelated files.");
}

QString loadedLine(int count)
{
    return QStringLiteral("Loaded ") + QString::number(count) + QStringLiteral(" picked document") + plural(count)
        + QStringLiteral(" — locations, index metadata, cached summaries, lead text");
}

QString intro(const QString& label, const QList<ScannedFile>& shown, const QString& question)
{
    const QString k = QString::number(shown.size());
    QStringList names;
    for (const ScannedFile& f : shown.mid(0, GroundedEvidence::namesListed))
        names << f.name;
    return QStringLiteral("The user asked to see their ") + label + QStringLiteral(". ") + k
        + QStringLiteral(" matching file") + plural(shown.size())
        + QStringLiteral(" are already shown to them as thumbnails. Reply with ONE short, friendly sentence "
                         "introducing the results (e.g. \"Here are the ")
        + k + QLatin1Char(' ') + label
        + QStringLiteral(" about …\"). Do NOT say you couldn't find anything and do NOT list every "
                         "filename.\nFILES: ")
        + names.join(QStringLiteral(", ")) + QStringLiteral("\nREQUEST: ") + question;
}

QString context(const QStringList& blocks, const QString& question)
{
    return QStringLiteral("CONTEXT FROM THE USER'S FILES:\n\n")
        + (blocks.isEmpty() ? QStringLiteral("(no relevant information found in the indexed files)")
                            : blocks.join(blockSeparator))
        + QStringLiteral("\n\nQUESTION: ") + question;
}

} // namespace GroundedPrompts
