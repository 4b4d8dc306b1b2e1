// The desktop clipboard: plain text, or files as file managers expect them
// (text/uri-list, plus GNOME's copied-files list so Files can paste them).
#pragma once

#include <QString>
#include <QStringList>

namespace DesktopClipboard {

// Replaces the clipboard's content with `text`.
void putText(const QString& text);
// Replaces the clipboard's content with the files at `paths`.
void putFiles(const QStringList& paths);

} // namespace DesktopClipboard
