// The map style panel's state: the recipe of one rendered map of the open
// project (read from the JSON file beside the picture), the style being
// edited, which controls the recipe's layer shows and the value texts, and a
// restyle of the map with the edited style. The panel never writes the recipe
// or the picture itself; a restyle goes through the studio (`restyle`).
//
// Main thread only.
#pragma once

#include "Model/Studio/MapStyle.h"
#include "Model/Studio/StudioState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>



class StudioMapStyleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    // The map picture's project-relative path ("media/<name>.png"); a change reloads.
    Q_PROPERTY(QString rel READ rel WRITE setRel NOTIFY relChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY relChanged)
    // Whether a recipe was read; without one the panel explains and offers nothing.
    Q_PROPERTY(bool hasRecipe READ hasRecipe NOTIFY recipeChanged)
    Q_PROPERTY(QString layer READ layer NOTIFY recipeChanged)
    Q_PROPERTY(QString valueField READ valueField NOTIFY recipeChanged)

    // The style being edited.
    Q_PROPERTY(QString gradient READ gradient WRITE setGradient NOTIFY styleChanged)
    Q_PROPERTY(bool reversed READ reversed WRITE setReversed NOTIFY styleChanged)
    Q_PROPERTY(QString scale READ scale WRITE setScale NOTIFY styleChanged)
    Q_PROPERTY(QString basemap READ basemap WRITE setBasemap NOTIFY styleChanged)
    Q_PROPERTY(double fillOpacity READ fillOpacity WRITE setFillOpacity NOTIFY styleChanged)
    Q_PROPERTY(double strokeOpacity READ strokeOpacity WRITE setStrokeOpacity NOTIFY styleChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY styleChanged)
    Q_PROPERTY(bool sizeByValue READ sizeByValue WRITE setSizeByValue NOTIFY styleChanged)
    Q_PROPERTY(double elevation READ elevation WRITE setElevation NOTIFY styleChanged)
    Q_PROPERTY(double coverage READ coverage WRITE setCoverage NOTIFY styleChanged)
    Q_PROPERTY(QString labelField READ labelField WRITE setLabelField NOTIFY styleChanged)
    Q_PROPERTY(double labelSize READ labelSize WRITE setLabelSize NOTIFY styleChanged)
    Q_PROPERTY(QString labelColor READ labelColor WRITE setLabelColor NOTIFY styleChanged)

    // Which controls the recipe's layer shows.
    Q_PROPERTY(bool showsStroke READ showsStroke NOTIFY recipeChanged)
    Q_PROPERTY(bool showsRadius READ showsRadius NOTIFY recipeChanged)
    Q_PROPERTY(QString radiusLabel READ radiusLabel NOTIFY recipeChanged)
    Q_PROPERTY(bool showsSizeBy READ showsSizeBy NOTIFY recipeChanged)
    Q_PROPERTY(QString sizeByLabel READ sizeByLabel NOTIFY recipeChanged)
    Q_PROPERTY(bool showsHexCells READ showsHexCells NOTIFY recipeChanged)
    Q_PROPERTY(bool showsLabels READ showsLabels NOTIFY recipeChanged)

    // The sliders' value texts.
    Q_PROPERTY(QString fillOpacityText READ fillOpacityText NOTIFY styleChanged)
    Q_PROPERTY(QString strokeOpacityText READ strokeOpacityText NOTIFY styleChanged)
    Q_PROPERTY(QString radiusText READ radiusText NOTIFY styleChanged)
    Q_PROPERTY(QString elevationText READ elevationText NOTIFY styleChanged)
    Q_PROPERTY(QString coverageText READ coverageText NOTIFY styleChanged)
    Q_PROPERTY(QString labelSizeText READ labelSizeText NOTIFY styleChanged)

    // The gradient chips: {name, colors (["#rrggbb", …]), selected}.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
    // True from Apply until the restyle has answered.
    Q_PROPERTY(bool applying READ applying NOTIFY applyingChanged)

public:
    using Restyle = std::function<void(const QString& rel, const MapStyle& style, std::function<void(bool ok)> done)>;

    explicit StudioMapStyleModel(QObject* parent = nullptr);

    static QString failureMessage()
    {
        return QStringLiteral("Couldn't restyle the map — is the source data still on disk?");
    }

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    QString rel() const { return m_rel; }
    void setRel(const QString& rel);
    QString fileName() const;

    const std::optional<MapRecipe>& recipe() const { return m_recipe; }
    const MapStyle& style() const { return m_style; }
    bool hasRecipe() const { return m_recipe.has_value(); }
    QString layer() const { return m_recipe ? m_recipe->layer : QString(); }
    QString valueField() const { return m_recipe ? m_recipe->valueField : QString(); }

    QString gradient() const { return m_style.gradient; }
    bool reversed() const { return m_style.reversed; }
    QString scale() const { return m_style.scale; }
    QString basemap() const { return m_style.basemap; }
    double fillOpacity() const { return m_style.fillOpacity; }
    double strokeOpacity() const { return m_style.strokeOpacity; }
    double radius() const { return m_style.radius; }
    bool sizeByValue() const { return m_style.sizeByValue; }
    double elevation() const { return m_style.elevation; }
    double coverage() const { return m_style.coverage; }
    QString labelField() const { return m_style.labelField; }
    double labelSize() const { return m_style.labelSize; }
    QString labelColor() const { return m_style.labelColor; }
    // The chip selection follows the gradient.
    void setGradient(const QString& v);
    void setReversed(bool v) { edit(&MapStyle::reversed, v); }
    void setScale(const QString& v) { edit(&MapStyle::scale, v); }
    void setBasemap(const QString& v) { edit(&MapStyle::basemap, v); }
    void setFillOpacity(double v) { edit(&MapStyle::fillOpacity, v); }
    void setStrokeOpacity(double v) { edit(&MapStyle::strokeOpacity, v); }
    void setRadius(double v) { edit(&MapStyle::radius, v); }
    void setSizeByValue(bool v) { edit(&MapStyle::sizeByValue, v); }
    void setElevation(double v) { edit(&MapStyle::elevation, v); }
    void setCoverage(double v) { edit(&MapStyle::coverage, v); }
    void setLabelField(const QString& v) { edit(&MapStyle::labelField, v); }
    void setLabelSize(double v) { edit(&MapStyle::labelSize, v); }
    void setLabelColor(const QString& v) { edit(&MapStyle::labelColor, v); }

    // The controls a layer shows (the layer compared exactly).
    static bool strokeShown(const QString& layer);
    static bool radiusShown(const QString& layer);
    static bool sizeByShown(const QString& layer, const QString& valueField);
    static bool hexCellsShown(const QString& layer);
    static bool labelsShown(const QString& layer);
    bool showsStroke() const { return hasRecipe() && strokeShown(layer()); }
    bool showsRadius() const { return hasRecipe() && radiusShown(layer()); }
    QString radiusLabel() const;
    bool showsSizeBy() const { return hasRecipe() && sizeByShown(layer(), valueField()); }
    QString sizeByLabel() const { return QStringLiteral("Size by ") + valueField(); }
    bool showsHexCells() const { return hasRecipe() && hexCellsShown(layer()); }
    bool showsLabels() const { return hasRecipe() && labelsShown(layer()); }

    // 0.85 → "85%", 0.125 → "13%" (halves away from zero).
    static QString pct(double x);
    // The whole part (cut toward zero), then " px": 6.9 → "6 px".
    static QString px(double x);
    // "flat" below 1, else the whole part and " m".
    static QString relief(double x);
    QString fillOpacityText() const { return pct(m_style.fillOpacity); }
    QString strokeOpacityText() const { return pct(m_style.strokeOpacity); }
    QString radiusText() const { return px(m_style.radius); }
    QString elevationText() const { return relief(m_style.elevation); }
    QString coverageText() const { return pct(m_style.coverage); }
    QString labelSizeText() const { return px(m_style.labelSize); }

    // The chip names: the five fixed ones, then the gradient library's.
    static QStringList chipNames();
    QVariantList chips() const;
    // The preview colours of a ramp with the studio's brand.
    QStringList swatch(const QString& name) const;
    bool applying() const { return m_applying; }

    // Reads the recipe of `rel` in the open project; unapplied edits go.
    Q_INVOKABLE void load();
    // Restyles the map with a copy of the current style; ends with `applied`
    // or `restyleFailed`. Nothing while a restyle runs.
    Q_INVOKABLE void apply();

    // Closes the panel: the studio styles no map any more.
    Q_INVOKABLE void close();

    // The restyle the panel asks for; unset: the studio's map restyle
    // (StudioState::restyleMap).
    Restyle restyle;

Q_SIGNALS:
    void studioChanged();
    void relChanged();
    void recipeChanged();
    void styleChanged();
    void chipsChanged();
    void applyingChanged();
    // After a successful restyle (the screen reloads the preview), and after
    // a failed one with the toast's text.
    void applied();
    void restyleFailed(const QString& message);

private:
    template <class T>
    void edit(T MapStyle::*field, const T& value)
    {
        if (m_style.*field == value)
            return;
        m_style.*field = value;
        Q_EMIT styleChanged();
    }
    void setApplying(bool applying);
    QString recipePicture() const;

    QPointer<StudioState> m_studio;
    QString m_rel;
    std::optional<MapRecipe> m_recipe;
    MapStyle m_style;
    bool m_applying = false;
};
