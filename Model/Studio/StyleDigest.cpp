// The style digest and the brand colours and fonts of a stylesheet.
#include "Model/Studio/BrandKitStore.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace BrandKitStore {

namespace {

const QRegularExpression::PatternOptions kUnicode = QRegularExpression::UseUnicodePropertiesOption;

bool isWhite(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Trimmed of white space only (spaces and tabs; line breaks stay).
QString trimWhite(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isWhite(s.at(from)))
        ++from;
    while (to > from && isWhite(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

// The start of every user-perceived character, and the text's length at the end.
QList<qsizetype> characterStarts(const QString& text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    while (at < text.size()) {
        starts << at;
        at = finder.toNextBoundary();
        if (at < 0)
            break;
    }
    starts << text.size();
    return starts;
}

// Splits at `sep` and drops empty pieces.
QStringList pieces(const QString& text, QChar sep) { return text.split(sep, Qt::SkipEmptyParts); }

const QSet<QString>& digestProperties()
{
    static const QSet<QString> names = {
        QStringLiteral("color"), QStringLiteral("background"), QStringLiteral("background-color"),
        QStringLiteral("background-image"), QStringLiteral("font-family"), QStringLiteral("font-size"),
        QStringLiteral("font-weight"), QStringLiteral("font-style"), QStringLiteral("line-height"),
        QStringLiteral("letter-spacing"), QStringLiteral("text-transform"), QStringLiteral("text-decoration"),
        QStringLiteral("border"), QStringLiteral("border-radius"), QStringLiteral("border-top"),
        QStringLiteral("border-bottom"), QStringLiteral("border-left"), QStringLiteral("border-right"),
        QStringLiteral("border-color"), QStringLiteral("border-width"), QStringLiteral("border-style"),
        QStringLiteral("box-shadow"), QStringLiteral("padding"), QStringLiteral("margin"), QStringLiteral("gap"),
        QStringLiteral("text-align"), QStringLiteral("opacity")};
    return names;
}

const QSet<QString>& elementSelectors()
{
    static const QSet<QString> names = {
        QStringLiteral("html"), QStringLiteral("body"), QStringLiteral("p"), QStringLiteral("a"),
        QStringLiteral("blockquote"), QStringLiteral("code"), QStringLiteral("pre"), QStringLiteral("table"),
        QStringLiteral("th"), QStringLiteral("td"), QStringLiteral("tr"), QStringLiteral("ul"), QStringLiteral("ol"),
        QStringLiteral("li"), QStringLiteral("hr"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("strong"),
        QStringLiteral("em"), QStringLiteral("figcaption")};
    return names;
}

const QSet<QString>& genericFonts()
{
    static const QSet<QString> names = {
        QStringLiteral("serif"), QStringLiteral("sans-serif"), QStringLiteral("monospace"),
        QStringLiteral("cursive"), QStringLiteral("fantasy"), QStringLiteral("system-ui"),
        QStringLiteral("ui-serif"), QStringLiteral("ui-sans-serif"), QStringLiteral("ui-monospace"),
        QStringLiteral("inherit"), QStringLiteral("initial"), QStringLiteral("-apple-system"),
        QStringLiteral("blinkmacsystemfont")};
    return names;
}

// The declarations of a rule body that go into the digest, trimmed, in order.
QStringList filtered(const QString& body)
{
    QStringList kept;
    for (const QString& raw : pieces(body, QLatin1Char(';'))) {
        const QString piece = raw.trimmed();
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = trimWhite(piece.left(colon)).toLower();
        if (digestProperties().contains(property) || property.startsWith(QLatin1String("--")))
            kept << piece;
    }
    return kept;
}

// The rule scanner: one scan position over the text's characters, shared by
// the nested scans of @media and @supports blocks.
class RuleScanner {
public:
    explicit RuleScanner(const QString& text) : m_text(text), m_starts(characterStarts(text)) {}

    QList<Rule> run()
    {
        scan(count());
        return m_rules;
    }

private:
    qsizetype count() const { return m_starts.size() - 1; }
    bool is(qsizetype k, char c) const
    {
        return m_starts[k + 1] - m_starts[k] == 1 && m_text.at(m_starts[k]) == QLatin1Char(c);
    }
    QString slice(qsizetype from, qsizetype to) const
    {
        return to <= from ? QString() : m_text.mid(m_starts[from], m_starts[to] - m_starts[from]);
    }

    void scan(qsizetype limit)
    {
        qsizetype selectorStart = m_pos;
        while (m_pos < limit) {
            if (!is(m_pos, '{')) {
                ++m_pos;
                continue;
            }
            const qsizetype i = m_pos;
            const QString selector = slice(selectorStart, i).trimmed();
            int depth = 1;
            qsizetype j = i + 1;
            while (j < limit && depth > 0) {
                if (is(j, '{'))
                    ++depth;
                else if (is(j, '}'))
                    --depth;
                ++j;
            }
            const qsizetype bodyEnd = std::max(i + 1, j - 1);
            if (selector.startsWith(QLatin1String("@media")) || selector.startsWith(QLatin1String("@supports"))) {
                m_pos = i + 1;
                scan(bodyEnd);
            } else if (!selector.startsWith(QLatin1Char('@'))) {
                m_rules << Rule{selector, slice(i + 1, bodyEnd)};
            }
            m_pos = j;
            selectorStart = j;
        }
    }

    const QString& m_text;
    const QList<qsizetype> m_starts;
    qsizetype m_pos = 0;
    QList<Rule> m_rules;
};

struct ClassRule {
    QString key;
    QStringList declarations;
    int score = 1;
};

} // namespace

qsizetype characterCount(const QString& text) { return characterStarts(text).size() - 1; }

QString leadingCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count) // never more characters than code units
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        end = finder.toNextBoundary();
        if (end < 0)
            return text;
    }
    return text.left(end);
}

QList<Rule> parseRules(const QString& css) { return RuleScanner(css).run(); }

QString distillDigest(const QString& css)
{
    static const QRegularExpression comment(QStringLiteral("/\\*[\\s\\S]*?\\*/"), kUnicode);
    static const QRegularExpression className(QStringLiteral("\\.([A-Za-z][\\w-]*)"), kUnicode);

    QString text = css;
    text.remove(comment);
    const QList<Rule> rules = parseRules(text);

    QHash<QString, int> classCounts;
    for (auto it = className.globalMatch(text); it.hasNext();)
        ++classCounts[it.next().captured(1)];

    QSet<QString> seen;
    QStringList rootVariables;
    QStringList elementRules;
    QList<ClassRule> classRules;
    for (const Rule& rule : rules) {
        if (rule.selector.isEmpty() || seen.contains(rule.selector))
            continue;
        seen.insert(rule.selector);
        if (rule.selector.startsWith(QLatin1String(":root"))) {
            for (const QString& raw : pieces(rule.body, QLatin1Char(';'))) {
                const QString piece = raw.trimmed();
                if (piece.startsWith(QLatin1String("--")))
                    rootVariables << QStringLiteral("  ") + piece + QLatin1Char(';');
            }
            continue;
        }
        const QStringList parts = pieces(rule.selector, QLatin1Char(','));
        const QString key = trimWhite(parts.isEmpty() ? rule.selector : parts.first()).toLower();
        if (elementSelectors().contains(key)) {
            const QStringList kept = filtered(rule.body);
            if (!kept.isEmpty())
                elementRules << key + QStringLiteral(" { ") + kept.join(QStringLiteral("; ")) + QStringLiteral("; }");
        } else if (key.startsWith(QLatin1Char('.'))) {
            if (key.contains(QLatin1Char(' ')) || key.contains(QLatin1Char(':')) || key.contains(QLatin1Char('>')))
                continue;
            const QStringList kept = filtered(rule.body);
            if (!kept.isEmpty())
                classRules << ClassRule{key, kept, classCounts.value(key.mid(1), 1)};
        }
    }

    QString digest = QStringLiteral("/* Brand token digest — distilled from the full stylesheet */\n");
    if (!rootVariables.isEmpty())
        digest += QStringLiteral(":root {\n") + rootVariables.mid(0, 80).join(QLatin1Char('\n'))
            + QStringLiteral("\n}\n\n");
    if (!elementRules.isEmpty())
        digest += elementRules.mid(0, 20).join(QLatin1Char('\n')) + QStringLiteral("\n\n");

    std::stable_sort(classRules.begin(), classRules.end(),
                     [](const ClassRule& a, const ClassRule& b) { return a.score > b.score; });
    qsizetype length = characterCount(digest);
    for (const ClassRule& rule : classRules.mid(0, 18)) {
        const QString line = rule.key + QStringLiteral(" { ") + rule.declarations.join(QStringLiteral("; "))
            + QStringLiteral("; }\n");
        const qsizetype lineLength = characterCount(line);
        if (length + lineLength > 7000)
            break;
        digest += line;
        length += lineLength;
    }
    return digest.trimmed();
}

QStringList extractColors(const QString& css)
{
    static const QRegularExpression hex(QStringLiteral("#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})\\b"), kUnicode);
    static const QRegularExpression rgb(
        QStringLiteral("rgba?\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})"), kUnicode);

    QHash<QString, int> counts;
    QStringList order;
    auto bump = [&](const QString& colour) {
        const QString upper = colour.toUpper();
        if (!counts.contains(upper))
            order << upper;
        ++counts[upper];
    };

    for (auto it = hex.globalMatch(css); it.hasNext();) {
        QString digits = it.next().captured(1);
        if (digits.size() == 3)
            digits = QString(digits[0]).repeated(2) + QString(digits[1]).repeated(2) + QString(digits[2]).repeated(2);
        bump(QLatin1Char('#') + digits);
    }
    for (auto it = rgb.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int channel[3];
        bool fits = true;
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            channel[k] = m.captured(k + 1).toInt(&ok, 10);
            fits = fits && ok && channel[k] <= 255;
        }
        if (fits)
            bump(QString::asprintf("#%02X%02X%02X", channel[0], channel[1], channel[2]));
    }

    QStringList candidates;
    for (const QString& colour : order)
        if (colour != QLatin1String("#FFFFFF") && colour != QLatin1String("#000000"))
            candidates << colour;
    if (candidates.isEmpty())
        candidates = order;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    return candidates.mid(0, 8);
}

QStringList extractFonts(const QString& css)
{
    static const QRegularExpression custom(QStringLiteral("--font[\\w-]*\\s*:\\s*([^;}]+)"),
                                           kUnicode | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression family(QStringLiteral("font-family\\s*:\\s*([^;}]+)"),
                                           kUnicode | QRegularExpression::CaseInsensitiveOption);

    QStringList fonts;
    auto harvest = [&](const QString& value) {
        for (const QString& raw : pieces(value, QLatin1Char(','))) {
            qsizetype from = 0;
            qsizetype to = raw.size();
            auto strip = [](QChar c) {
                return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'')
                    || c == QLatin1Char('\n') || c == QLatin1Char('\t');
            };
            while (from < to && strip(raw.at(from)))
                ++from;
            while (to > from && strip(raw.at(to - 1)))
                --to;
            const QString name = raw.mid(from, to - from);
            if (name.isEmpty() || name.startsWith(QLatin1String("var(")) || genericFonts().contains(name.toLower())
                || fonts.contains(name))
                continue;
            fonts << name;
        }
    };
    for (auto it = custom.globalMatch(css); it.hasNext();)
        harvest(it.next().captured(1));
    for (auto it = family.globalMatch(css); it.hasNext();)
        harvest(it.next().captured(1));
    return fonts.mid(0, 5);
}

} // namespace BrandKitStore
