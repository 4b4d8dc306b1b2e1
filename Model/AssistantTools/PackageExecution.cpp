// The package action: copies of the sources, their index rows and a manifest
// gathered in a private work folder, then packed into one zip at the
// destination.
#include "Model/AssistantTools/FileAssistantTools.h"

#include "Model/AssistantTools/ActionJson.h"
#include "Model/AssistantTools/ActionWork.h"
#include "Model/AssistantTools/AssistantPackage.h"
#include "Platform/Media/ZipWriter.h"
#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QTimeZone>

void FileAssistantTools::runPackage(const AssistantActionPlan& plan, Work& work)
{
    // Owner-only and uniquely named, so no other user can slip files into it.
    Leftovers::ScratchFolder folder(QDir::tempPath() + QStringLiteral("/korvane-assistant-") + ActionJson::uuidText(plan.id)
                         + QStringLiteral("-XXXXXX"));
    const QString root = folder.path();
    const QString files = root + QStringLiteral("/files");
    if (folder.isValid())
        QDir().mkpath(files);

    QJsonArray entries;
    for (const QString& source : plan.sources) {
        if (cancelRequested(plan.id))
            break;
        const QString stored = uniqueDestination(files, source, {});
        if (!folder.isValid() || !safe(source) || !SafeMove::copy(source, stored)) {
            ++work.failed;
            continue;
        }
        ++work.succeeded;
        entries.append(QJsonObject{{QStringLiteral("sourcePath"), source},
                                   {QStringLiteral("storedPath"),
                                    QStringLiteral("files/") + QFileInfo(stored).fileName()}});
    }

    const QString database = root + QStringLiteral("/korvane.sqlite");
    if (folder.isValid() && !plan.sources.isEmpty() && m_index.exportFilteredDatabase)
        m_index.exportFilteredDatabase(plan.sources, database);

    const QString manifest = root + QStringLiteral("/manifest.json");
    if (folder.isValid()) {
        const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone::utc());
        const QJsonObject m{
            {QStringLiteral("format"), AssistantPackage::formatName},
            {QStringLiteral("formatVersion"), AssistantPackage::formatVersion},
            {QStringLiteral("createdAt"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")},
            {QStringLiteral("files"), entries},
        };
        QSaveFile out(manifest);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(ActionJson::pretty(m));
            out.commit();
        }
    }

    QStringList items;
    for (const QString& item : {files, manifest, database})
        if (folder.isValid() && QFileInfo::exists(item))
            items << item;
    const std::optional<QString> packed =
        safe(*plan.destination) && !items.isEmpty() ? ZipWriter::write(items, *plan.destination) : std::nullopt;
    if (packed) {
        work.produced(*packed);
    } else {
        work.failed += work.succeeded;
        work.succeeded = 0;
    }
    // The work folder goes when `folder` does.
}
