/*
 * Supplies the text shown while a generation has no page yet. Each object takes its own shuffled
 * copy of a fixed list when it is made, and every tick moves an index one line on, wrapping at the
 * end. The caption is separate from the lines and falls back to a default text while it is empty.
 */
#include "Model/Studio/StudioWaitingLines.h"

#include <algorithm>
#include <random>

const QStringList& StudioWaitingLines::allLines()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QStringList lines{
        QStringLiteral("Conjuring brand magic…"),
        QStringLiteral("Engaging warp drives to summon the AI…"),
        QStringLiteral("One does not simply generate a document…"),
        QStringLiteral("Consulting the palantír…"),
        QStringLiteral("Setting phasers to publish…"),
        QStringLiteral("Speak, friend, and render…"),
        QStringLiteral("The beacons are lit — the model answers…"),
        QStringLiteral("Making it so…"),
        QStringLiteral("Hailing the mothership on all frequencies…"),
        QStringLiteral("Casting layout spells at warp nine…"),
        QStringLiteral("Even the smallest prompt can change the course of a document…"),
        QStringLiteral("Transporter locked onto your typography…"),
        QStringLiteral("Gandalf is reviewing the kerning…"),
        QStringLiteral("Scotty is giving the layout all she's got…"),
        QStringLiteral("Summoning pixels from the Undying Lands…"),
        QStringLiteral("Boldly formatting where no one has formatted before…"),
        QStringLiteral("The Council of Elrond is debating your color palette…"),
        QStringLiteral("Bending space-time around the margins…"),
        QStringLiteral("A wizard is never late — neither is your document…"),
        QStringLiteral("Forging one document to rule them all…"),
        QStringLiteral("Raising shields around the footer…"),
        QStringLiteral("Reading the ancient scrolls (your source files)…"),
    };
    return lines;
}

QStringList StudioWaitingLines::shuffled(QRandomGenerator& rng)
{
    QStringList out = allLines();
    // Works on a copy, leaving the shared list in its order. The order depends only on the
    // generator's state, so equally seeded generators give equal orders.
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

StudioWaitingLines::StudioWaitingLines(QObject* parent)
    : StudioWaitingLines(*QRandomGenerator::global(), parent)
{
}

StudioWaitingLines::StudioWaitingLines(QRandomGenerator& rng, QObject* parent)
    : QObject(parent)
    , m_lines(shuffled(rng))
{
}

void StudioWaitingLines::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged();
}

QString StudioWaitingLines::shownCaption() const
{
    // Clearing the caption brings the default back; captionChanged announces both properties.
    return m_caption.isEmpty() ? QStringLiteral("Contacting the engine…") : m_caption;
}

void StudioWaitingLines::tick()
{
    // With 22 lines, index 21 goes to 22 % 22 = 0. The list is filled in the constructor and not
    // changed afterwards, so the divisor is never zero.
    m_ix = (m_ix + 1) % int(m_lines.size());
    Q_EMIT lineChanged();
}
