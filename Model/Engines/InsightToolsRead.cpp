// The tools that read what files say: passages, cached summaries and windows
// of a file's text. Each opens only what the access rule grants.
#include "Model/Engines/InsightTools.h"

#include "Model/Engines/ToolArgs.h"
#include "Model/Store/SQLiteStore.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kRetrievalFiles = 16;
constexpr int kRetrievalPassages = 10;
constexpr int kNameHits = 8;

ToolAnswer refused(const QString& why)
{
    return {why, QStringLiteral("Not accessible")};
}

// The last component of a path as written ("/a/b/" gives "b").
QString shownName(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || p.size() == 1 ? p : p.mid(slash + 1);
}

} // namespace

ToolAnswer InsightTools::retrievePassages(const QJsonObject& args) const
{
    const QString question = ToolArgs::trimmed(args, QStringLiteral("question")).value_or(QString());
    if (question.isEmpty())
        return {QStringLiteral("retrieve_passages needs a question."), QStringLiteral("Empty retrieval")};
    const std::vector<ScannedFile> inScope = scope();
    const QStringList paths = ToolArgs::texts(args, QStringLiteral("paths")).value_or(QStringList());

    std::vector<ScannedFile> chosen;
    if (!paths.isEmpty()) {
        const QSet<QString> wanted(paths.begin(), paths.end());
        QSet<QString> have;
        for (const ScannedFile& f : inScope) {
            if (wanted.contains(f.path)) {
                chosen.push_back(f);
                have.insert(f.path);
            }
        }
        for (const QString& p : paths) {
            if (have.contains(p))
                continue;
            if (std::optional<ScannedFile> row = m_store.fileRow(p)) {
                chosen.push_back(*row);
                have.insert(p);
            }
        }
    } else {
        chosen = inScope;
    }

    // Files are read at their resolved paths; a file the rule refuses is
    // never read. Asked for by path it is answered as refused; in the scope
    // it is passed over.
    QHash<QString, QString> realPaths;
    std::vector<ScannedFile> readable;
    for (const ScannedFile& f : chosen) {
        QString why;
        const std::optional<ToolAccess::Granted> granted = m_access.readable(f.path, &why);
        if (!granted) {
            if (!paths.isEmpty())
                return refused(why);
            continue;
        }
        realPaths.insert(f.path, granted->realPath);
        readable.push_back(f);
    }
    if (readable.empty())
        return {QStringLiteral("No files available to retrieve from."), QStringLiteral("Retrieval over empty scope")};

    std::vector<qint64> ids;
    for (const ScannedFile& f : readable)
        ids.push_back(f.id);
    const QHash<qint64, Retrieval::Vector> vectors = m_store.embeddings(ids);

    const QStringList terms = Retrieval::contentTerms(question);
    std::vector<ScannedFile> nameHits;
    for (const ScannedFile& f : readable) {
        if (terms.isEmpty() || int(nameHits.size()) >= kNameHits)
            break;
        const QString name = Retrieval::normalized(f.name);
        if (std::any_of(terms.begin(), terms.end(), [&](const QString& t) { return name.contains(t); }))
            nameHits.push_back(f);
    }

    Retrieval::Readers readers;
    readers.embed = m_services.embed;
    const Retrieval::Extractor extract = m_services.extractText;
    readers.extract = [&](const QString& path, const QString& ext) -> std::optional<QString> {
        const auto real = realPaths.constFind(path);
        if (!extract || real == realPaths.constEnd())
            return std::nullopt;
        return extract(*real, ext);
    };
    const std::vector<Retrieval::Passage> found = Retrieval::passages(
        question, readable, vectors, nameHits, kRetrievalFiles, kRetrievalPassages, nullptr, readers);

    if (found.empty())
        return {QStringLiteral("No relevant passages found for \"%1\" in %2 files.")
                    .arg(question, QString::number(readable.size())),
                QStringLiteral("Retrieved passages \u2014 none relevant")};
    QStringList parts;
    for (const Retrieval::Passage& p : found)
        parts << QStringLiteral("[%1] (%2)\n").arg(p.name, p.path) + p.text;
    return {parts.join(QStringLiteral("\n\n---\n\n")),
            QStringLiteral("Retrieved %1 passages for \u201C%2\u201D").arg(found.size()).arg(question)};
}

ToolAnswer InsightTools::getSummary(const QJsonObject& args) const
{
    const QString path = ToolArgs::text(args, QStringLiteral("path")).value_or(QString());
    const QString name = shownName(path);
    QString why;
    const std::optional<ToolAccess::Granted> granted = m_access.readable(path, &why);
    if (!granted)
        return refused(why);
    const std::optional<SQLiteStore::Analysis> a = m_store.analysis(granted->file.path);
    if (!a)
        return {QStringLiteral("No cached summary for %1 \u2014 it hasn't been enriched. Use read_chunk or "
                               "retrieve_passages instead.")
                    .arg(name),
                QStringLiteral("No cached summary for ") + name};
    QString result = QStringLiteral("SUMMARY of %1: ").arg(name) + a->summary;
    if (!a->entities.isEmpty())
        result += QStringLiteral("\nTAGS: ") + a->entities.join(QStringLiteral(", "));
    return {result, QStringLiteral("Read cached summary of ") + name};
}

ToolAnswer InsightTools::readChunk(const QJsonObject& args) const
{
    const QString path = ToolArgs::text(args, QStringLiteral("path")).value_or(QString());
    const QString name = shownName(path);
    QString why;
    const std::optional<ToolAccess::Granted> granted = m_access.readable(path, &why);
    if (!granted)
        return refused(why);
    // Granted a moment ago, but the file may have gone since.
    if (!QFileInfo::exists(granted->realPath))
        return {QStringLiteral("File not found: ") + path, QStringLiteral("read_chunk: %1 not found").arg(name)};

    const std::optional<QString> text =
        m_services.extractText ? m_services.extractText(granted->realPath, QFileInfo(path).suffix()) : std::nullopt;
    if (!text || text->isEmpty())
        return {QStringLiteral("Couldn't extract text from %1 (unsupported type or empty).").arg(name),
                QStringLiteral("No text in ") + name};

    const std::vector<qsizetype> bounds = Retrieval::graphemeBounds(*text);
    const qint64 total = qint64(bounds.size()) - 1;
    const qint64 start = std::clamp<qint64>(ToolArgs::integer(args, QStringLiteral("offset")).value_or(0), 0, total);
    qint64 size = std::max<qint64>(ToolArgs::integer(args, QStringLiteral("length")).value_or(4000), 1);
    size = std::min<qint64>({size, total - start, qint64(kMaxChunkChars)});
    const qint64 end = start + size;
    const QString window = text->mid(bounds[size_t(start)], bounds[size_t(end)] - bounds[size_t(start)]);
    const QString from = QString::number(start), to = QString::number(end), of = QString::number(total);
    return {QStringLiteral("TEXT of %1 [chars %2..<%3 of %4]:\n").arg(name, from, to, of) + window,
            QStringLiteral("Read %1 (chars %2\u2013%3 of %4)").arg(name, from, to, of)};
}
