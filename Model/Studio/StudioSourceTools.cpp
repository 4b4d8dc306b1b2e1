// The studio tools that answer from what the application already knows:
// list_sources, list_artifacts and search_projects.
#include "Model/Studio/StudioTools.h"

#include "Model/Models/Format.h"
#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioProjectStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Parts the fields of a line in all three listings.
const QString kSep = QStringLiteral(" \u00B7 ");
// These caps limit the lines written, while the headings still give the full count. The types
// differ because std::min needs both arguments alike: the sources are counted in size_t, the Qt
// lists in qsizetype.
constexpr size_t kListedSources = 80;
constexpr qsizetype kListedArtifacts = 120;
constexpr qsizetype kListedProjects = 8;

// The lower-case extension of a source: the one the index recorded, else the
// name's.
QString sourceExt(const ScannedFile& file)
{
    // suffix() takes what follows the last dot, so "a.tar.gz" gives "gz", and a name without a dot
    // gives an empty text, which sourceLine() shows as "?".
    const QString ext = file.ext.isEmpty() ? QFileInfo(file.name).suffix() : file.ext;
    return ext.toLower();
}

QString sourceLine(const ScannedFile& file)
{
    const QString ext = sourceExt(file);
    QString line = file.name + kSep + (ext.isEmpty() ? QStringLiteral("?") : ext) + kSep + byteSizeText(file.size)
                   + kSep + file.path;
    QStringList tags;
    // The tag spells out the variable name built from the file's name, so the reader of the list
    // need not work out how envKey() forms it.
    if (StudioTools::tabularExts().contains(ext))
        tags << QStringLiteral("TABULAR — env KORVANE_DS_") + PythonRuntime::envKey(file.name)
                    + QStringLiteral(", sql_query works on it");
    if (ext == QLatin1String("geojson"))
        tags << QStringLiteral("GEO");
    // Tags share one pair of brackets, parted by "; "; a file without tags gets no brackets.
    if (!tags.isEmpty())
        line += QStringLiteral("  [") + tags.join(QStringLiteral("; ")) + QLatin1Char(']');
    return line;
}

// The locale's medium date: its long date without the weekday and with the
// month abbreviated ("MMMM d, yyyy" → "MMM d, yyyy").
QString mediumDate(const QDateTime& when)
{
    const QLocale locale;
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Removes the weekday with the punctuation and blanks after it: "dddd, MMMM d, yyyy" becomes
    // "MMMM d, yyyy". The match stops at a quote so that quoted words in a pattern, as in "d 'de'
    // MMMM", keep both their quotes.
    pattern.remove(QRegularExpression(QStringLiteral("d{4}[^dMy']*")));
    pattern.replace(QRegularExpression(QStringLiteral("M{4}")), QStringLiteral("MMM"));
    // Converted to local time first, since the calendar day can differ from the stored one near
    // midnight. Trimming matters where the weekday comes last: "yyyy MMMM d dddd" would leave a
    // blank at the end.
    return locale.toString(when.toLocalTime().date(), pattern.trimmed());
}

// The query's words: lower case, split at everything but letters, marks and
// digits, longer than two characters, repeats kept.
QStringList searchTerms(const QString& query)
{
    QStringList terms;
    QList<char32_t> word;
    auto flush = [&] {
        // Length is counted in code points, so a word needs three of them: "Q3 sales-report" gives
        // "sales" and "report", and "q3" is dropped.
        if (word.size() > 2)
            terms << QString::fromUcs4(word.constData(), word.size());
        word.clear();
    };
    // Walks whole code points, so a letter stored as a surrogate pair is neither split nor counted
    // twice.
    for (const char32_t c : query.toLower().toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        // Marks count as part of a word; otherwise an accent stored as its own character would cut
        // the word in two.
        const bool mark = cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
                          || cat == QChar::Mark_Enclosing;
        if (QChar::isLetterOrNumber(c) || mark)
            word.append(c);
        else
            flush();
    }
    // The last word has no separator after it to end it.
    flush();
    return terms;
}

QString projectLine(const StudioProject& p, const QHash<QString, QString>& brands)
{
    QStringList parts {QStringLiteral("\u201C") + p.name + QStringLiteral("\u201D")};
    if (p.isTemplate)
        parts << QStringLiteral("TEMPLATE");
    // A brand id that matches no kit in the list leaves this part out.
    if (p.brandID && brands.contains(*p.brandID))
        parts << QStringLiteral("brand: ") + brands.value(*p.brandID);
    if (p.pageLabel)
        parts << *p.pageLabel;
    parts << QString::number(p.versionCount) + QStringLiteral(" version")
                 + (p.versionCount == 1 ? QString() : QStringLiteral("s"));
    parts << QStringLiteral("updated ") + mediumDate(p.updatedAt);
    return QStringLiteral("- ") + parts.join(kSep);
}

} // namespace

ToolAnswer StudioTools::listSources() const
{
    // One copy of the context serves the whole answer, so the count, the lines and the folder
    // agree.
    const Context ctx = context();
    if (ctx.sources.empty())
        return {QStringLiteral("No source files are picked for this document."), QStringLiteral("Listed sources (none)")};
    QStringList lines;
    // With 100 sources, 80 lines are written and the heading says 100.
    for (size_t i = 0; i < std::min(ctx.sources.size(), kListedSources); ++i)
        lines << sourceLine(ctx.sources[i]);
    QString result = QStringLiteral("SOURCE FILES (%1):\n").arg(ctx.sources.size()) + lines.join(QLatin1Char('\n'));
    if (ctx.mediaDir)
        result += QStringLiteral("\n\nARTIFACTS FOLDER (KORVANE_OUT): ") + *ctx.mediaDir;
    return {result, QStringLiteral("Listed the %1 source files").arg(ctx.sources.size())};
}

ToolAnswer StudioTools::listArtifacts() const
{
    const Context ctx = context();
    if (!ctx.mediaDir)
        return {QStringLiteral("No project folder yet."), QStringLiteral("No artifacts folder")};
    QFileInfoList entries;
    // The System flag lets links with a missing target through, and Hidden those hidden by an
    // attribute; names that start with a dot are then left out.
    for (const QFileInfo& info :
         QDir(*ctx.mediaDir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!info.fileName().startsWith(QLatin1Char('.')))
            entries << info;
    // Sorted before the cut, so the first 120 by name are the ones listed. The comparison is by
    // character code: "Zoo.png" comes before "apple.png", and "a10" before "a2".
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    if (entries.isEmpty())
        return {QStringLiteral("The artifacts folder is empty."), QStringLiteral("Listed artifacts (empty)")};
    QStringList lines;
    for (qsizetype i = 0; i < std::min(entries.size(), kListedArtifacts); ++i) {
        const QFileInfo& e = entries[i];
        // Gives both the project-relative path and the absolute one. A link whose target is
        // missing does not exist for QFileInfo and is listed with size 0.
        lines << QStringLiteral("media/") + e.fileName() + kSep + byteSizeText(e.exists() ? e.size() : 0) + kSep
                     + e.absoluteFilePath();
    }
    return {QStringLiteral("ARTIFACTS (%1):\n").arg(entries.size()) + lines.join(QLatin1Char('\n')),
            QStringLiteral("Listed %1 artifacts").arg(entries.size())};
}

ToolAnswer StudioTools::searchProjects(const QString& query, const QString& projectsFolder,
                                       const QString& brandKitsFolder)
{
    const QStringList terms = searchTerms(query);
    // Also reached by a query with only short words, such as "a of", since searchTerms() drops
    // them.
    if (terms.isEmpty())
        return {QStringLiteral("Give search_projects a few words to match."), QStringLiteral("Empty project search")};

    // Brand names by kit id, read once for both the scoring and the result lines. An empty folder
    // argument means the default root, here and for the projects below.
    QHash<QString, QString> brands;
    for (const BrandKit& kit :
         BrandKitStore::list(brandKitsFolder.isEmpty() ? BrandKitStore::defaultRoot() : brandKitsFolder))
        brands.insert(kit.id, kit.name);

    struct Match {
        StudioProject project;
        int score = 0;
    };
    QList<Match> matches;
    for (const StudioProject& p :
         StudioProjectStore::list(projectsFolder.isEmpty() ? StudioProjectStore::root() : projectsFolder)) {
        const QString name = p.name.toLower();
        const QString brand = p.brandID ? brands.value(*p.brandID).toLower() : QString();
        const QString label = p.pageLabel.value_or(QString()).toLower();
        // Each word earns 5 for the name, 3 for the brand and 2 for the page label. For "acme
        // annual report", a project named "Annual report" with the brand "Acme" and no label
        // scores 5 + 5 + 3 = 13. Words match inside longer ones, and a repeated word counts again.
        int score = 0;
        for (const QString& t : terms)
            score += (name.contains(t) ? 5 : 0) + (!brand.isEmpty() && brand.contains(t) ? 3 : 0)
                     + (!label.isEmpty() && label.contains(t) ? 2 : 0);
        if (score == 0) {
            // Only projects that score nothing on their names are read.
            QStringList texts;
            for (const StudioProjectStore::Message& m : StudioProjectStore::loadContents(p).messages)
                texts << m.text.toLower();
            // Joined with a blank, so that the end of one message and the start of the next cannot
            // form a word together.
            const QString conversation = texts.join(QLatin1Char(' '));
            for (const QString& t : terms)
                score += conversation.contains(t) ? 1 : 0;
        }
        if (score >= 1)
            matches.append({p, score});
    }
    if (matches.isEmpty())
        return {QStringLiteral("No saved documents match \u201C") + query + QStringLiteral("\u201D."),
                QStringLiteral("Searched projects — no match")};

    // Best score first, then the latest update; projects equal in both keep the order the store
    // listed them in.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.project.updatedAt > b.project.updatedAt;
    });
    QStringList lines;
    // Cut after sorting, so the eight written are the best; the count below covers every match.
    for (qsizetype i = 0; i < std::min(matches.size(), kListedProjects); ++i)
        lines << projectLine(matches[i].project, brands);
    const qsizetype n = matches.size();
    return {QStringLiteral("MATCHING SAVED DOCUMENTS (%1):\n").arg(n) + lines.join(QLatin1Char('\n'))
                + QStringLiteral("\n\nThe user can open or clone any of these from the Projects drawer (folder icon in "
                                 "the toolbar)."),
            QStringLiteral("Searched saved documents — %1 match%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("es"))};
}
