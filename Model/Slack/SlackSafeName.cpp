#include "Model/Slack/SlackSafeName.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace SlackSafeName {

namespace {

bool unsafe(char32_t c)
{
    switch (c) {
    case U'/': case U':': case U'\\': case U'?': case U'%':
    case U'*': case U'|': case U'"': case U'<': case U'>':
        return true;
    default:
        break;
    }
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// The text up to the `count`-th grapheme boundary that also keeps within
// `maxBytes` (no limit when negative).
QString cut(const QString& text, int maxCharacters, int maxBytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    int characters = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (maxCharacters >= 0 && characters == maxCharacters)
            break;
        const qsizetype size = QStringView(text).mid(kept, next - kept).toUtf8().size();
        if (maxBytes >= 0 && bytes + size > maxBytes)
            break;
        bytes += size;
        ++characters;
        kept = next;
    }
    return text.left(kept);
}

} // namespace

QString component(const QString& text)
{
    QStringList pieces;
    QString piece;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        if (unsafe(char32_t(c))) {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    if (!piece.isEmpty())
        pieces << piece;

    QString safe = pieces.join(QLatin1Char('_')).trimmed();
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("Slack file");
    return cut(safe, maxCharacters, maxComponentBytes);
}

QString fitBytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    return cut(text, -1, maxBytes);
}

QString joined(const QString& prefix, const QString& separator, const QString& name)
{
    const QString head = prefix + separator;
    const qsizetype room = maxComponentBytes - head.toUtf8().size();
    if (room < 0)
        return fitBytes(head + name);
    return head + fitBytes(name, int(room));
}

} // namespace SlackSafeName
