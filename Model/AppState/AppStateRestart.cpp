// Opening a source in browse mode, and restarting the application after the
// cloud drives are unmounted.
#include "Model/AppState/AppState.h"

#include "Platform/Paths.h"

#include <QStandardPaths>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

void AppState::openSourceInBrowse(const SuggestedRoot& root) { openSourceInBrowse(rootLocation(root)); }

void AppState::openSourceInBrowse(const QString& location)
{
    // Set directly: the Find screen's own refresh would leave browse mode.
    setScreen(AppScreen::find);
    m_find->setFindBrowse(true);
    m_find->browseRoot(location);
}

namespace {

// Runs a system tool from the fixed system folders, never from the working
// folder; one that is missing is skipped. Output is discarded; a tool that
// outlives `timeoutMs` is killed.
void runSystemTool(const QString& tool, const QStringList& args, int timeoutMs)
{
    const QString program = QStandardPaths::findExecutable(
        tool, {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs))
        return;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

} // namespace

void AppState::unmountAllCloud(std::function<void()> done)
{
    const QString drives = QDir(Paths::homeFolder()).filePath(QStringLiteral("Korvane Drives"));
    QStringList folders;
    for (auto it = mountProcs.cbegin(); it != mountProcs.cend(); ++it)
        folders << drives + QLatin1Char('/') + it.key();
    auto run = runMountTool ? runMountTool : runSystemTool;

    QPointer<AppState> self(this);
    auto finished = [self, done] {
        if (!self)
            return;
        for (const QPointer<QProcess>& proc : std::as_const(self->mountProcs)) {
            if (!proc || proc->state() == QProcess::NotRunning)
                continue;
            proc->terminate();
            QTimer::singleShot(5000, proc.data(), [proc] {
                if (proc && proc->state() != QProcess::NotRunning)
                    proc->kill();
            });
        }
        self->mountProcs.clear();
        self->setCloudMounted({});
        if (done)
            done();
    };
    (void)QtConcurrent::run([self, folders, run, finished] {
        for (const QString& folder : folders) {
            run(QStringLiteral("fusermount3"), {QStringLiteral("-u"), folder}, unmountToolTimeoutMs);
            run(QStringLiteral("umount"), {folder}, unmountToolTimeoutMs);
            QDir().rmdir(folder);
        }
        if (self)
            QMetaObject::invokeMethod(self.data(), finished, Qt::QueuedConnection);
    });
}

void AppState::restartApp()
{
    QPointer<AppState> self(this);
    unmountAllCloud([self] {
        if (!self)
            return;
        const bool started = self->startNewInstance
                                 ? self->startNewInstance()
                                 : QProcess::startDetached(QCoreApplication::applicationFilePath(), {restartedArgument});
        if (!started) {
            self->flashToast(QStringLiteral("Couldn't restart — the new Korvane did not start"));
            return;
        }
        auto quit = self->quitApp ? self->quitApp : [] { QCoreApplication::quit(); };
        QMetaObject::invokeMethod(self.data(), quit, Qt::QueuedConnection);
    });
}
