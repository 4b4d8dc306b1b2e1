// The map restyle: a map figure of the media is drawn again from the recipe
// saved beside it, with a new style. The PNG is replaced in place, so every
// page showing it shows the new look under the same path, and the recipe
// takes the new style; the document's versions are not touched. Data are
// loaded off the main thread; nothing on disk changes unless the render
// succeeds.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/MapRestyle.h"
#include "Model/Studio/StudioTools.h"

#include <QCoreApplication>
#include <QPointer>

#include <thread>

void StudioState::restyleMap(const QString& mediaPath, const MapStyle& style, std::function<void(bool)> done)
{
    const std::optional<QString> png = MapRestyle::mediaFile(projectFolder(), mediaPath);
    if (!png) {
        done(false);
        return;
    }
    std::optional<MapRecipe> recipe = MapRecipe::read(*png);
    if (!recipe) {
        done(false);
        return;
    }
    recipe->style = MapRestyle::sanitised(style);
    const std::optional<BrandKit> kit = brand();
    const MapRenderer::Ramp ramp = MapRenderer::rampStops(recipe->style.gradient, kit ? kit->colors : QStringList());

    const auto loadRows = m_services.loadRows;
    QPointer<StudioState> self(this);
    const MapRecipe taken = *recipe;
    const QString target = *png;
    std::thread([self, taken, target, ramp, loadRows, done = std::move(done)] {
        QList<QJsonObject> rows;
        QString geojson;
        bool loaded = false;
        if (MapRestyle::isGeoJson(taken)) {
            if (const std::optional<QString> text = MapRestyle::readGeoJson(taken.dataPath)) {
                geojson = *text;
                loaded = true;
            }
        } else {
            const QString h3 = MapRestyle::rowH3Field(taken);
            const std::optional<QList<QJsonObject>> got =
                loadRows ? loadRows(taken.dataPath, h3) : StudioTools::loadRows(taken.dataPath, h3);
            if (got && !got->isEmpty()) {
                rows = *got;
                loaded = true;
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, taken, target, ramp, loaded, rows, geojson, done] {
                if (!self || !loaded) {
                    done(false);
                    return;
                }
                const MapRenderer::Spec spec = MapRestyle::renderSpec(taken, rows, geojson, ramp);
                auto rendered = [taken, target, done](bool ok) {
                    if (ok)
                        taken.write(target);
                    done(ok);
                };
                if (self->m_services.renderMap)
                    self->m_services.renderMap(spec, target, rendered);
                else
                    MapRenderer::shared().render(spec, target, rendered);
            },
            Qt::QueuedConnection);
    }).detach();
}

void StudioState::restyleMap(const QString& mediaPath, const QVariantMap& style)
{
    QPointer<StudioState> self(this);
    restyleMap(mediaPath, MapRestyle::fromVariantMap(style), [self, mediaPath](bool ok) {
        if (self)
            Q_EMIT self->mapRestyled(mediaPath, ok);
    });
}
