#include "Model/Enrichment/EnrichListModels.h"

#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"

#include <algorithm>

namespace {

QString jobStatus(EnrichJob::Status s)
{
    static const char* const names[] = {"queued", "running", "done", "cancelled", "failed"};
    return QString::fromLatin1(names[int(s)]);
}

QString resultState(EnrichResult::State s)
{
    static const char* const names[] = {"done", "running", "queued"};
    return QString::fromLatin1(names[int(s)]);
}

QVariant optionalText(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant::fromValue(nullptr); }

} // namespace

QVariant toQml(const ExtractOption& v)
{
    return QVariantMap{{"id", toQml(v.id)},
                       {"title", v.title},
                       {"meta", v.meta},
                       {"metaHighlight", v.metaHighlight},
                       {"on", v.on}};
}

QVariant toQml(const EnrichJob& v)
{
    return QVariantMap{{"id", toQml(v.id)},
                       {"label", v.label},
                       {"detail", v.detail},
                       {"terms", v.terms},
                       {"group", optionalText(v.group)},
                       {"scope", optionalText(v.scope)},
                       {"allTypes", v.allTypes},
                       {"total", v.total},
                       {"done", v.done},
                       {"status", jobStatus(v.status)},
                       {"message", v.message}};
}

QVariant toQml(const EnrichResult& v)
{
    return QVariantMap{{"id", toQml(v.id)},
                       {"file", FileRowModel::toMap(v.file)},
                       {"preview", v.preview},
                       {"extractable", v.extractable},
                       {"tags", v.tags},
                       {"entities", v.entities},
                       {"method", v.method},
                       {"embedded", v.embedded},
                       {"summary", v.summary},
                       {"state", resultState(v.state)}};
}

// ---- the job queue ----

EnrichJobModel::EnrichJobModel(QObject* parent) : RowListModel<EnrichJob>(parent) {}

QHash<int, QByteArray> EnrichJobModel::roleNames() const
{
    return {{IdRole, "jobId"},   {LabelRole, "label"},       {DetailRole, "detail"},
            {StatusRole, "status"}, {TotalRole, "total"},    {DoneRole, "done"},
            {ProgressRole, "progress"}, {MessageRole, "message"}, {ScopeRole, "scope"},
            {JobRole, "job"}};
}

QVariant EnrichJobModel::data(const QModelIndex& index, int role) const
{
    const EnrichJob* j = rowAt(index);
    if (!j)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return j->label;
    case IdRole:
        return toQml(j->id);
    case DetailRole:
        return j->detail;
    case StatusRole:
        return jobStatus(j->status);
    case TotalRole:
        return j->total;
    case DoneRole:
        return j->done;
    case ProgressRole:
        return j->total > 0 ? std::min(1.0, double(j->done) / double(j->total)) : 0.0;
    case MessageRole:
        return j->message;
    case ScopeRole:
        return optionalText(j->scope);
    case JobRole:
        return toQml(*j);
    default:
        return {};
    }
}

void EnrichJobModel::setJobs(const QList<EnrichJob>& jobs)
{
    // Jobs compare by id alone, so the values are compared as QML reads them.
    replaceRows(
        jobs, [](const EnrichJob& a, const EnrichJob& b) { return a.id == b.id; },
        [](const EnrichJob& a, const EnrichJob& b) { return toQml(a) == toQml(b); }, [this] { Q_EMIT countChanged(); });
}

QVariantMap EnrichJobModel::get(int row) const
{
    return row >= 0 && row < m_rows.size() ? toQml(m_rows.at(row)).toMap() : QVariantMap();
}

// ---- the results feed ----

EnrichResultModel::EnrichResultModel(QObject* parent) : RowListModel<EnrichResult>(parent) {}

QHash<int, QByteArray> EnrichResultModel::roleNames() const
{
    return {{IdRole, "resultId"},       {FileRole, "file"},         {NameRole, "name"},
            {PathRole, "path"},         {PreviewRole, "preview"},   {MethodRole, "method"},
            {SummaryRole, "summary"},   {TagsRole, "tags"},         {EntitiesRole, "entities"},
            {EmbeddedRole, "embedded"}, {ExtractableRole, "extractable"}, {StateRole, "state"},
            {BodyRole, "body"},         {BodyIsNoteRole, "bodyIsNote"}, {ChipsRole, "chips"}};
}

QVariant EnrichResultModel::data(const QModelIndex& index, int role) const
{
    const EnrichResult* r = rowAt(index);
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r->file.name;
    case IdRole:
        return toQml(r->id);
    case FileRole:
        return FileRowModel::toMap(r->file);
    case PathRole:
        return r->file.path;
    case PreviewRole:
        return r->preview;
    case MethodRole:
        return r->method;
    case SummaryRole:
        return r->summary;
    case TagsRole:
        return r->tags;
    case EntitiesRole:
        return r->entities;
    case EmbeddedRole:
        return r->embedded;
    case ExtractableRole:
        return r->extractable;
    case StateRole:
        return resultState(r->state);
    case BodyRole:
        return body(*r);
    case BodyIsNoteRole:
        return bodyIsNote(*r);
    case ChipsRole:
        return chips(*r);
    default:
        return {};
    }
}

void EnrichResultModel::setResults(const QList<EnrichResult>& results)
{
    // A result never changes once made: the same ids in the same order are the same rows.
    replaceRows(
        results, [](const EnrichResult& a, const EnrichResult& b) { return a.id == b.id; },
        [](const EnrichResult&, const EnrichResult&) { return true; }, [this] { Q_EMIT countChanged(); });
}

QVariantMap EnrichResultModel::get(int row) const
{
    return row >= 0 && row < m_rows.size() ? toQml(m_rows.at(row)).toMap() : QVariantMap();
}

bool EnrichResultModel::bodyIsNote(const EnrichResult& r) { return r.summary.isEmpty() && r.preview.isEmpty(); }

QString EnrichResultModel::body(const EnrichResult& r)
{
    if (!r.summary.isEmpty())
        return r.summary;
    if (!r.preview.isEmpty())
        return r.preview;
    return r.extractable ? QStringLiteral("Reading on-device…") : QStringLiteral("Metadata only (binary format).");
}

QStringList EnrichResultModel::chips(const EnrichResult& r)
{
    return (r.tags + r.entities).mid(0, maxChips);
}

QString EnrichResultModel::moreText(qint64 count, qint64 shown)
{
    if (shown >= count)
        return {};
    return QStringLiteral("Show more (") + groupedNumber(count - shown) + QStringLiteral(" older)");
}

QString EnrichResultModel::shownCaption(qint64 count, qint64 shown)
{
    return QStringLiteral("Showing the most recent ") + groupedNumber(std::min(count, shown)) +
           QStringLiteral(" of ") + groupedNumber(count) + QStringLiteral(".");
}
