// A secret on the desktop clipboard: marked for clipboard managers as one they
// should not keep in their history (KDE's "x-kde-passwordManagerHint" =
// "secret"), and taken off again later only when the clipboard still holds
// it, so that whatever the user copied meanwhile stays.
#pragma once

#include <QString>

namespace SecretClipboard {

// Replaces the clipboard's content with `secret` as plain text, marked secret.
void put(const QString& secret);
// Empties the clipboard when it still holds the secret put last; forgets it.
void clear();

} // namespace SecretClipboard
