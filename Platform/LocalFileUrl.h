// The local file that a file dialog's answer names. Qt's file dialogs hand
// back a file: URL for an entry picked in the list, but a bare absolute path
// (a URL without a scheme) for a file name typed into the dialog; both name
// a file on this computer. Anything else (another scheme, a relative path)
// names none: an empty string.
#pragma once

#include <QDir>
#include <QString>
#include <QUrl>

inline QString localFileOf(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().isEmpty() && url.host().isEmpty() && QDir::isAbsolutePath(url.path()))
        return QDir::cleanPath(url.path());
    return {};
}
