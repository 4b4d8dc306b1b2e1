// The installed applications (desktop entries), read once in the background
// at start and offered to Find, the palette and the tray panel's search.
// AppState owns one as `AppState.apps`. Main thread only.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Search/DesktopApps.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class SearchExecutor;

class InstalledApps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The installed applications belong to AppState")

public:
    using Files = QList<ScannedFile>;

    // `executor` is where the entries are read; its owner may replace the
    // executor it points to.
    explicit InstalledApps(const std::shared_ptr<SearchExecutor>* executor, QObject* parent = nullptr);

    // Where the applications are read from; tests point it at a temporary folder.
    QStringList folders = DesktopApps::applicationFolders();

    // Reads the applications of `folders` in the background into `apps`.
    void load();
    // The applications read last, in name order.
    const Files& apps() const { return m_apps; }
    void setApps(const Files& apps) { m_apps = apps; }
    // Installed applications matching `text`, best first.
    Files matches(const QString& text, int limit) const;

private:
    const std::shared_ptr<SearchExecutor>* m_executor;
    Files m_apps;
};
