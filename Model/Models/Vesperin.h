// The palette every view draws with: 21 named colour tokens, each a light and
// a dark colour, resolved against the window's current scheme. QML reads it as
// the singleton `Vesperin`; C++ (type-group colours, badges) uses the tables.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <optional>


// A colour from six hexadecimal digits. "#" characters at either end are
// dropped; digits are read up to the first non-hex character; any length other
// than six gives black. Never fails.
namespace ColorHex {
QColor parse(const QString& hex, double opacity = 1.0);
}

// One token: the colour in the light scheme and in the dark one.
struct TokenPair {
    QColor light;
    QColor dark;
    QColor resolve(bool dark) const { return dark ? this->dark : light; }
};

class Vesperin : public QObject {
    Q_OBJECT
    // "system", "light" or "dark": the user's appearance setting.
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY schemeChanged)
    // The desktop's own preference, used while the setting is "system".
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY schemeChanged)
    // The scheme views are drawn in now.
    Q_PROPERTY(bool dark READ dark NOTIFY schemeChanged)
    Q_PROPERTY(QString sans READ sans CONSTANT)
    Q_PROPERTY(QString mono READ mono CONSTANT)

#define KORVANE_TOKEN(name) \
    Q_PROPERTY(QColor name READ name NOTIFY schemeChanged) \
public: \
    QColor name() const { return resolve(QStringLiteral(#name)); } \
private:
    KORVANE_TOKEN(vesperin)
    KORVANE_TOKEN(pageBg)
    KORVANE_TOKEN(onyx)
    // `char` is a C++ keyword, so its getter has another name.
    Q_PROPERTY(QColor char READ charColor NOTIFY schemeChanged)
    KORVANE_TOKEN(charBright)
    KORVANE_TOKEN(fg)
    KORVANE_TOKEN(fgMuted)
    KORVANE_TOKEN(fgFaint)
    KORVANE_TOKEN(onAccent)
    KORVANE_TOKEN(aurora)
    KORVANE_TOKEN(auroraSoft)
    KORVANE_TOKEN(auroraGlow)
    KORVANE_TOKEN(solar)
    KORVANE_TOKEN(signal)
    KORVANE_TOKEN(sky)
    KORVANE_TOKEN(violet)
    KORVANE_TOKEN(blush)
    KORVANE_TOKEN(emerald)
    KORVANE_TOKEN(indigo)
    KORVANE_TOKEN(tan)
    KORVANE_TOKEN(rail)
#undef KORVANE_TOKEN

public:
    explicit Vesperin(QObject* parent = nullptr);

    // The process-wide palette that QML and C++ share.
    static Vesperin* instance();

    // The token table, by token name.
    static std::optional<TokenPair> token(const QString& name);
    static QStringList tokenNames();

    QString appearance() const { return m_appearance; }
    void setAppearance(const QString& appearance);
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    bool dark() const;
    QString sans() const;
    QString mono() const;
    QColor charColor() const { return resolve(QStringLiteral("char")); }

    // A token in the current scheme; transparent for an unknown name.
    Q_INVOKABLE QColor resolve(const QString& name) const;
    // A pair of the caller's own, resolved in the current scheme.
    Q_INVOKABLE QColor dyn(const QColor& light, const QColor& dark) const;
    Q_INVOKABLE QColor dynHex(const QString& light, const QString& dark, double opacity = 1.0) const;
    Q_INVOKABLE QColor hex(const QString& hex, double opacity = 1.0) const;
    // Clear in the light scheme, the dark accent at `opacity` in the dark one.
    Q_INVOKABLE QColor heroGlow(double opacity) const;

signals:
    void schemeChanged();

private:
    QString m_appearance = QStringLiteral("system");
    bool m_systemDark = false;
};
