// One drive job at a time per drive: a reorganise, a layout restore, a cold
// archive run and a restore from an archive each hold their drive's claim
// while they load, change and save its recovery record, so two of them never
// move files on one drive at once or lose each other's record changes.
#pragma once

#include <QString>

#include <memory>

namespace DriveJobs {

// Held while a job runs; the claim ends with the object.
class Claim {
public:
    explicit Claim(QString root);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    const QString& root() const { return m_root; }

private:
    QString m_root;
};

// Claims the drive at `root` for the job `name`; nothing when another job
// holds it (`running`, when given, then names that job).
std::unique_ptr<Claim> claim(const QString& root, const QString& name, QString* running = nullptr);

// The job holding the drive, or an empty text.
QString runningOn(const QString& root);

// The refusal text when a drive is taken.
QString busyText(const QString& running);

} // namespace DriveJobs
