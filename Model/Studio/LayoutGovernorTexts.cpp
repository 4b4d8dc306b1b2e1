/*
 * Builds the layout governor's sentences from fixed templates, filling in counts, version numbers
 * and seconds. The functions keep no state; they share two small helpers, one for the plural
 * ending and one for the closing bracket of the version notes.
 */
#include "Model/Studio/LayoutGovernorTexts.h"

namespace LayoutGovernorTexts {

namespace {

// Only exactly 1 is singular, so 0 reads "0 blocks".
QString plural(int n) { return n == 1 ? QString() : QStringLiteral("s"); }

// Version 3 after 4 seconds gives "(v3 · 4s).", full stop included, so the notes calling this end
// in a space and add no punctuation.
QString suffix(int versionNumber, qint64 seconds)
{
    return QStringLiteral("(v%1 · %2s).").arg(versionNumber).arg(seconds);
}

} // namespace

QString minorGrazeMessage()
{
    return QStringLiteral("Layout check: 1 minor margin graze — left as is (say \"fix the margin overflow\" if it "
                          "matters).");
}

QString overflowMessage(int violations)
{
    return QStringLiteral("Layout check: %1 block%2 overflow into the margin/footer zone — moving to the next page…")
        .arg(violations)
        .arg(plural(violations));
}

QString fixingProgress(int violations)
{
    return QStringLiteral("Fixing %1 margin overflow%2…").arg(violations).arg(plural(violations));
}

// The document and findings are joined with + rather than passed through arg, so a "%1" inside the
// HTML stays as it is. Findings go one to a line, in the order given.
QString fixPrompt(const QString& html, const QStringList& violations)
{
    return QStringLiteral("CURRENT DOCUMENT:\n") + html
           + QStringLiteral("\n\nLAYOUT VIOLATIONS — body content is rendering inside the reserved margin/footer "
                            "zones:\n")
           + violations.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nGOVERNING RULE: margin bands belong to header/footer chrome only. Fix each "
                            "violation by moving the overflowing block (and everything after it on that page) to a "
                            "NEW page with the same page structure and running chrome. Do NOT shrink fonts, squeeze "
                            "spacing, or clip content to force a fit. Return targeted edit blocks (or the full "
                            "document only if restructuring is unavoidable).");
}

// Noun, verb and pronoun must agree, so the ending carries the verb: 1 gives "issue remains" and
// "fix it", 2 gives "issues remain" and "fix them".
QString remainingMessage(int violations)
{
    const bool one = violations == 1;
    return QStringLiteral("Layout check: %1 overflow issue%2 — tell me to fix %3 if it matters.")
        .arg(violations)
        .arg(one ? QStringLiteral(" remains") : QStringLiteral("s remain"))
        .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
}

QString movedNote(int versionNumber, qint64 seconds)
{
    return QStringLiteral("Layout governor: moved overflowing content off the margins ") + suffix(versionNumber, seconds);
}

QString repaginatedNote(int versionNumber, qint64 seconds)
{
    return QStringLiteral("Layout governor: repaginated so content stays inside the content area ")
           + suffix(versionNumber, seconds);
}

} // namespace LayoutGovernorTexts
