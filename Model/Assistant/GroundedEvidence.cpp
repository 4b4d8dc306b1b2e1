#include "Model/Assistant/GroundedEvidence.h"

#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Store/SQLiteStore.h"

#include <QHash>

namespace GroundedEvidence {

namespace {

constexpr int kDescribedTags = 8;

QString plural(qint64 n) { return n == 1 ? QString() : QStringLiteral("s"); }

// The photo block first in the evidence, when any photo carries a place.
std::optional<QString> photoBlock(SQLiteStore& store, const QString& question, QList<ScannedFile>& photos)
{
    const SQLiteStore::PhotoLocations locations = store.photoLocations(photoPlaceLimit);
    if (locations.geotagged < 1)
        return std::nullopt;
    QStringList places;
    for (const auto& [place, count] : locations.places)
        places << place;
    const QStringList hits = AssistantQueryParser::placeHits(question, places);
    if (!hits.isEmpty()) {
        for (const ScannedFile& f : store.photosAt(hits, photoMatchLimit))
            photos << f;
        QStringList names;
        for (const ScannedFile& f : photos.mid(0, namesListed))
            names << f.name;
        return QStringLiteral("PHOTOS MATCHING ") + hits.join(QStringLiteral(", ")) + QStringLiteral(" — ")
            + QString::number(photos.size()) + QStringLiteral(" found: ") + names.join(QStringLiteral(", "));
    }
    QStringList entries;
    for (const auto& [place, count] : locations.places)
        entries << place + QStringLiteral(" — ") + QString::number(count) + QStringLiteral(" photo") + plural(count);
    return QStringLiteral("PHOTO LOCATIONS (from ") + QString::number(locations.geotagged)
        + QStringLiteral(" geotagged of ") + QString::number(locations.total)
        + QStringLiteral(" photos' GPS metadata):\n")
        + entries.join(QStringLiteral("; "));
}

} // namespace

std::optional<QString> describe(SQLiteStore& store, const ScannedFile& file, const ChatGrounding::DateStyle& dates)
{
    if (std::optional<QString> photo = ChatGrounding::imagePassage(file, store.imageMeta(file.path), dates))
        return photo;
    const std::optional<SQLiteStore::Analysis> analysis = store.analysis(file.path);
    if (!analysis || analysis->summary.isEmpty())
        return std::nullopt;
    QString line = QStringLiteral("Indexed summary: ") + analysis->summary;
    if (!analysis->entities.isEmpty())
        line += QStringLiteral(" · Tags: ") + analysis->entities.mid(0, kDescribedTags).join(QStringLiteral(", "));
    return line;
}

Evidence gather(const Question& q, const Readers& readers)
{
    Evidence out;
    if (!readers.store)
        return out;
    SQLiteStore& store = *readers.store;

    if (q.photoQuestion)
        if (std::optional<QString> block = photoBlock(store, q.question, out.photos))
            out.blocks << *block;

    // Only files the assistant may read are quoted, each at its resolved path.
    QHash<QString, QString> realPaths;
    std::vector<ScannedFile> documents;
    std::vector<qint64> ids;
    for (const ScannedFile& f : q.documents) {
        const std::optional<QString> real = readers.readablePath ? readers.readablePath(f.path) : f.path;
        if (!real)
            continue;
        realPaths.insert(f.path, *real);
        documents.push_back(f);
        ids.push_back(f.id);
    }
    if (!documents.empty()) {
        Retrieval::Readers retrieval = readers.retrieval;
        const Retrieval::Extractor extract = readers.retrieval.extract;
        retrieval.extract = [&](const QString& path, const QString& ext) -> std::optional<QString> {
            const auto real = realPaths.constFind(path);
            if (!extract || real == realPaths.constEnd())
                return std::nullopt;
            return extract(*real, ext);
        };
        const Retrieval::MetaFor metaFor = [&](const ScannedFile& f) { return describe(store, f, readers.dates); };
        for (const Retrieval::Passage& p : Retrieval::passages(q.question, documents, store.embeddings(ids), {},
                                                               q.limits.files, q.limits.passages, metaFor, retrieval))
            out.blocks << QStringLiteral("[") + p.name + QStringLiteral("]\n") + p.text;
    }

    if (q.withManifest && readers.manifest)
        out.manifest = readers.manifest(q.documents, q.cloud);
    return out;
}

} // namespace GroundedEvidence
