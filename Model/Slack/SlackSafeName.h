// Names from Slack (workspaces, conversations, files) made into single path
// components: nothing that separates, escapes or hides, never "." or "..",
// and short enough for every Linux file system (255 bytes per name).
#pragma once

#include <QString>

namespace SlackSafeName {

// The longest name the sync writes, in UTF-8 bytes; leaves room below the
// 255-byte limit of ext4 and its kin.
inline constexpr int maxComponentBytes = 240;
// The most user-perceived characters a name keeps.
inline constexpr int maxCharacters = 180;

// The text split at every unsafe character (/ : \ ? % * | " < >, control and
// format characters), its non-empty pieces joined with "_", trimmed, "Slack
// file" when that leaves nothing, "." or "..", then cut to 180 user-perceived
// characters and 240 UTF-8 bytes without splitting a character.
QString component(const QString& text);

// `text` cut at a user-perceived character boundary to at most `maxBytes`
// UTF-8 bytes.
QString fitBytes(const QString& text, int maxBytes = maxComponentBytes);

// prefix + separator + name as one component of at most 240 bytes; the name
// gives way first. All three are taken as already safe.
QString joined(const QString& prefix, const QString& separator, const QString& name);

} // namespace SlackSafeName
