// Getting rclone ready for cloud drives. rclone comes from the system's
// package (Debian's "rclone", with "fuse3" for mounting); nothing is
// downloaded. When it is missing the error says what to install.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace RcloneSetup {

// The command that installs what cloud drives need.
inline constexpr char installCommand[] = "sudo apt install rclone fuse3";

// Reports progress lines through `log` (on the calling thread); an error
// text, or nothing when rclone is usable. Blocks while it checks rclone,
// so it runs off the main thread.
std::optional<QString> ensureRclone(const std::function<void(const QString& line)>& log);

} // namespace RcloneSetup
