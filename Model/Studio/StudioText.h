// Text lengths of the studio as a reader counts them: one per user-perceived
// character (grapheme cluster), so a letter written with several code points
// counts once and a cut never splits it. Any thread. Plain lengths and
// prefixes are TextPrefix's; these are the studio's cheaper checks of long and
// growing texts.
#pragma once

#include <QString>

namespace StudioText {

// Whether `text` has more than `count` user-perceived characters; stops
// counting once it knows, so long texts cost little.
bool longerThan(const QString& text, qsizetype count);

// The length of a text that only grows (a streamed answer, handed over whole
// each time), counting only what was added since the last call. A text that
// does not continue the last one is counted afresh.
class GrowingLength {
public:
    qsizetype operator()(const QString& text);
    void reset();

private:
    QString m_last;          // the text counted last (shared, not copied)
    qsizetype m_stable = 0;  // where its last-but-one character began
    qsizetype m_before = 0;  // the characters before that point
};

} // namespace StudioText
