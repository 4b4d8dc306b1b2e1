/*
 * Reads the recipe of one map picture into an editable style, passes a copy of that style to a
 * restyle, and derives the control visibility, value texts and gradient chips from it. A new
 * studio or a new path both lead to load(), which replaces the recipe and the style together.
 * Edits then stay in m_style, and the recipe in memory takes them over only after apply() has
 * succeeded.
 */
#include "Model/Studio/StudioMapStyleModel.h"

#include "Model/Studio/MapRenderer.h"
#include "Model/Studio/StudioState.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

StudioMapStyleModel::StudioMapStyleModel(QObject* parent) : QObject(parent) {}

void StudioMapStyleModel::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    // Without this the old studio's brandChanged would go on refreshing the chips, and returning
    // to that studio later would connect it twice.
    if (m_studio)
        disconnect(m_studio, nullptr, this, nullptr);
    m_studio = studio;
    // The "brand" chip draws the studio's brand.
    if (studio)
        connect(studio, &StudioState::brandChanged, this, &StudioMapStyleModel::chipsChanged);
    Q_EMIT studioChanged();
    // Runs for a null studio too: recipePicture() is then empty, so the recipe is cleared and the
    // style goes back to its defaults.
    load();
}

void StudioMapStyleModel::setRel(const QString& rel)
{
    if (m_rel == rel)
        return;
    m_rel = rel;
    Q_EMIT relChanged();
    load();
}

QString StudioMapStyleModel::fileName() const { return QFileInfo(m_rel).fileName(); }

void StudioMapStyleModel::setGradient(const QString& v)
{
    if (m_style.gradient == v)
        return;
    // Written here rather than through edit() because each chip carries a selected flag, so a
    // second signal is needed.
    m_style.gradient = v;
    Q_EMIT styleChanged();
    Q_EMIT chipsChanged();
}

QString StudioMapStyleModel::recipePicture() const
{
    if (!m_studio)
        return {};
    const QString folder = m_studio->projectFolder();
    if (folder.isEmpty() || m_rel.isEmpty())
        return {};
    // Only a path inside the project folder is read.
    const QString clean = QDir::cleanPath(m_rel);
    // cleanPath has already folded inner steps, so only a leading ".." can remain:
    // "media/../../a.png" becomes "../a.png" and is refused, "media/../a.png" becomes "a.png" and
    // passes. A plain name such as "..a.png" is allowed.
    if (QDir::isAbsolutePath(clean) || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return {};
    return folder + QLatin1Char('/') + clean;
}

void StudioMapStyleModel::load()
{
    const QString picture = recipePicture();
    m_recipe = picture.isEmpty() ? std::nullopt : MapRecipe::read(picture);
    // With no recipe the style falls back to the defaults, so nothing of the previous map stays in
    // the controls. Both members are set before the first signal, so a handler sees a matching
    // pair.
    m_style = m_recipe ? m_recipe->style : MapStyle();
    Q_EMIT recipeChanged();
    Q_EMIT styleChanged();
    Q_EMIT chipsChanged();
}

void StudioMapStyleModel::setApplying(bool applying)
{
    if (m_applying == applying)
        return;
    m_applying = applying;
    Q_EMIT applyingChanged();
}

void StudioMapStyleModel::apply()
{
    if (m_applying)
        return;
    // Must come before the restyle starts: done can run at once, as in the last branch below, and
    // a flag raised after it would stay set and block each later apply().
    setApplying(true);
    const QString rel = m_rel;
    const MapStyle style = m_style;
    QPointer<StudioMapStyleModel> self(this);
    auto done = [self, style](bool ok) {
        // A restyle runs to its end; a panel closed meanwhile hears nothing.
        if (!self)
            return;
        // Cleared before either outcome is signalled, so a handler may call apply() again straight
        // away.
        self->setApplying(false);
        if (!ok) {
            Q_EMIT self->restyleFailed(failureMessage());
            return;
        }
        // Takes the style captured at the start, not m_style, which may have been edited while the
        // restyle ran.
        if (self->m_recipe)
            self->m_recipe->style = style;
        Q_EMIT self->applied();
    };
    // A restyle function set on the model wins over the studio. With neither, done(false) still
    // reports a failure and lowers the flag.
    if (restyle)
        restyle(rel, style, done);
    else if (m_studio)
        m_studio->restyleMap(rel, style, done);
    else
        done(false);
}

void StudioMapStyleModel::close()
{
    if (m_studio)
        m_studio->setMapStyling(std::nullopt);
}

// Written as an exclusion, so a layer name not known here gets the stroke controls; radiusShown()
// lists its layers and hides the control for unknown ones.
bool StudioMapStyleModel::strokeShown(const QString& layer) { return layer != QLatin1String("heatmap"); }

bool StudioMapStyleModel::radiusShown(const QString& layer)
{
    return layer == QLatin1String("points") || layer == QLatin1String("heatmap") || layer == QLatin1String("arcs");
}

bool StudioMapStyleModel::sizeByShown(const QString& layer, const QString& valueField)
{
    // Sizing needs a field to size by: "points" with an empty valueField shows no such control.
    return (layer == QLatin1String("points") || layer == QLatin1String("arcs")) && !valueField.isEmpty();
}

bool StudioMapStyleModel::hexCellsShown(const QString& layer) { return layer == QLatin1String("h3"); }

bool StudioMapStyleModel::labelsShown(const QString& layer)
{
    return layer != QLatin1String("arcs") && layer != QLatin1String("heatmap");
}

QString StudioMapStyleModel::radiusLabel() const
{
    return layer() == QLatin1String("arcs") ? QStringLiteral("Base width") : QStringLiteral("Radius");
}

namespace {

// The whole part of a value as text; values beyond a 64-bit integer (or not
// numbers) are written as the number itself.
QString wholePart(double x)
{
    const double t = std::trunc(x);
    // Converting a double outside the qint64 range, or a NaN, is undefined in C++. The bound lies
    // just under 2^63 (about 9.223e18), so 1e19 takes this branch and reads "1e+19".
    if (!std::isfinite(t) || std::fabs(t) >= 9.2e18)
        return QString::number(x, 'g', 6);
    return QString::number(qint64(t));
}

} // namespace

// Rounding comes before the cut in wholePart(): 0.29 * 100 is slightly below 29 in binary and
// would otherwise show as "28%".
QString StudioMapStyleModel::pct(double x) { return wholePart(std::round(x * 100)) + QLatin1Char('%'); }

QString StudioMapStyleModel::px(double x) { return wholePart(x) + QStringLiteral(" px"); }

QString StudioMapStyleModel::relief(double x)
{
    return x < 1 ? QStringLiteral("flat") : wholePart(x) + QStringLiteral(" m");
}

QStringList StudioMapStyleModel::chipNames()
{
    QStringList names{QStringLiteral("brand"), QStringLiteral("viridis"), QStringLiteral("magma"),
                      QStringLiteral("plasma"), QStringLiteral("turbo")};
    names << MapRenderer::gradientNames();
    return names;
}

QStringList StudioMapStyleModel::swatch(const QString& name) const
{
    QStringList brandColors;
    // Without a studio or a brand the list stays empty, and the ramp is still asked for.
    if (m_studio) {
        if (const std::optional<BrandKit> kit = m_studio->brand())
            brandColors = kit->colors;
    }
    QStringList colors;
    // Each component is padded to two hex digits, so 255, 10, 0 gives "#ff0a00"; this relies on
    // components from 0 to 255.
    for (const MapRenderer::Stop& stop : MapRenderer::rampStops(name, brandColors))
        colors << QStringLiteral("#%1%2%3")
                      .arg(stop[0], 2, 16, QLatin1Char('0'))
                      .arg(stop[1], 2, 16, QLatin1Char('0'))
                      .arg(stop[2], 2, 16, QLatin1Char('0'));
    return colors;
}

QVariantList StudioMapStyleModel::chips() const
{
    QVariantList list;
    // The selection ignores case, so a recipe's "Viridis" marks the "viridis" chip. A gradient
    // that matches no name leaves all chips unselected.
    for (const QString& name : chipNames())
        list << QVariantMap{{QStringLiteral("name"), name},
                            {QStringLiteral("colors"), swatch(name)},
                            {QStringLiteral("selected"), name.compare(m_style.gradient, Qt::CaseInsensitive) == 0}};
    return list;
}
