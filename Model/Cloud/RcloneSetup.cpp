#include "Model/Cloud/RcloneSetup.h"

#include "Model/Cloud/CloudMount.h"

namespace RcloneSetup {

std::optional<QString> ensureRclone(const std::function<void(const QString& line)>& log)
{
    auto say = [&](const QString& line) {
        if (log)
            log(line);
    };
    const std::optional<QString> rclone = CloudMount::rclonePath();
    if (!rclone)
        return QStringLiteral("rclone isn't installed. Install it with “%1”, then try again.")
            .arg(QLatin1String(installCommand));
    // A copy that is there but does not run (a broken package, a wrong
    // architecture) is as good as none.
    const CloudMount::RunResult version = CloudMount::runStatus(*rclone, {QStringLiteral("version")});
    if (!version.ok)
        return QStringLiteral("rclone is installed but doesn't run. Reinstall it with “%1”.")
            .arg(QLatin1String(installCommand));
    say(QStringLiteral("rclone already present ✓"));
    if (!CloudMount::fuseAvailable())
        say(QStringLiteral("FUSE isn't set up, so drives can't be mounted yet. Install it with “%1”.")
                .arg(QLatin1String(installCommand)));
    return std::nullopt;
}

} // namespace RcloneSetup
