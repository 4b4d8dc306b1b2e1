// Text lengths of the studio as a reader counts them: one per user-perceived
// character (grapheme cluster), so a letter written with several code points
// counts once and a cut never splits it. Any thread.
#pragma once

#include <QString>

namespace StudioText {

// The number of user-perceived characters.
qsizetype length(const QString& text);

// Whether `text` has more than `count` user-perceived characters; stops
// counting once it knows, so long texts cost little.
bool longerThan(const QString& text, qsizetype count);

// The first `count` user-perceived characters.
QString prefix(const QString& text, qsizetype count);

} // namespace StudioText
