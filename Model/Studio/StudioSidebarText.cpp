/*
 * Builds the sidebar's wording and parses two of its inputs, a swatch colour and the shared-files
 * filter. The functions keep no state, so the sidebar model can call them in whatever order it
 * likes. Engine names come from one place: the working line uses engineName(), and the chip labels
 * fall back to it for engines that are neither on-device nor cloud.
 */
#include "Model/Studio/StudioSidebarText.h"

#include "Model/Assistant/InsightsPresentation.h"

#include <cctype>

namespace StudioSidebarText {

QString engineName(ChatEngine engine, const QString& cloudModel)
{
    switch (engine) {
    case ChatEngine::onDevice:
        return QStringLiteral("the on-device model");
    case ChatEngine::cloud:
        return cloudModel.isEmpty() ? QStringLiteral("your cloud model") : cloudModel;
    default:
        return InsightsPresentation::agentTitle(engine);
    }
}

QString chipLabel(ChatEngine engine, const QString& cloudModel)
{
    switch (engine) {
    case ChatEngine::onDevice:
        return QStringLiteral("On-device");
    case ChatEngine::cloud:
        return cloudModel.isEmpty() ? QStringLiteral("Cloud") : cloudModel;
    default:
        return engineName(engine, cloudModel);
    }
}

QString chipHelp(ChatEngine engine)
{
    // The on-device model alone gets its own tooltip; the other engines share the one below.
    if (engine == ChatEngine::onDevice)
        return QStringLiteral("Small context — best for simple documents");
    return QStringLiteral("Recommended for full documents. Model choice is the main speed lever — mini/flash-class "
                          "models build 2–4× faster than large reasoning models.");
}

QString workingLine(ChatEngine engine, const QString& cloudModel)
{
    return QStringLiteral("Writing the document via %1…").arg(engineName(engine, cloudModel));
}

QString analysisSteps(int count)
{
    // Only 1 is singular: 0 gives "0 analysis steps".
    return QStringLiteral("%1 analysis step%2").arg(count).arg(count == 1 ? "" : "s");
}

QString sharedEmptyText(bool anyShared)
{
    return anyShared ? QStringLiteral("No MCP-enabled files match that filter.")
                     : QStringLiteral("No files have AI access yet — enable some on the AI access screen, or use Find "
                                      "files.");
}

QString mediaHint(const QString& firstPath)
{
    // Keeps what follows the last slash: "media/logo.png" gives "logo.png", and a path without a
    // slash stays whole.
    const QString name = firstPath.section(QLatin1Char('/'), -1);
    return QStringLiteral("Say where each goes — e.g. “put %1 in the header”.").arg(name);
}

QString inputPlaceholder(bool hasVersions)
{
    return hasVersions ? QStringLiteral("What should change?") : QStringLiteral("Describe the document to build…");
}

QString noEngineHint()
{
    return QStringLiteral("No AI engine can write yet. Add a cloud model and its key under Settings → Cloud AI, "
                          "install an on-device model, or install Claude Code, Codex or Cursor.");
}

QColor hexColor(const QString& text)
{
    QString s = text;
    while (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('#')))
        s.chop(1);
    // Short form, each digit doubled: "#1af" becomes "11aaff", which reads as red 17, green 170,
    // blue 255.
    if (s.size() == 3) {
        QString doubled;
        for (QChar c : s)
            doubled += QString(2, c);
        s = doubled;
    }
    // As a number scanner reads it: leading blanks, an optional "0x", then hex
    // digits up to the first other character.
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    // The prefix is skipped only when a hex digit follows it; otherwise the scan reads the 0 and
    // stops at the "x".
    if (s.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0 && i + 2 < s.size()
        && isxdigit(s.at(i + 2).toLatin1()))
        i += 2;
    quint32 value = 0;
    for (; i < s.size(); ++i) {
        // A character outside Latin-1 becomes 0 here, which is no hex digit and so ends the scan.
        const char c = s.at(i).toLatin1();
        if (!isxdigit(static_cast<unsigned char>(c)))
            break;
        value = (value << 4) | quint32(QString(QLatin1Char(c)).toUInt(nullptr, 16));
    }
    // Keeps the last six digits: "ff123456" gives 0x123456, red 18, green 52, blue 86. Fewer
    // digits fill from the blue end, so "ff" is pure blue.
    value &= 0xFFFFFF;
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QList<ScannedFile> filterShared(const QList<ScannedFile>& files, const QString& filter)
{
    // Filter and names are both brought to composed form, so an "é" typed as one character matches
    // a file name that stores it as "e" plus an accent.
    const QString needle = InsightsPresentation::trimSpacesAndTabs(filter).normalized(QString::NormalizationForm_C);
    QList<ScannedFile> kept;
    for (const ScannedFile& f : files) {
        // Counts the files kept, not those looked at, so a match far down a long list is still
        // found while there is room.
        if (kept.size() >= sharedRowCap)
            break;
        if (needle.isEmpty() || f.name.normalized(QString::NormalizationForm_C).contains(needle, Qt::CaseInsensitive))
            kept << f;
    }
    return kept;
}

} // namespace StudioSidebarText
