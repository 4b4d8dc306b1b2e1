// Cloud drives: mounting a connection (an `rclone mount` child per drive,
// owned here), showing it, ejecting it, and unmounting everything for a
// restart. The waits (for a mount to appear, for uploads to finish, for the
// unmount tool) run on the thread pool; the children are started and
// stopped on the main thread.
#include "Model/Cloud/CloudState.h"

#include "Model/Models/PostBack.h"
#include "Platform/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace {

// How often the background waits look again.
constexpr int pollMs = 100;

QString couldNotMount(const QString& name)
{
    return QStringLiteral("Couldn't mount “%1” — check the connection details.").arg(name);
}

// rclone records a closed file a moment after the close returns, so "nothing
// to upload" counts only once it has held for this long.
constexpr int settleMs = 500;

// Waits until the drive has nothing left to upload (true), or the time-out
// passes or `alive` turns false (false).
bool waitForUploads(const QString& name, int timeoutMs, const std::atomic_bool& alive)
{
    QDeadlineTimer deadline(timeoutMs);
    int quietMs = 0;
    for (;;) {
        if (CloudMount::hasPendingUploads(name))
            quietMs = 0;
        else if (quietMs >= settleMs)
            return true;
        if (deadline.hasExpired() || !alive.load())
            return false;
        QThread::msleep(pollMs);
        quietMs += pollMs;
    }
}

} // namespace

// ---- Mounting ----

void CloudState::mountRemote(const QString& name)
{
    if (!cloudBusy().isEmpty() || m_mountProcs.contains(name))
        return;
    setCloudBusy(name);
    beginMount(name, true, {});
}

void CloudState::adoptMount(const QString& name, QProcess* proc)
{
    if (!proc)
        return;
    m_mountProcs.insert(name, proc);
    watchChild(name, proc);
}

void CloudState::watchChild(const QString& name, QProcess* proc)
{
    QPointer<QProcess> guarded(proc);
    connect(proc, &QProcess::finished, this, [this, name, guarded] {
        if (m_mountProcs.value(name) == guarded)
            m_mountProcs.remove(name);
        if (guarded)
            guarded->deleteLater();
        // A drive whose rclone ended by itself (or was unmounted elsewhere)
        // is no longer mounted; what the mount table says wins.
        refreshCloud();
    });
}

void CloudState::beginMount(const QString& name, bool announce, std::function<void(bool mounted)> finished)
{
    auto giveUp = [this, announce, finished](const QString& message) {
        if (announce) {
            setCloudBusy({});
            m_context.flashFailure(message);
        }
        if (finished)
            finished(false);
    };
    if (!CloudMount::isValidName(name)) {
        giveUp(QStringLiteral("“%1” can't be mounted — its name may only use letters, numbers, - or _.").arg(name));
        return;
    }
    if (m_mountProcs.contains(name) || !CloudMount::rclonePath()) {
        giveUp(QStringLiteral("rclone isn't available."));
        return;
    }
    const int timeoutMs = m_services.mountTimeoutMs;
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self, name, announce, finished, giveUp, timeoutMs] {
        const std::optional<QString> rclone = CloudMount::rclonePath();
        const bool already = CloudMount::isMounted(name);
        QStringList args;
        // Asked for by the person, the drive is mounted only once its server
        // answers, so that a folder that would only fail is never offered.
        std::optional<QString> unreachable;
        if (rclone && !already) {
            args = CloudMount::mountArgs(name);
            if (announce)
                unreachable = CloudMount::unreachable(args.at(args.size() - 2), timeoutMs);
            if (!unreachable) {
                Paths::makePrivateFolder(CloudMount::connectionFolder(name));
                Paths::makePrivateFolder(CloudMount::connectionCache(name));
            }
        }
        postBack<CloudState>(self, [=](CloudState& s) {
            if (!rclone || s.m_mountProcs.contains(name)) {
                giveUp(QStringLiteral("rclone isn't available."));
                return;
            }
            if (unreachable) {
                giveUp(couldNotMount(name) + (unreachable->isEmpty() ? QString() : QStringLiteral(" rclone: ") + *unreachable));
                return;
            }
            if (already) {
                // Mounted by an earlier run: nothing to start.
                s.mounted(name, announce);
                if (finished)
                    finished(true);
                return;
            }
            s.startMountChild(name, *rclone, args, announce, finished);
        });
    });
}

void CloudState::startMountChild(const QString& name, const QString& rclone, const QStringList& args, bool announce,
                                 std::function<void(bool)> finished)
{
    auto* proc = new QProcess(this);
    // The environment is inherited (RCLONE_CONFIG among it); rclone's own
    // output goes nowhere.
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: a drive outlives the application (quitting
    // leaves it mounted), so signals meant for the application's terminal
    // must not end it.
    proc->setChildProcessModifier([] { ::setsid(); });
    auto ended = std::make_shared<std::atomic_bool>(false);
    // Set once the outcome is reported (a failed start, or the wait's end).
    auto settled = std::make_shared<bool>(false);
    connect(proc, &QProcess::finished, this, [ended] { ended->store(true); });
    connect(proc, &QProcess::errorOccurred, this,
            [this, ended, settled, name, proc, announce, finished](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart || *settled)
            return;
        *settled = true;
        ended->store(true);
        if (m_mountProcs.value(name) == proc)
            m_mountProcs.remove(name);
        proc->deleteLater();
        if (announce) {
            setCloudBusy({});
            m_context.flashFailure(QStringLiteral("Couldn't start the mount: ") + proc->errorString());
        }
        if (finished)
            finished(false);
    });
    m_mountProcs.insert(name, proc);
    watchChild(name, proc);
    proc->start(rclone, args);
    if (*settled)
        return; // failed to start; reported above

    // Wait for the folder to show in the mount table, for the child to end,
    // or for the time-out, off the main thread.
    const int timeoutMs = m_services.mountTimeoutMs;
    std::shared_ptr<std::atomic_bool> alive = m_alive;
    QPointer<CloudState> self(this);
    QPointer<QProcess> child(proc);
    (void)QtConcurrent::run([self, name, ended, settled, alive, timeoutMs, announce, finished, child] {
        QDeadlineTimer deadline(timeoutMs);
        bool ok = false;
        for (;;) {
            if (CloudMount::isMounted(name)) {
                ok = true;
                break;
            }
            if (ended->load() || !alive->load() || deadline.hasExpired())
                break;
            QThread::msleep(pollMs);
        }
        postBack<CloudState>(self, [=](CloudState& s) {
            if (*settled)
                return;
            *settled = true;
            if (ok) {
                s.mounted(name, announce);
                if (finished)
                    finished(true);
                return;
            }
            s.mountFailed(name, child, announce, finished);
        });
    });
}

void CloudState::mounted(const QString& name, bool announce)
{
    QStringList names = cloudMounted();
    if (!names.contains(name)) {
        names << name;
        setCloudMounted(names);
    }
    surfaceMountedDrive(name);
    rememberMount(name);
    if (announce) {
        setCloudBusy({});
        m_context.flashToast(
            QStringLiteral("Mounted “%1” — it's in your home folder under “Korvane Drives”").arg(name));
        if (m_services.reveal)
            m_services.reveal(CloudMount::connectionFolder(name));
    }
}

void CloudState::mountFailed(const QString& name, QPointer<QProcess> child, bool announce,
                             std::function<void(bool)> finished)
{
    if (m_mountProcs.value(name) == child)
        m_mountProcs.remove(name);
    QPointer<CloudState> self(this);
    // The child never mounted, so it holds nothing to upload: stop it now,
    // then take away whatever it left (a late mount, the empty folder).
    stopChild(child, 0, [self, name, announce, finished] {
        (void)QtConcurrent::run([self, name, announce, finished] {
            CloudMount::unmount(name, true);
            postBack<CloudState>(self, [=](CloudState& s) {
                if (announce) {
                    s.setCloudBusy({});
                    s.m_context.flashFailure(couldNotMount(name));
                }
                if (finished)
                    finished(false);
            });
        });
    });
}

void CloudState::stopChild(QPointer<QProcess> proc, int graceMs, std::function<void()> done)
{
    if (!proc || proc->state() == QProcess::NotRunning) {
        if (done)
            done();
        return;
    }
    auto called = std::make_shared<bool>(false);
    connect(proc, &QProcess::finished, this, [called, done] {
        if (*called)
            return;
        *called = true;
        if (done)
            done();
    });
    auto stop = [proc] {
        if (!proc || proc->state() == QProcess::NotRunning)
            return;
        proc->terminate();
        QTimer::singleShot(3000, proc, [proc] {
            if (proc && proc->state() != QProcess::NotRunning)
                proc->kill();
        });
    };
    if (graceMs <= 0)
        stop();
    else
        QTimer::singleShot(graceMs, proc, stop);
}

// ---- The source list ----

namespace {

QString entryPath(const SuggestedRoot& r) { return r.url ? r.url->toLocalFile() : r.path; }

} // namespace

void CloudState::surfaceMountedDrive(const QString& name)
{
    if (!m_services.roots || !m_services.setRoots)
        return;
    const QString folder = CloudMount::connectionFolder(name);
    QList<SuggestedRoot> roots = m_services.roots();
    for (const SuggestedRoot& r : roots)
        if (entryPath(r) == folder)
            return;
    SuggestedRoot entry;
    entry.name = name;
    entry.path = folder;
    entry.url = QUrl::fromLocalFile(folder);
    entry.meta = QStringLiteral("cloud drive · mounted");
    entry.icon = QStringLiteral("externaldrive.connected.to.line.below.fill");
    entry.selected = false;
    roots.append(entry);
    m_services.setRoots(roots);
}

void CloudState::dropSourceEntry(const QString& name)
{
    if (!m_services.roots || !m_services.setRoots)
        return;
    const QString folder = CloudMount::connectionFolder(name);
    QList<SuggestedRoot> roots = m_services.roots();
    const qsizetype removed =
        roots.removeIf([&](const SuggestedRoot& r) { return !r.selected && entryPath(r) == folder; });
    if (removed > 0)
        m_services.setRoots(roots);
}

// ---- Showing and ejecting ----

void CloudState::revealMount(const QString& name)
{
    const QString folder = CloudMount::connectionFolder(name);
    if (!CloudMount::isValidName(name) || !QFileInfo(folder).isDir()) {
        m_context.flashFailure(QStringLiteral("“%1” isn't mounted right now.").arg(name));
        return;
    }
    if (m_services.reveal)
        m_services.reveal(folder);
}

void CloudState::unmountRemote(const QString& name)
{
    if (!cloudBusy().isEmpty())
        return;
    eject(name, false, {});
}

void CloudState::eject(const QString& name, bool force, std::function<void(bool ejected)> done)
{
    setCloudBusy(name);
    const int timeoutMs = m_services.unmountTimeoutMs;
    std::shared_ptr<std::atomic_bool> alive = m_alive;
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self, name, force, timeoutMs, alive, done] {
        // Files written through the drive are uploaded in the background;
        // unmounting before they are would leave them behind.
        const bool uploading = !waitForUploads(name, timeoutMs, *alive);
        std::optional<CloudMount::UnmountResult> result;
        if (!uploading || force)
            result = CloudMount::unmount(name, force);
        postBack<CloudState>(self, [=](CloudState& s) { s.ejectDone(name, result, done); });
    });
}

void CloudState::ejectDone(const QString& name, std::optional<CloudMount::UnmountResult> result,
                           std::function<void(bool)> done)
{
    using R = CloudMount::UnmountResult;
    if (!result || *result == R::busy) {
        // Still in use (open files, or uploads not finished): say so, and
        // let the user decide whether to eject anyway.
        setCloudBusy({});
        const QString what = result ? QStringLiteral("Some of its files are still open.")
                                    : QStringLiteral("Some files written to it haven't finished uploading.");
        if (!m_services.prompter) {
            m_context.flashFailure(QStringLiteral("“%1” is still busy — try again in a moment.").arg(name));
            if (done)
                done(false);
            return;
        }
        QPointer<CloudState> self(this);
        m_services.prompter->ask(
            Prompt::alert(QStringLiteral("“%1” is still busy").arg(name),
                          what + QStringLiteral(" Ejecting it anyway may lose changes that aren't in the cloud yet."),
                          {QStringLiteral("Eject Anyway"), QStringLiteral("Cancel")}, true),
            [self, name, done](const PromptAnswer& answer) {
                if (!self)
                    return;
                if (!answer.confirmed() || !self->cloudBusy().isEmpty()) {
                    // Kept as the person chose, or because another job took the drive meanwhile.
                    self->m_context.flashToast(QStringLiteral("“%1” is still mounted.").arg(name),
                                               answer.confirmed() ? ToastKind::failure : ToastKind::note);
                    if (done)
                        done(false);
                    return;
                }
                self->eject(name, true, done);
            });
        return;
    }
    if (*result == R::failed) {
        setCloudBusy({});
        m_context.flashFailure(QStringLiteral("Couldn't eject “%1”.").arg(name));
        if (done)
            done(false);
        return;
    }
    // Unmounted: rclone ends by itself; give it the time-out to do so.
    const QPointer<QProcess> child = m_mountProcs.value(name);
    m_mountProcs.remove(name);
    const int graceMs = *result == R::unmounted ? m_services.unmountTimeoutMs : 0;
    QPointer<CloudState> self(this);
    stopChild(child, graceMs, [self, name, done] {
        if (!self)
            return;
        QStringList names = self->cloudMounted();
        names.removeAll(name);
        self->setCloudMounted(names);
        self->forgetMount(name);
        self->dropSourceEntry(name);
        self->setCloudBusy({});
        self->m_context.flashToast(QStringLiteral("Ejected “%1”").arg(name));
        if (done)
            done(true);
    });
}

// ---- The restart ----

void CloudState::unmountAll(std::function<void()> done)
{
    const QStringList names = m_mountProcs.keys();
    const int timeoutMs = m_services.unmountTimeoutMs;
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self, names, timeoutMs, done] {
        QMap<QString, CloudMount::UnmountResult> results;
        QDeadlineTimer deadline(timeoutMs);
        for (const QString& name : names) {
            waitForUploads(name, int(std::max<qint64>(0, deadline.remainingTime())), std::atomic_bool(true));
            CloudMount::UnmountResult r = CloudMount::unmount(name, false);
            // The restart goes ahead: a drive still in use is let go lazily.
            if (r == CloudMount::UnmountResult::busy)
                r = CloudMount::unmount(name, true);
            results.insert(name, r);
        }
        postBack<CloudState>(self, [results, done](CloudState& s) {
            auto pending = std::make_shared<int>(1);
            QPointer<CloudState> guard(&s);
            auto oneDone = [guard, pending, done] {
                if (--*pending > 0)
                    return;
                if (guard) {
                    guard->m_mountProcs.clear();
                    guard->setCloudMounted({});
                }
                if (done)
                    done();
            };
            for (auto it = results.cbegin(); it != results.cend(); ++it) {
                const QPointer<QProcess> child = s.m_mountProcs.value(it.key());
                ++*pending;
                s.stopChild(child, it.value() == CloudMount::UnmountResult::unmounted ? s.m_services.unmountTimeoutMs : 0,
                            oneDone);
            }
            oneDone();
        });
    });
}
