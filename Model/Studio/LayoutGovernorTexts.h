// What the layout governor says and asks: its progress lines, its messages
// in the studio conversation, the fix request it sends the writing engine
// with the auditor's findings, and the notes of the versions it stores.
//
// Pure; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace LayoutGovernorTexts {

// The attribute the scaffold's base style element carries: a document that
// has it is built on the scaffold.
inline const QString baseStyleMarker = QStringLiteral("id=\"korvane-base\"");

inline const QString checkingProgress = QStringLiteral("Layout check: verifying margins…");

// A single small overflow in a scaffolded document, left alone.
QString minorGrazeMessage();
// "Layout check: 2 blocks overflow into the margin/footer zone — moving to the next page…"
QString overflowMessage(int violations);
// "Fixing 2 margin overflows…"
QString fixingProgress(int violations);
// The fix request: the document, the findings verbatim and the rule.
QString fixPrompt(const QString& html, const QStringList& violations);
// "Layout check: 1 overflow issue remains — tell me to fix it if it matters."
QString remainingMessage(int violations);
// The notes of a repaired version: " · 4s" follows the version number.
QString movedNote(int versionNumber, qint64 seconds);
QString repaginatedNote(int versionNumber, qint64 seconds);

} // namespace LayoutGovernorTexts
