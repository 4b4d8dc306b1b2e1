/*
 * Reads the files and the destination folder that a request spells out, then matches them with
 * real entries. Reading is pure text work: quoted parts are found first, the request is split at
 * its last " to " or " into ", and names are taken from the part before the split. Resolving then
 * looks names up in the working set and after that in the index, and checks the folder on disk. A
 * name that cannot be pinned to one file stops the lookup with a message for the user.
 */
#include "Model/Assistant/NamedTargets.h"

#include "Model/Models/AssistantSearchFilters.h"
#include "Model/Store/SQLiteStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace NamedTargets {

namespace {

// Row limit for the index search behind a name lookup; the rows are then compared with the exact
// name.
constexpr int kNameRows = 5000;

// Positions count in the text that was searched and include both quote marks, so a caller can
// blank out or skip the whole part. For "ab" at the start of a text, start is 0 and end is 4.
struct Quoted {
    qsizetype start = 0;
    qsizetype end = 0; // one past the closing mark
    QString text;
};

// Text between double quotes, straight or curly. Single quotes are left
// alone: they are apostrophes far more often ("what's", "don't").
QList<Quoted> quotedParts(const QString& text)
{
    QList<Quoted> parts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar open = text.at(i);
        QChar close;
        if (open == QLatin1Char('"'))
            close = QLatin1Char('"');
        else if (open == QChar(0x201C))
            close = QChar(0x201D);
        else
            continue;
        const qsizetype j = text.indexOf(close, i + 1);
        // An opening mark without its partner ends the scan; the parts found so far are kept.
        if (j < 0)
            break;
        parts << Quoted{i, j + 1, text.mid(i + 1, j - i - 1).trimmed()};
        // Continues behind the closing mark. A straight closing quote would otherwise be taken as
        // the opening of the next part.
        i = j;
    }
    return parts;
}

// Gives an absolute, cleaned path, or an empty string when the text is not a path; callers use the
// empty result as that test. "~/Docs" becomes the home folder followed by "/Docs".
QString expandedPath(const QString& text)
{
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + text.mid(1));
    if (text.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(text);
    return {};
}

// Strips sentence punctuation from a word: "(dup1.txt)." becomes "dup1.txt". A full stop is
// removed at the end but kept in front, where it belongs to a hidden file's name.
QString trimmedToken(QString token)
{
    static const QString edges = QStringLiteral(",;:!?()[]");
    while (!token.isEmpty() && edges.contains(token.front()))
        token.remove(0, 1);
    while (!token.isEmpty() && (edges.contains(token.back()) || token.back() == QLatin1Char('.')))
        token.chop(1);
    return token;
}

// A file name with its extension: something before the dot and an extension
// that starts with a letter ("dup1.txt", "réunion_notes.txt"; not "2.5", not ".korvane").
bool looksLikeFileName(const QString& token)
{
    static const QRegularExpression name(QStringLiteral("^[^\\s/]+\\.\\p{L}[\\p{L}\\p{N}]{0,9}$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return name.match(token).hasMatch();
}

// The slash added before the prefix test keeps "/home/me/Docs2" from counting as inside
// "/home/me/Docs". With no folders given, nothing is inside.
bool inside(const QString& path, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString f = folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1) : folder;
        if (path == f || path.startsWith(f + QLatin1Char('/')))
            return true;
    }
    return false;
}

QString quotedName(const QString& name) { return QChar(0x201C) + name + QChar(0x201D); }

QString notFound(const QString& name)
{
    return QStringLiteral("I couldn't find ") + quotedName(name)
        + QStringLiteral(" among your indexed files, so I haven't prepared anything. Search for it first, or pick it "
                         "in the list.");
}

QString ambiguous(const QString& name)
{
    return QStringLiteral("More than one indexed file is named ") + quotedName(name)
        + QStringLiteral(", so I haven't prepared anything. Search for it first and pick the one you mean.");
}

} // namespace

Named read(const QString& request)
{
    Named named;
    const QList<Quoted> quoted = quotedParts(request);
    // The split at " to " / " into " must not fall inside a quoted name.
    QString plain = request;
    // Overwriting character by character keeps the length, so positions in this copy are valid in
    // the request too. In: move a.txt to "~/Trip to Rome", the last " to " is then the one before
    // the quote, not the one in the folder's name.
    for (const Quoted& q : quoted)
        for (qsizetype i = q.start; i < q.end; ++i)
            plain[i] = QLatin1Char('x');

    qsizetype subjectEnd = request.size();
    for (const QLatin1String word : {QLatin1String(" to "), QLatin1String(" into ")}) {
        const qsizetype at = plain.lastIndexOf(word, -1, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // The later of the two words wins. In "move a.txt to b into ~/Docs" the split first falls
        // at " to " and then moves on to " into ".
        if (subjectEnd == request.size() || at > subjectEnd) {
            subjectEnd = at;
            QString tail = request.mid(at + word.size()).trimmed();
            for (const Quoted& q : quoted)
                if (q.start >= at + word.size())
                    tail = q.text; // a quoted folder is taken whole
            while (!tail.isEmpty() && QStringLiteral(".?!,;").contains(tail.back()))
                tail.chop(1);
            // A tail that is not a path clears the folder, including one set by the earlier word,
            // yet the split stays. "rename a.txt to b.txt" therefore names a.txt as its file and
            // does not take b.txt for a second one.
            const QString path = expandedPath(tail);
            named.folder = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        }
    }

    named.files = fileNames(request.left(subjectEnd));
    return named;
}

// Quoted names are collected in a first pass and bare words in a second, so quoted ones come first
// in the list. Quoted text is taken without asking for an extension; a bare word has to look like
// a file name.
QStringList fileNames(const QString& text)
{
    QStringList names;
    const QList<Quoted> quoted = quotedParts(text);
    for (const Quoted& q : quoted)
        if (!q.text.isEmpty() && !names.contains(q.text))
            names << q.text;
    static const QRegularExpression tokens(QStringLiteral("\\S+"));
    for (auto it = tokens.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Overlap test on half-open ranges: a word that touches a quoted part anywhere is left
        // out, or "budget 2026.txt" in quotes would also yield 2026.txt.
        const bool inQuotes = std::any_of(quoted.begin(), quoted.end(), [&](const Quoted& q) {
            return m.capturedStart() < q.end && m.capturedEnd() > q.start;
        });
        if (inQuotes)
            continue; // taken whole above
        const QString typed = trimmedToken(m.captured());
        const QString path = expandedPath(typed);
        // For a path the test looks at the last component, so "/home/me/Docs" is not taken for a
        // file while "~/Docs/a.txt" is, and is stored expanded.
        if (!looksLikeFileName(path.isEmpty() ? typed : QFileInfo(path).fileName()))
            continue;
        const QString file = path.isEmpty() ? typed : path;
        if (!names.contains(file))
            names << file;
    }
    return names;
}

// Stops at the first name that fails. Files found before it may still be in the result and the
// folder is not looked at, so a caller has to check the problem before using the rest.
Resolved resolve(const Named& named, const QList<ScannedFile>& workingSet, SQLiteStore* store,
                 const QStringList& libraryFolders)
{
    Resolved out;
    // The same file can be named twice, by name and by path; it is listed once.
    auto add = [&](const ScannedFile& f) {
        for (const ScannedFile& had : out.files)
            if (had.path == f.path)
                return;
        out.files << f;
    };
    for (const QString& name : named.files) {
        if (name.startsWith(QLatin1Char('/'))) {
            // Without a store no path can be confirmed, which counts as not found.
            const std::optional<ScannedFile> row = store ? store->fileRow(name) : std::nullopt;
            if (!row || row->isDir || !inside(row->path, libraryFolders)) {
                out.problem = notFound(name);
                return out;
            }
            add(*row);
            continue;
        }
        QList<ScannedFile> matches;
        for (const ScannedFile& f : workingSet)
            if (!f.isDir && f.name.compare(name, Qt::CaseInsensitive) == 0)
                matches << f;
        // The index is asked when the working set has no match, so a file the user already has in
        // view wins over others of that name elsewhere.
        if (matches.isEmpty() && store) {
            AssistantSearchFilters filters;
            // Lower case and single spaces for the search, so "Budget  2026.txt" is sought as
            // "budget 2026.txt". The comparison below still uses the name as typed.
            filters.keywords = name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
            for (const ScannedFile& f : store->assistantSearch(filters, kNameRows))
                if (!f.isDir && f.name.compare(name, Qt::CaseInsensitive) == 0 && inside(f.path, libraryFolders))
                    matches << f;
        }
        if (matches.isEmpty()) {
            out.problem = notFound(name);
            return out;
        }
        if (matches.size() > 1) {
            out.problem = ambiguous(name);
            return out;
        }
        add(matches.first());
    }
    if (named.folder) {
        // A folder that fails this test is reported in refusedFolder and is not a problem: the
        // files found stay valid, and the caller can tell a refused folder from none named.
        if (QFileInfo(*named.folder).isDir() && inside(*named.folder, libraryFolders))
            out.folder = named.folder;
        else
            out.refusedFolder = named.folder;
    }
    return out;
}

} // namespace NamedTargets
