/*
 * Builds one sentence from a photo's metadata by collecting the known facts in a fixed order and
 * joining them with commas.
 */
#include "Model/Engines/ChatGrounding.h"

#include <QDateTime>
#include <QStringList>

namespace ChatGrounding {

std::optional<QString> imagePassage(const ScannedFile& file, const std::optional<ImageMeta>& meta,
                                    const DateStyle& dates)
{
    if (!meta || !meta->hasContent())
        return std::nullopt;
    QStringList parts;
    if (meta->place && !meta->place->isEmpty())
        parts << QStringLiteral("taken in ") + *meta->place;
    if (meta->lat && meta->lon)
        parts << QStringLiteral("GPS ") + QString::asprintf("%.5f, %.5f", *meta->lat, *meta->lon);
    if (meta->takenAt) {
        // The zone decides the day: 23:30 UTC on 16 December is already the 17th in a UTC+1 zone.
        const QDate day = QDateTime::fromSecsSinceEpoch(qint64(*meta->takenAt), dates.zone).date();
        parts << QStringLiteral("on ") + dates.locale.toString(day, QStringLiteral("d MMM yyyy"));
    }
    if (const std::optional<QString> camera = meta->cameraLabel())
        parts << QStringLiteral("with ") + *camera;
    // Metadata can have content and still yield none of the parts above.
    if (parts.isEmpty())
        return std::nullopt;
    return QStringLiteral("Photo ") + file.name + QStringLiteral(": ") + parts.join(QStringLiteral(", "))
        + QLatin1Char('.');
}

} // namespace ChatGrounding
