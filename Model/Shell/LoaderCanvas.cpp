/*
 * Connects the loader's drawing code to Qt Quick and to the desktop's animation setting. Setters
 * store a value, refetch the shared grid when density or pattern changes, emit the one changed()
 * signal and request a repaint. paint() then works out the phase from the wall clock, so the item
 * keeps no animation state and looping loaders with equal build times run in step.
 * MotionPreference is shared by the whole process and tells the canvases when the desktop setting
 * changes.
 */
#include "Model/Shell/LoaderCanvas.h"

#include "Model/Models/Vesperin.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QPainter>

namespace {

// The desktop's animation switch, read through the settings portal
// ("org.gnome.desktop.interface enable-animations"); animations stay on when
// no portal answers.
class MotionPreference : public QObject {
    Q_OBJECT
public:
    static MotionPreference& instance()
    {
        // Created on first use, which also starts the portal query, and never deleted, so it
        // outlives the canvases connected to it.
        static auto* self = new MotionPreference;
        return *self;
    }
    bool reduce() const { return m_reduce; }

signals:
    void reduceChanged();

private slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
    {
        if (ns == kNamespace && key == kKey)
            apply(value.variant());
    }

private:
    inline static const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    inline static const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    inline static const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
    inline static const QString kKey = QStringLiteral("enable-animations");

    MotionPreference()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Subscribes before reading, so a change made while the read is under way is not missed.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << kNamespace << kKey;
        // The call is asynchronous so that creating the first loader does not wait for the portal.
        // Until a reply comes, or if it fails within the two seconds, animations count as enabled.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QVariant> reply = *w;
            if (!reply.isError())
                apply(reply.value());
            w->deleteLater();
        });
    }

    void apply(QVariant v)
    {
        // The portal's Read wraps its value in a second variant while SettingChanged sends a
        // single one, so the layers are peeled until a plain value is left.
        while (v.canConvert<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        if (v.typeId() != QMetaType::Bool)
            return;
        // The setting says whether animations are enabled, so false there means reduce here.
        const bool reduce = !v.toBool();
        if (reduce == m_reduce)
            return;
        m_reduce = reduce;
        emit reduceChanged();
    }

    bool m_reduce = false;
};

} // namespace

LoaderCanvas::LoaderCanvas(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_accent(Vesperin::instance()->aurora())
{
    setAntialiasing(true);
    // Must run before the first paint, which dereferences the grid.
    regrid();
    connect(&MotionPreference::instance(), &MotionPreference::reduceChanged, this, [this] {
        // A canvas with its own reduceMotion value does not depend on the desktop's, so nothing
        // changes for it.
        if (!m_reduceMotion) {
            emit changed();
            update();
        }
    });
}

std::optional<bool> LoaderCanvas::motionOverride(const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    return std::nullopt;
}

bool LoaderCanvas::systemReduceMotion()
{
    // Read on every frame decision, so a session without a desktop portal
    // (or a person who wants it still) can set it for this run alone.
    if (const std::optional<bool> forced = motionOverride(qEnvironmentVariable(reduceMotionVariable)))
        return *forced;
    return MotionPreference::instance().reduce();
}

QVariant LoaderCanvas::progressValue() const
{
    return m_progress ? QVariant(*m_progress) : QVariant();
}

void LoaderCanvas::setProgress(const QVariant& value)
{
    std::optional<double> next;
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Undefined, null, text that is not a number and NaN all mean looping. NaN must not be stored,
    // since it never equals itself and each later set would look like a change.
    if (value.isValid() && !value.isNull() && ok && !std::isnan(v))
        next = v;
    if (next == m_progress)
        return;
    m_progress = next;
    emit changed();
    update();
}

void LoaderCanvas::setAccent(const QColor& c)
{
    if (c == m_accent)
        return;
    m_accent = c;
    emit changed();
    update();
}

void LoaderCanvas::setDensity(int d)
{
    // Clamped before the comparison, so setting 0 on a density of 1 changes nothing.
    d = std::max(d, 1);
    if (d == m_density)
        return;
    m_density = d;
    regrid();
    emit changed();
}

void LoaderCanvas::setVariation(const QString& raw)
{
    const KorvaneLoader::Variation v = KorvaneLoader::variationFromRaw(raw).value_or(KorvaneLoader::Variation::mesh);
    if (v == m_variation)
        return;
    m_variation = v;
    regrid();
    emit changed();
}

void LoaderCanvas::setBuildSeconds(double seconds)
{
    // Written as !(seconds > 0) so that NaN is refused along with zero and negatives; the old
    // value stays.
    if (seconds == m_buildSeconds || !(seconds > 0))
        return;
    m_buildSeconds = seconds;
    emit changed();
    update();
}

bool LoaderCanvas::reduceMotion() const
{
    // The item's own value wins, then the environment variable, then the desktop's setting.
    return m_reduceMotion.value_or(systemReduceMotion());
}

void LoaderCanvas::setReduceMotion(bool on)
{
    // An unset value differs from false, so assigning false to a canvas that follows the desktop
    // still pins it to animated.
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit changed();
    update();
}

void LoaderCanvas::regrid()
{
    m_geometry = KorvaneLoader::cachedGeometry(m_density, m_variation);
    update();
}

KorvaneLoader::Phase LoaderCanvas::phaseAt(double t) const
{
    return KorvaneLoader::phaseAt(t, m_progress, m_buildSeconds, reduceMotion());
}

void LoaderCanvas::paint(QPainter* painter)
{
    const double t = KorvaneLoader::referenceSeconds(QDateTime::currentMSecsSinceEpoch());
    KorvaneLoader::render(*painter, size(), *m_geometry, m_variation, m_accent, phaseAt(t));
}

#include "LoaderCanvas.moc"
