/*
 * Keeps Vesperin's system darkness in step with the desktop, from two sources. The window palette
 * gives an immediate guess, and the settings portal, asked over D-Bus without blocking, overrides
 * it once it answers with a clear preference. Later portal signals take the same path through
 * unwrap and darkFromPortalValue.
 */
#include "Model/Shell/SystemAppearance.h"

#include "Model/Models/Vesperin.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <optional>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

uint unwrap(QVariant v)
{
    // The portal nests the value in one or two variants.
    while (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toUInt();
}
} // namespace

SystemAppearance::SystemAppearance(QObject* parent)
    : QObject(parent)
{
}

std::optional<bool> SystemAppearance::darkFromPortalValue(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    // No value means "no preference", and covers 0 as well as numbers not handled here.
    return std::nullopt;
}

void SystemAppearance::applyPaletteGuess()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Lightness runs from 0 to 255, so a window colour of #202020 (32) counts as dark and #f0f0f0
    // (240) as light.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    Vesperin::instance()->setSystemDark(window.lightness() < 128);
}

void SystemAppearance::start()
{
    applyPaletteGuess();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read, so a change made while the read is under way is still delivered.
    // SLOT matches by text at run time: renaming the slot or changing its parameters breaks this
    // without a compile error.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // Never wait on the desktop at start: the answer arrives when it arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        // An error, a time-out after 2000 ms or "no preference" leaves the palette guess in place.
        if (!reply.isError())
            if (const auto dark = darkFromPortalValue(unwrap(reply.value())))
                Vesperin::instance()->setSystemDark(*dark);
        w->deleteLater();
    });
}

void SystemAppearance::portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    if (ns != kNamespace || key != kKey)
        return;
    // When the user goes back to "no preference", the palette is read again, so the last explicit
    // choice does not linger.
    if (const auto dark = darkFromPortalValue(unwrap(value.variant())))
        Vesperin::instance()->setSystemDark(*dark);
    else
        applyPaletteGuess();
}
