#include "Model/Assistant/MetadataAnswers.h"

#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace MetadataAnswers {

using QuestionRoutes::MetaQuery;

namespace {

// " pdf" for the group PDF; nothing without a group.
QString groupPart(const std::optional<QString>& group)
{
    return group ? QLatin1Char(' ') + group->toLower() : QString();
}

} // namespace

Read read(SQLiteStore& store, MetaQuery kind, const std::optional<QString>& group)
{
    Read r;
    switch (kind) {
    case MetaQuery::largest: r.rows = store.largestFiles(group, kListedFiles); break;
    case MetaQuery::smallest: r.rows = store.smallestFiles(group, kListedFiles); break;
    case MetaQuery::oldest: r.rows = store.oldestFiles(group, kListedFiles); break;
    case MetaQuery::newest: r.rows = store.newestFiles(group, kListedFiles); break;
    case MetaQuery::count:
    case MetaQuery::totalSize:
        r.count = store.metaCount(group);
        r.totalSize = store.metaTotalSize(group);
        break;
    }
    if (r.rows.size() > size_t(kListedFiles))
        r.rows.resize(size_t(kListedFiles));
    return r;
}

QString text(MetaQuery kind, const std::optional<QString>& group, const Read& read)
{
    const QString g = groupPart(group);
    if (kind == MetaQuery::count)
        return QStringLiteral("You have **") + groupedNumber(read.count) + QStringLiteral("**") + g
               + QStringLiteral(" files indexed, totalling ") + byteSizeOrDash(read.totalSize) + QLatin1Char('.');
    if (kind == MetaQuery::totalSize)
        return QStringLiteral("Your") + g + QStringLiteral(" indexed files total **") + byteSizeOrDash(read.totalSize)
               + QStringLiteral("** across ") + groupedNumber(read.count) + QStringLiteral(" files.");

    if (read.rows.empty())
        return QStringLiteral("I couldn't find any") + g + QStringLiteral(" files in the index yet.");
    const ScannedFile& first = read.rows.front();
    const QString lead = QStringLiteral("Across your indexed files, ");
    const QString more = QStringLiteral(". A few more are shown below.");
    switch (kind) {
    case MetaQuery::largest:
    case MetaQuery::smallest:
        return lead + (kind == MetaQuery::largest ? QStringLiteral("the largest") : QStringLiteral("the smallest")) + g
               + QStringLiteral(" file is **") + first.name + QStringLiteral("** at ") + byteSizeOrDash(first.size) + more;
    case MetaQuery::oldest:
        return lead + QStringLiteral("the oldest") + g + QStringLiteral(" file is **") + first.name
               + QStringLiteral("**, last modified ") + fileDateText(first.modified) + more;
    default:
        return lead + QStringLiteral("the most recent") + g + QStringLiteral(" file is **") + first.name
               + QStringLiteral("**, modified ") + fileDateText(first.modified) + more;
    }
}

ChatMsg message(MetaQuery kind, const std::optional<QString>& group, const Read& read)
{
    ChatMsg msg;
    msg.role = ChatMsg::Role::assistant;
    msg.text = text(kind, group, read);
    for (const ScannedFile& f : read.rows)
        msg.files << f;
    return msg;
}

void answer(SQLiteStore& store, MetaQuery kind, const std::optional<QString>& group, QObject* context,
            std::function<void(ChatMsg)> done)
{
    auto promise = std::make_shared<QPromise<Read>>();
    QFuture<Read> future = promise->future();
    promise->start();
    future.then(context, [kind, group, done = std::move(done)](const Read& r) { done(message(kind, group, r)); });
    QThreadPool::globalInstance()->start([promise, &store, kind, group] {
        promise->addResult(read(store, kind, group));
        promise->finish();
    });
}

} // namespace MetadataAnswers
