#include "Model/Studio/StudioText.h"

#include <QTextBoundaryFinder>

namespace StudioText {

bool longerThan(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return false; // never more characters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() >= 0)
        if (++seen > count)
            return true;
    return false;
}

qsizetype GrowingLength::operator()(const QString& text)
{
    // Text added at the end can join only the last character (a combining
    // mark, a joiner, the second half of a flag or of a surrogate pair, which
    // may then join the one before it), so every boundary before the last
    // two characters stays where it was.
    if (m_stable > text.size() || QStringView(text).left(m_stable) != QStringView(m_last).left(m_stable)) {
        m_stable = 0;
        m_before = 0;
    }
    const qsizetype tail = text.size() - m_stable;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + m_stable, tail);
    qsizetype count = 0;
    qsizetype starts[2] = {0, 0}; // where the last two characters began
    qsizetype previous = 0;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        ++count;
        starts[0] = starts[1];
        starts[1] = previous;
        previous = next;
    }
    const qsizetype total = m_before + count;
    if (count >= 2) {
        m_before += count - 2;
        m_stable += starts[0];
    }
    m_last = text;
    return total;
}

void GrowingLength::reset()
{
    m_last.clear();
    m_stable = 0;
    m_before = 0;
}

} // namespace StudioText
