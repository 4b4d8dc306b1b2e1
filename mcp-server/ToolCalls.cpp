#include "mcp-server/McpServer.h"

#include "Platform/PlainText.h"
#include "Platform/SensitivePaths.h"
#include "mcp-server/MCPContent.h"
#include "mcp-server/Markers.h"
#include "mcp-server/ResultJson.h"

#include <QJsonArray>
#include <QVariant>

#include <cmath>

namespace {

// The cap on the text read_file_content returns.
constexpr qsizetype kReadMaxChars = 60000;

const QString kSep = QStringLiteral(" · ");

const QString kHardLinked =
    QStringLiteral("Denied: this file has other names (hard links), so it is not served from a shared folder.");

} // namespace

QString McpServer::Args::str(const QString& key) const
{
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

qint64 McpServer::Args::intArg(const QString& key, qint64 fallback) const
{
    if (!object.contains(key))
        return fallback;
    const QJsonValue v = object.value(key);
    if (v.isDouble()) {
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return var.toLongLong();
        const double d = v.toDouble();
        // A whole number within 64 bits; anything else has no integer text form.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
        return fallback;
    }
    if (v.isString())
        return MCPStore::decimalInteger(v.toString()).value_or(fallback);
    return fallback; // true, false, null, arrays and objects have no integer text form
}

QJsonObject McpServer::callTool(const QString& name, const QJsonObject& args)
{
    if (MCPGate::accessOff())
        return textResult(QStringLiteral("Korvane AI access is turned off. Turn it back on in the Korvane app (AI "
                                         "access tab) to read your files."),
                          true);
    if (!m_store)
        return textResult(QStringLiteral("No Korvane index found. Open the Korvane app and index a folder first."),
                          true);

    // Dispatch by exact name, in this order.
    using Tool = QJsonObject (McpServer::*)(const Args&);
    static const std::pair<const char*, Tool> kTools[] = {
        {"list_files", &McpServer::listFiles},
        {"search_files", &McpServer::searchFiles},
        {"semantic_search", &McpServer::semanticSearch},
        {"retrieve_passages", &McpServer::retrievePassages},
        {"get_metadata", &McpServer::getMetadata},
        {"get_summary", &McpServer::getSummary},
        {"list_tags", &McpServer::listTags},
        {"traverse_package", &McpServer::traversePackage},
        {"search_library", &McpServer::searchLibrary},
        {"ask_korvane", &McpServer::askKorvane},
        {"read_file_content", &McpServer::readFileContent},
    };
    const Args a{args};
    for (const auto& [toolName, run] : kTools) {
        if (name == QLatin1String(toolName))
            return (this->*run)(a);
    }
    return textResult(QStringLiteral("Unknown tool: ") + name, true);
}

QJsonObject McpServer::served(const QJsonValue& answer, const QString& verb, const QString& object,
                              const QString& result)
{
    return servedText(ResultJson::render(answer), verb, object, result);
}

QJsonObject McpServer::servedText(const QString& text, const QString& verb, const QString& object,
                                  const QString& result)
{
    // A read that leaves no trace is never served: a writer holding the lock
    // past the busy time-out, a read-only or foreign database.
    if (!m_store->audit(verb, object, result, QStringLiteral("ok")))
        return textResult(QStringLiteral("Korvane is busy, try again"), true);
    return textResult(text, false);
}

QJsonObject McpServer::refused(const QString& text, const QString& verb, const QString& object,
                               const QString& result, const QString& severity)
{
    m_store->audit(verb, object, result, severity);
    return textResult(text, true);
}

QJsonObject McpServer::refusedSensitive(const QString& verb, const QString& path)
{
    return refused(QStringLiteral("Denied: sensitive path."), verb, path, QStringLiteral("denied · sensitive path"),
                   QStringLiteral("deny"));
}

ServedFile::Verdict McpServer::judgedOnDisk(const QString& path) const
{
    return ServedFile::judgePath(path, [&] { return m_store->throughFolder(path); });
}

QJsonObject McpServer::refusedFile(ServedFile::Verdict verdict, const QString& verb, const QString& path)
{
    if (verdict == ServedFile::Verdict::hardLinked)
        return refused(kHardLinked, verb, path, QStringLiteral("denied · hard link"), QStringLiteral("warn"));
    return refusedSensitive(verb, path);
}

QJsonObject McpServer::listFiles(const Args& a)
{
    const qint64 offset = a.intArg(QStringLiteral("offset"), 0);
    const qint64 limit = a.intArg(QStringLiteral("limit"), 200);
    const QJsonArray results = m_store->listFiles(offset, limit);
    const qint64 total = m_store->listedFileCount();
    return served(QJsonObject{{QStringLiteral("count"), results.size()},
                              {QStringLiteral("offset"), offset},
                              {QStringLiteral("results"), results},
                              {QStringLiteral("total"), total}},
                  QStringLiteral("list"),
                  QStringLiteral("offset %1").arg(offset) + kSep + QString::number(results.size())
                      + QStringLiteral(" of ") + QString::number(total));
}

QJsonObject McpServer::searchFiles(const Args& a)
{
    const QString query = a.str(QStringLiteral("query"));
    const QJsonArray results = m_store->searchFiles(query, a.intArg(QStringLiteral("limit"), 50));
    return served(QJsonObject{{QStringLiteral("count"), results.size()}, {QStringLiteral("results"), results}},
                  QStringLiteral("search"),
                  QStringLiteral("name~\"") + query + QLatin1Char('"') + kSep + QString::number(results.size())
                      + QStringLiteral(" hits"));
}

ReadGate::Opened McpServer::gated(const QString& path, ReadGate::Want want) const
{
    return ReadGate::open(path, m_store->shareOf(path), want);
}

bool McpServer::derivedServable(const QString& path) const
{
    const ReadGate::Share share = m_store->shareOf(path);
    const ReadGate::Opened file = ReadGate::open(path, share, ReadGate::Want::content);
    return file.allowed() || (file.outcome() == ReadGate::Outcome::missing && share.content);
}

QJsonObject McpServer::refusedGate(ReadGate::Outcome outcome, const QString& verb, const QString& path,
                                   const QString& notShared)
{
    switch (outcome) {
    case ReadGate::Outcome::sensitive:
        return refusedSensitive(verb, path);
    case ReadGate::Outcome::hardLinked:
        return refusedFile(ServedFile::Verdict::hardLinked, verb, path);
    case ReadGate::Outcome::namesOnly:
        return refused(QStringLiteral("Denied: content reads are off for this file (metadata only)."), verb, path,
                       QStringLiteral("denied · content reads off"), QStringLiteral("warn"));
    case ReadGate::Outcome::notRegular:
    case ReadGate::Outcome::missing:
        return refused(QStringLiteral("No on-device text could be extracted from this file type."), verb, path,
                       QStringLiteral("no extractor"), QStringLiteral("warn"));
    case ReadGate::Outcome::linked:
    case ReadGate::Outcome::notShared:
    case ReadGate::Outcome::allowed:
        break;
    }
    return refused(notShared, verb, path, QStringLiteral("denied · not allowlisted"), QStringLiteral("warn"));
}

QJsonObject McpServer::getMetadata(const Args& a)
{
    const QString path = a.str(QStringLiteral("path"));
    const QString verb = QStringLiteral("metadata");
    const QString notFound = QStringLiteral("Not found or not nominated.");
    if (SensitivePaths::isSensitive(path))
        return refusedSensitive(verb, path);
    // Name, size and dates are what any share gives; a file gone since keeps
    // what the index knew of it.
    const ReadGate::Opened file = gated(path, ReadGate::Want::names);
    if (!file.allowed() && file.outcome() != ReadGate::Outcome::missing)
        return refusedGate(file.outcome(), verb, path, notFound);
    auto meta = m_store->metadata(path);
    if (!meta)
        return refused(notFound, verb, path, QStringLiteral("denied · not allowlisted"), QStringLiteral("warn"));
    // The summary and how the text was read come from the content.
    if (!derivedServable(path)) {
        meta->remove(QStringLiteral("summary"));
        meta->remove(QStringLiteral("extraction_method"));
    }
    return served(*meta, verb, path);
}

QJsonObject McpServer::getSummary(const Args& a)
{
    const QString path = a.str(QStringLiteral("path"));
    const QString verb = QStringLiteral("summary");
    const QString none = QStringLiteral("No summary, or not nominated.");
    if (SensitivePaths::isSensitive(path))
        return refusedSensitive(verb, path);
    const ReadGate::Share share = m_store->shareOf(path);
    const ReadGate::Opened file = ReadGate::open(path, share, ReadGate::Want::content);
    const bool gone = file.outcome() == ReadGate::Outcome::missing && share.content;
    if (!file.allowed() && !gone)
        return refusedGate(file.outcome() == ReadGate::Outcome::notRegular ? ReadGate::Outcome::notShared
                                                                           : file.outcome(),
                           verb, path, none);
    const auto summary = m_store->summary(path);
    if (!summary)
        return refused(none, verb, path, QStringLiteral("denied · not allowlisted"), QStringLiteral("warn"));
    return servedText(*summary, verb, path, QStringLiteral("ok"));
}

QJsonObject McpServer::listTags(const Args&)
{
    const QStringList tags = m_store->tags([&](const QString& path) { return derivedServable(path); });
    return served(QJsonArray::fromStringList(tags), QStringLiteral("tags"),
                  QString::number(tags.size()) + QStringLiteral(" tags"));
}

QJsonObject McpServer::traversePackage(const Args& a)
{
    const QString path = a.str(QStringLiteral("path"));
    const QJsonArray members = m_store->packageMembers(path, 200);
    return served(QJsonObject{{QStringLiteral("count"), members.size()}, {QStringLiteral("members"), members}},
                  QStringLiteral("traverse"), path + kSep + QString::number(members.size()));
}

QJsonObject McpServer::readFileContent(const Args& a)
{
    const QString path = a.str(QStringLiteral("path"));
    const QString verb = QStringLiteral("read");
    const auto noText = [&] {
        return refused(QStringLiteral("No on-device text could be extracted from this file type."), verb, path,
                       QStringLiteral("no extractor"), QStringLiteral("warn"));
    };
    if (SensitivePaths::isSensitive(path))
        return refusedSensitive(verb, path);

    // From here on only the opened file counts: what it is, where it lies and
    // what it holds are all taken from the descriptor the gate opened without
    // following a link below the share, so a link swapped in since reaches nothing.
    const ReadGate::Opened file = gated(path, ReadGate::Want::content);
    if (!file.allowed())
        return refusedGate(file.outcome(), verb, path, QStringLiteral("Denied: not nominated."));
    QString refusal;
    const auto extracted = MCPContent::extract(file.descriptor(), file.realPath(), kReadMaxChars, &refusal);
    if (!extracted && !refusal.isEmpty())
        return refused(refusal, verb, path, QStringLiteral("not read · over the recognition limits"),
                       QStringLiteral("warn"));
    if (!extracted)
        return noText();
    return servedText(extracted->text, verb, path,
                      QStringLiteral("ok · ") + extracted->method + kSep
                          + QString::number(PlainText::graphemeCount(extracted->text)) + QStringLiteral(" chars"));
}
