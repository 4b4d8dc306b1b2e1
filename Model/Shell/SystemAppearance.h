// Follows the desktop's light or dark preference: the freedesktop portal's
// "org.freedesktop.appearance color-scheme" setting (read at start and
// watched for changes), else the lightness of the desktop's window palette.
// Feeds Vesperin's `systemDark`, which applies while the appearance setting
// is "system".
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <optional>

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QObject* parent = nullptr);

    // Starts following and pushes every answer into `Vesperin::instance()`.
    void start();

    // The portal's value: 1 prefers dark, 2 prefers light, 0 no preference.
    static std::optional<bool> darkFromPortalValue(uint value);

private slots:
    void portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void applyPaletteGuess();
};
