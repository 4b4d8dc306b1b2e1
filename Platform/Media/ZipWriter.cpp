#include "Platform/Media/ZipWriter.h"

#include "Platform/Media/ZipOutput.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ZipWriter {
namespace {

// Adds the item at `path` as `name`, a folder with its whole tree; the zip
// being written is left out when it lies inside a folder being zipped.
bool addTree(ZipOutput& zip, const QString& path, const QString& name)
{
    bool folder = false;
    if (!zip.add(path, name, &folder))
        return false;
    if (!folder)
        return true;
    const QFileInfoList children =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& child : children)
        if (child.filePath() != zip.scratchPath()
            && !addTree(zip, child.filePath(), name + QLatin1Char('/') + child.fileName()))
            return false;
    return true;
}

bool failed(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

std::optional<QString> write(const QStringList& items, const QString& destination, const QString& password,
                             QString* error)
{
    if (items.isEmpty()) {
        failed(error, QStringLiteral("nothing to put in the zip"));
        return std::nullopt;
    }
    ZipOutput zip(QFileInfo(destination).absolutePath(), password);
    if (!zip.isOpen()) {
        failed(error, zip.error());
        return std::nullopt;
    }
    QSet<QString> used;
    for (const QString& item : items) {
        const QString name = QFileInfo(item).fileName();
        QString entryName = name;
        for (int n = 2; used.contains(entryName); ++n)
            entryName = SafeMove::numberedName(name, n);
        used.insert(entryName);
        if (name.isEmpty() || !addTree(zip, item, entryName)) {
            failed(error, zip.error().isEmpty() ? QStringLiteral("“%1” can't be read").arg(item) : zip.error());
            return std::nullopt;
        }
    }
    if (!zip.finish()) {
        failed(error, zip.error());
        return std::nullopt;
    }
    int code = 0;
    if (const auto target = SafeMove::moveToFirstFree(
            zip.scratchPath(), [&](int n) { return SafeMove::numberedName(destination, n); }, &code, 9999)) {
        zip.release();
        return target;
    }
    failed(error, SafeMove::describe(code));
    return std::nullopt;
}

} // namespace ZipWriter
