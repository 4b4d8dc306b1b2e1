/*
 * Turns colour names and hex text into the colours views draw with, and tracks whether the light
 * or the dark scheme applies. The constant rows are parsed once, on first use, into a map of light
 * and dark pairs, and resolve() picks one side of a pair by asking dark(). That answer combines
 * the user's setting with the desktop's preference, and a change to either emits schemeChanged so
 * that bound properties are read again. The font names are chosen once and then kept.
 */
#include "Model/Models/Vesperin.h"


#include <QFontDatabase>
#include <QGuiApplication>
#include <map>

namespace ColorHex {

// "#F5C84B" loses its "#", reads as 0xF5C84B and splits into red 245, green 200 and blue 75.
QColor parse(const QString& hex, double opacity)
{
    QString t = hex;
    while (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    while (t.endsWith(QLatin1Char('#')))
        t.chop(1);

    // Read like a number scanner: leading blanks, an optional 0x, then hex
    // digits up to the first character that is not one.
    quint64 value = 0;
    int i = 0;
    while (i < t.size() && t.at(i).isSpace())
        ++i;
    // The prefix is skipped but still counts towards the length tested below: "0xFF00" has six
    // characters, so it is taken as 0x00FF00, pure green.
    if (i + 1 < t.size() && t.at(i) == QLatin1Char('0') && (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X')))
        i += 2;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).toLower().unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = 10 + (c - u'a');
        else
            break;
        // Each digit shifts the earlier ones up by four bits. On very long text the top bits fall
        // off harmlessly, since such text fails the length test anyway.
        value = (value << 4) | quint64(d);
    }

    int r = 0, g = 0, b = 0;
    // The length of the trimmed text decides, not the number of digits read. "FFF" stays black,
    // while "12ZZZZ" passes with the value 0x12 and gives blue 18.
    if (t.size() == 6) {
        r = int((value >> 16) & 0xFF);
        g = int((value >> 8) & 0xFF);
        b = int(value & 0xFF);
    }
    QColor c = QColor::fromRgb(r, g, b);
    // Clamped because setAlphaF() expects a value from 0 to 1.
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

} // namespace ColorHex

namespace {

struct Row {
    const char* name;
    const char* light;
    double lightOpacity;
    const char* dark;
    double darkOpacity;
};

// name, light hex, light opacity, dark hex, dark opacity
constexpr Row kTokens[] = {
    {"vesperin", "F5F5F6", 1, "0A0A0B", 1},
    {"pageBg", "EFEFF1", 1, "050608", 1},
    {"onyx", "FFFFFF", 1, "15171A", 1},
    {"char", "000000", 0.14, "2A2D33", 1},
    {"charBright", "000000", 0.24, "3A3D44", 1},
    {"fg", "1D1D1F", 1, "F4F3EE", 1},
    {"fgMuted", "48484D", 1, "9CA0A8", 1},
    {"fgFaint", "737378", 1, "6B7079", 1},
    {"onAccent", "FFFFFF", 1, "0A0A0B", 1},
    {"aurora", "0A63DC", 1, "1FE6B5", 1},
    {"auroraSoft", "0A63DC", 0.10, "1FE6B5", 0.12},
    {"auroraGlow", "0A63DC", 0.25, "1FE6B5", 0.40},
    {"solar", "C9941E", 1, "F5C84B", 1},
    {"signal", "F0453B", 1, "FF5A4D", 1},
    {"sky", "2AA9F0", 1, "5ABFFF", 1},
    {"violet", "7A4FD8", 1, "C77DFF", 1},
    {"blush", "C93D82", 1, "FF8DA0", 1},
    {"emerald", "0E9A78", 1, "46D39A", 1},
    {"indigo", "4A52D8", 1, "6E8BFF", 1},
    {"tan", "96661F", 1, "C9975A", 1},
    {"rail", "EDEDEF", 1, "0D0E10", 1},
};

// Built inside a function so that other static tables, such as the type-group colours, can ask for
// tokens at any time and find the map filled.
const std::map<QString, TokenPair>& table()
{
    static const std::map<QString, TokenPair> t = [] {
        std::map<QString, TokenPair> m;
        for (const Row& r : kTokens)
            m[QLatin1String(r.name)] = TokenPair{ColorHex::parse(QLatin1String(r.light), r.lightOpacity),
                                                 ColorHex::parse(QLatin1String(r.dark), r.darkOpacity)};
        return m;
    }();
    return t;
}

// Families are tried in the order given, by exact name. The font database needs a running
// QGuiApplication, so without one, as in a console tool, the fallback is returned unasked.
QString firstInstalled(const QStringList& families, const QString& fallback)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fallback;
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : families)
        if (installed.contains(f))
            return f;
    return fallback;
}

} // namespace

Vesperin::Vesperin(QObject* parent)
    : QObject(parent)
{
}

// Has no parent and is not deleted here, so the pointer stays usable until the process ends.
Vesperin* Vesperin::instance()
{
    static Vesperin* palette = new Vesperin;
    return palette;
}

std::optional<TokenPair> Vesperin::token(const QString& name)
{
    const auto it = table().find(name);
    if (it == table().end())
        return std::nullopt;
    return it->second;
}

QStringList Vesperin::tokenNames()
{
    QStringList names;
    // Reads the rows and not the map, which would return the names sorted instead of in
    // declaration order.
    for (const Row& r : kTokens)
        names << QLatin1String(r.name);
    return names;
}

void Vesperin::setAppearance(const QString& appearance)
{
    // Setting the same value again emits nothing, which spares the views a needless re-read of
    // their colours.
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    emit schemeChanged();
}

void Vesperin::setSystemDark(bool isDark)
{
    if (isDark == m_systemDark)
        return;
    m_systemDark = isDark;
    emit schemeChanged();
}

// A setting other than "dark" or "light", including "system", follows the desktop.
bool Vesperin::dark() const
{
    if (m_appearance == QLatin1String("dark"))
        return true;
    if (m_appearance == QLatin1String("light"))
        return false;
    return m_systemDark;
}

QString Vesperin::sans() const
{
    // The first call fixes the answer for the whole process, so it should come after the
    // QGuiApplication exists; an earlier call would keep the fallback. mono() works the same way.
    static const QString f = firstInstalled({QStringLiteral("Inter")}, QStringLiteral("Sans Serif"));
    return f;
}

QString Vesperin::mono() const
{
    static const QString f = firstInstalled({QStringLiteral("JetBrains Mono")}, QStringLiteral("Monospace"));
    return f;
}

QColor Vesperin::resolve(const QString& name) const
{
    const auto t = token(name);
    return t ? t->resolve(dark()) : QColor(Qt::transparent);
}

QColor Vesperin::dyn(const QColor& light, const QColor& darkColor) const
{
    return dark() ? darkColor : light;
}

QColor Vesperin::dynHex(const QString& light, const QString& darkHex, double opacity) const
{
    return ColorHex::parse(dark() ? darkHex : light, opacity);
}

QColor Vesperin::hex(const QString& text, double opacity) const
{
    return ColorHex::parse(text, opacity);
}

QColor Vesperin::heroGlow(double opacity) const
{
    // The hex is the same as the dark value of the "aurora" row, written out here so that the
    // caller's opacity can be applied.
    return dark() ? ColorHex::parse(QStringLiteral("1FE6B5"), opacity) : QColor(Qt::transparent);
}
