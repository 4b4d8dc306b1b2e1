#include "Model/Engines/TextPrefix.h"

#include <QTextBoundaryFinder>

namespace TextPrefix {

namespace {

// The position after `count` characters from `from`, or the end of the text.
qsizetype advance(QTextBoundaryFinder& finder, qsizetype from, qsizetype count)
{
    finder.setPosition(from);
    qsizetype pos = from;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        pos = next;
    }
    return pos;
}

} // namespace

qsizetype length(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

QString prefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return text.left(advance(finder, 0, count));
}

QStringList pieces(const QString& text, qsizetype size, int maxPieces)
{
    QStringList out;
    if (size <= 0)
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size() && out.size() < maxPieces) {
        const qsizetype end = advance(finder, start, size);
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

} // namespace TextPrefix
