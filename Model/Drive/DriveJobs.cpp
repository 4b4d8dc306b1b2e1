/*
 * A process-wide table maps each claimed drive root to the name of its job. claim() adds an entry
 * and returns the object whose destructor removes it again, and one mutex guards the table
 * throughout.
 */
#include "Model/Drive/DriveJobs.h"

#include <QDir>
#include <QHash>

#include <mutex>

namespace DriveJobs {

namespace {

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QHash<QString, QString>& jobs()
{
    static QHash<QString, QString> j;
    return j;
}

// Makes "/mnt/disk/" and "/mnt/disk" one key; symbolic links are not resolved.
QString key(const QString& root) { return QDir::cleanPath(QDir(root).absolutePath()); }

} // namespace

Claim::Claim(QString root) : m_root(std::move(root)) {}

Claim::~Claim()
{
    std::lock_guard guard(lock());
    jobs().remove(m_root);
}

std::unique_ptr<Claim> claim(const QString& root, const QString& name, QString* running)
{
    const QString k = key(root);
    // Held across lookup and insert, so two threads can't both find the drive free.
    std::lock_guard guard(lock());
    const auto it = jobs().constFind(k);
    if (it != jobs().constEnd()) {
        if (running)
            *running = it.value();
        return nullptr;
    }
    jobs().insert(k, name);
    return std::make_unique<Claim>(k);
}

QString runningOn(const QString& root)
{
    std::lock_guard guard(lock());
    return jobs().value(key(root));
}

QString busyText(const QString& running)
{
    return QStringLiteral("Another job (%1) is running on this drive — try again when it finishes.").arg(running);
}

} // namespace DriveJobs
