#include "Model/Engines/InsightTools.h"

#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Engines/FileLine.h"
#include "Model/Engines/FolderTools.h"
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolArgs.h"
#include "Model/Store/SQLiteStore.h"

#include <QRegularExpression>

#include <algorithm>

InsightTools::InsightTools(SQLiteStore& store, Services services)
    : m_store(store), m_services(std::move(services)), m_access(store, m_services.roots)
{
}

std::vector<ScannedFile> InsightTools::scope() const
{
    std::lock_guard guard(m_lock);
    return m_scope;
}

void InsightTools::setScope(std::vector<ScannedFile> files)
{
    std::lock_guard guard(m_lock);
    m_scope = std::move(files);
}

ToolAnswer InsightTools::run(const QString& name, const QJsonObject& args) const
{
    if (name == QLatin1String("list_scope"))
        return listScope();
    if (name == QLatin1String("search_index"))
        return searchIndex(args);
    if (name == QLatin1String("search_files"))
        return searchFiles(args);
    if (name == QLatin1String("folder_inventory"))
        return FolderTools::folderInventory(m_store, args);
    if (name == QLatin1String("list_folder_children"))
        return FolderTools::listFolderChildren(m_store, args);
    if (name == QLatin1String("folder_breakdown"))
        return FolderTools::folderBreakdown(m_store, args);
    if (name == QLatin1String("scoped_files"))
        return FolderTools::scopedFiles(m_store, args);
    if (name == QLatin1String("type_breakdown"))
        return FolderTools::typeBreakdown(m_store, args);
    if (name == QLatin1String("retrieve_passages"))
        return retrievePassages(args);
    if (name == QLatin1String("get_summary"))
        return getSummary(args);
    if (name == QLatin1String("read_chunk"))
        return readChunk(args);
    if (name == QLatin1String("analyze_folder"))
        return FolderTools::analyzeFolder(m_store, args);
    if (name == QLatin1String("sql_query"))
        return SqlQueryTool::run(args, m_access);
    return {QStringLiteral("Unknown tool '%1'.").arg(name), QStringLiteral("Unknown tool ") + name};
}

namespace {

QString fileLines(const std::vector<ScannedFile>& files, size_t count)
{
    QStringList lines;
    for (size_t i = 0; i < std::min(count, files.size()); ++i)
        lines << FileLine::of(files[i]);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ToolAnswer InsightTools::listScope() const
{
    const std::vector<ScannedFile> files = scope();
    if (files.empty())
        return {QStringLiteral("The scope is empty \u2014 no files are selected or shared."),
                QStringLiteral("Listed scope (empty)")};
    const size_t n = files.size();
    const bool more = n > size_t(kListedScope);
    QString result = QStringLiteral("IN-SCOPE FILES (%1 total").arg(n);
    if (more)
        result += QStringLiteral(", first %1 shown").arg(kListedScope);
    result += QStringLiteral("):\n") + fileLines(files, size_t(kListedScope));
    if (more)
        result += QStringLiteral("\n\u2026 use search_index to narrow further.");
    return {result, QStringLiteral("Listed the %1 in-scope files").arg(n)};
}

ToolAnswer InsightTools::searchIndex(const QJsonObject& args) const
{
    const QString query = ToolArgs::trimmed(args, QStringLiteral("query")).value_or(QString());
    if (query.isEmpty())
        return {QStringLiteral("search_index needs a query."), QStringLiteral("Empty index search")};
    AssistantSearchFilters filters = AssistantQueryParser::parse(query, m_services.now ? m_services.now()
                                                                                        : QDateTime::currentDateTime());
    const int limit = int(ToolArgs::clampedInteger(args, QStringLiteral("limit"), 20, 1, 100));

    const QString lower = query.toLower();
    if (lower.contains(QLatin1String("photo")) || lower.contains(QLatin1String("image"))) {
        QStringList places;
        for (const auto& [place, count] : m_store.photoLocations(200).places)
            places << place;
        const QStringList named = AssistantQueryParser::placeHits(query, places);
        if (!named.isEmpty()) {
            filters.places = named;
            filters.keywords.clear();
            filters.group = QStringLiteral("Images");
        }
    }

    const std::vector<ScannedFile> found = m_store.assistantSearch(filters, limit);
    if (found.empty())
        return {QStringLiteral("No files in the index match \"%1\".").arg(query),
                QStringLiteral("Searched index for \u201C%1\u201D \u2014 no hits").arg(query)};
    const size_t n = found.size();
    return {QStringLiteral("FILES MATCHING \"%1\" (%2):\n").arg(query, QString::number(n)) + fileLines(found, n),
            QStringLiteral("Searched index for \u201C%1\u201D \u2014 %2 hit%3")
                .arg(query, QString::number(n), n == 1 ? QString() : QStringLiteral("s"))};
}

ToolAnswer InsightTools::searchFiles(const QJsonObject& args) const
{
    AssistantSearchFilters f;
    f.keywords = ToolArgs::trimmed(args, QStringLiteral("keywords")).value_or(QString());
    const QString group = ToolArgs::trimmed(args, QStringLiteral("type_group")).value_or(QString());
    if (!group.isEmpty())
        f.group = group;
    f.sourcePrefix = ToolArgs::trimmed(args, QStringLiteral("source"));
    auto moment = [&](const char* name) -> std::optional<QDateTime> {
        const std::optional<QString> t = ToolArgs::text(args, QLatin1String(name));
        return t ? InsightText::internetDateTime(*t) : std::nullopt;
    };
    f.modifiedAfter = moment("modified_after");
    f.modifiedBefore = moment("modified_before");
    f.accessedBefore = moment("accessed_before");
    f.minBytes = ToolArgs::bytes(args, QStringLiteral("min_bytes"));
    f.maxBytes = ToolArgs::bytes(args, QStringLiteral("max_bytes"));
    f.probableDuplicatesOnly = ToolArgs::boolean(args, QStringLiteral("probable_duplicates_only")).value_or(false);
    f.sort = AssistantQueryParser::sortNamed(ToolArgs::text(args, QStringLiteral("sort")).value_or(QString()))
                 .value_or(AssistantSearchSort::newest);
    const int limit = int(ToolArgs::clampedInteger(args, QStringLiteral("limit"), 100, 1, 5000));

    const std::vector<ScannedFile> found = m_store.assistantSearch(f, limit);
    if (found.empty())
        return {QStringLiteral("No files match the structured filters."),
                QStringLiteral("Structured search \u2014 no hits")};
    const size_t n = found.size();
    return {QStringLiteral("STRUCTURED FILE RESULTS (%1):\n").arg(n) + fileLines(found, n),
            QStringLiteral("Structured search \u2014 %1 hits").arg(n)};
}

namespace InsightText {

std::optional<QDateTime> internetDateTime(const QString& text)
{
    // Date, time to the second and a zone designator, nothing else: a day
    // alone is not a moment, and a guess at its zone would move the bound.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!date.isValid() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    int offset = 0;
    if (m.captured(7) != QLatin1String("Z")) {
        const int oh = m.captured(9).toInt(), om = m.captured(10).toInt();
        if (oh > 23 || om > 59)
            return std::nullopt;
        offset = (oh * 60 + om) * 60 * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime t(date, QTime(h, mi, s), Qt::OffsetFromUTC, offset);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

} // namespace InsightText
