/*
 * Derives a chip's flags from the prefix of the file name, looks the path up under the roots in
 * order, and packs the result into a map for the view. The name flags hold even when no file is
 * found.
 */
#include "Model/Studio/StudioMediaChip.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

StudioMediaChip StudioMediaChip::describe(const QString& path, const QStringList& roots)
{
    StudioMediaChip chip;
    chip.path = path;
    chip.name = path.section(QLatin1Char('/'), -1);
    chip.map = chip.name.startsWith(QLatin1String("map-"));
    chip.artifact = chip.map || chip.name.startsWith(QLatin1String("chart-"));
    for (const QString& root : roots) {
        // An empty root would turn "media/a.png" into "/media/a.png", a path from the top of the
        // file system.
        if (root.isEmpty())
            continue;
        const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + path);
        if (QFileInfo(candidate).isFile()) {
            chip.file = candidate;
            break;
        }
    }
    if (chip.map && !chip.file.isEmpty()) {
        const QFileInfo info(chip.file);
        // completeBaseName drops only the last suffix, so "map-a.b.png" looks for "map-a.b.json".
        chip.styleable = QFileInfo(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".json")).isFile();
    }
    chip.tooltip = chip.artifact ? path + QStringLiteral(" — rendered from the source data") : path;
    return chip;
}

QVariantMap StudioMediaChip::toMap() const
{
    return {
        {QStringLiteral("path"), path},
        {QStringLiteral("name"), name},
        {QStringLiteral("artifact"), artifact},
        {QStringLiteral("map"), map},
        {QStringLiteral("file"), file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString()},
        {QStringLiteral("styleable"), styleable},
        {QStringLiteral("tooltip"), tooltip},
    };
}
