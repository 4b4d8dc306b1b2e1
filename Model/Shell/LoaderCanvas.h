// The Quick item that draws the animated grid loader (`LoaderCanvas` of
// Korvane.Shell; Theme/KorvaneLoader.qml wraps it with its frame timeline).
// It holds the shared grid of its density and pattern and paints the frame of
// the clock reading at paint time; `tick()` asks for the next frame.
#pragma once

#include <QtQml/qqmlregistration.h>
#include "Model/Shell/LoaderGeometry.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

#include <memory>
#include <optional>

class LoaderCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Absent (undefined or null): looping. A number: that much progress.
    Q_PROPERTY(QVariant progress READ progressValue WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(int density READ density WRITE setDensity NOTIFY changed)
    // "mesh", "crystal" or "scan"; anything else draws as "mesh".
    Q_PROPERTY(QString variation READ variation WRITE setVariation NOTIFY changed)
    Q_PROPERTY(double buildSeconds READ buildSeconds WRITE setBuildSeconds NOTIFY changed)
    // Follows the desktop's animation setting until set.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    // False while the picture cannot change (no redraws needed).
    Q_PROPERTY(bool animating READ animating NOTIFY changed)

public:
    explicit LoaderCanvas(QQuickItem* parent = nullptr);

    QVariant progressValue() const;
    void setProgress(const QVariant& value);
    std::optional<double> progress() const { return m_progress; }
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& c);
    int density() const { return m_density; }
    void setDensity(int d);
    QString variation() const { return KorvaneLoader::rawValue(m_variation); }
    void setVariation(const QString& raw);
    double buildSeconds() const { return m_buildSeconds; }
    void setBuildSeconds(double seconds);
    bool reduceMotion() const;
    void setReduceMotion(bool on);
    bool animating() const { return !KorvaneLoader::paused(m_progress, reduceMotion()); }

    // The grid this loader draws (shared with every loader of its kind).
    std::shared_ptr<const KorvaneLoader::Geometry> geometry() const { return m_geometry; }
    // The phase at clock `t` (seconds since 2001-01-01 UTC).
    KorvaneLoader::Phase phaseAt(double t) const;

    Q_INVOKABLE void tick() { update(); }
    void paint(QPainter* painter) override;

    // The desktop's "reduce animations" preference as last read, unless the
    // environment variable KORVANE_REDUCE_MOTION says yes or no.
    static bool systemReduceMotion();
    static constexpr const char* reduceMotionVariable = "KORVANE_REDUCE_MOTION";
    // "1", "true", "yes": still; "0", "false", "no": animated; else no say.
    static std::optional<bool> motionOverride(const QString& value);

signals:
    void changed();

private:
    void regrid();

    std::optional<double> m_progress;
    QColor m_accent = QColor(0x4f, 0x8c, 0xff);
    int m_density = 12;
    KorvaneLoader::Variation m_variation = KorvaneLoader::Variation::mesh;
    double m_buildSeconds = 6;
    std::optional<bool> m_reduceMotion;
    std::shared_ptr<const KorvaneLoader::Geometry> m_geometry;
};
