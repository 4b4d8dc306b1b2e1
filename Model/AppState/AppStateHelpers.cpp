// Extension tables, the helper program's location and the
// set and path rules shared by every feature of the state object.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Platform/InstallLayout.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

// Drops empty texts and repeats without regard to case. The first spelling and its place win:
// {"Tax", "", "tax", "Bill"} gives {"Tax", "Bill"}.
QStringList AppState::orderedUnique(const QStringList& texts)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& t : texts) {
        if (t.isEmpty())
            continue;
        const QString lower = t.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        out << t;
    }
    return out;
}

QString AppState::mcpServerPath() { return mcpServerPathIn(QCoreApplication::applicationDirPath()); }

// An executable file beside the application wins. Otherwise the helper folder's path is returned
// unchecked, so a caller can't take a result as proof that the program exists.
QString AppState::mcpServerPathIn(const QString& folder)
{
    const QString beside = folder + QStringLiteral("/korvane-mcp");
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    return InstallLayout::helperFolder(folder) + QStringLiteral("/korvane-mcp");
}

std::pair<qint64, qint64> AppState::volumeSpace()
{
    const QStorageInfo volume(Paths::homeFolder());
    // A volume that can't be read gives {0, 0}, so zero can also mean "unknown"; the clamps below
    // keep negative figures out.
    if (!volume.isValid() || !volume.isReady())
        return {0, 0};
    return {std::max<qint64>(0, volume.bytesAvailable()), std::max<qint64>(0, volume.bytesTotal())};
}

QHash<QString, ScannedFile> AppState::filesByPath(const QList<ScannedFile>& rows)
{
    // For a repeated path the first row stays; a plain insert would let the last one replace it.
    QHash<QString, ScannedFile> out;
    for (const ScannedFile& f : rows)
        if (!out.contains(f.path))
            out.insert(f.path, f);
    return out;
}

