#include "Model/Models/ImageMeta.h"

#include <QStringList>
#include <QVariantMap>

std::optional<QString> ImageMeta::cameraLabel() const
{
    QStringList parts;
    if (make && !make->isEmpty())
        parts << *make;
    if (model && !model->isEmpty())
        parts << *model;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> ImageMeta::settingsLabel() const
{
    QStringList parts;
    if (fNumber)
        parts << QString::asprintf("\u0192/%.1f", *fNumber);
    if (exposure)
        parts << *exposure;
    if (iso)
        parts << QStringLiteral("ISO ") + QString::number(*iso);
    if (focalMM)
        parts << QString::asprintf("%.0fmm", *focalMM);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool ImageMeta::hasContent() const
{
    return make.has_value() || model.has_value() || lat.has_value() || takenAt.has_value()
        || lens.has_value();
}

namespace {

QVariant text(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

QVariant toQml(const ImageMeta& v)
{
    auto num = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
    return QVariantMap{{"make", text(v.make)},
                       {"model", text(v.model)},
                       {"lens", text(v.lens)},
                       {"iso", num(v.iso)},
                       {"fNumber", num(v.fNumber)},
                       {"exposure", text(v.exposure)},
                       {"focalMM", num(v.focalMM)},
                       {"takenAt", num(v.takenAt)},
                       {"lat", num(v.lat)},
                       {"lon", num(v.lon)},
                       {"place", text(v.place)},
                       {"width", num(v.width)},
                       {"height", num(v.height)},
                       {"cameraLabel", text(v.cameraLabel())},
                       {"settingsLabel", text(v.settingsLabel())}};
}
