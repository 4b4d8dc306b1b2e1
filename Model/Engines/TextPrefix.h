// Text lengths as a reader counts them: one per user-perceived character
// (grapheme cluster), so an accented letter or an emoji written with several
// code points counts once and is never cut in half.
#pragma once

#include <QString>
#include <QStringList>

namespace TextPrefix {

// The number of user-perceived characters.
qsizetype length(const QString& text);

// The first `count` user-perceived characters.
QString prefix(const QString& text, qsizetype count);

// Consecutive pieces of `size` characters from the start (the last one
// shorter), at most `maxPieces` of them; none for an empty text.
QStringList pieces(const QString& text, qsizetype size, int maxPieces);

} // namespace TextPrefix
