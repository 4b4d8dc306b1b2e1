// What Debian's own unzip makes of a zip Korvane wrote: the archive opened by
// the real /usr/bin/unzip as a child process, the way a receiver opens it on
// any computer. The tests hand it the password on its command line (-P);
// Korvane itself never starts a process with one. Standard input is empty, so
// an unzip that wants a password it was not given cannot get one.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <ostream>

namespace SystemUnzip {

// The system's unzip, or empty when it is not installed.
QString program();

// Everything unzip unpacked into a fresh folder, relative path → bytes
// ("/" ends a folder, whose bytes are empty; a link's bytes are "@" and its
// target). Nothing when unzip did not exit 0: a wrong or missing password, an
// entry it cannot decrypt (AES, which Debian's unzip does not know), no zip.
// An empty password gives unzip none.
std::optional<QMap<QString, QByteArray>> unpacked(const QString& zip, const QString& password = {});

// Whether each entry is encrypted, as unzip's zipinfo mode lists it, entry
// name → encrypted. Empty when the zip cannot be listed.
QMap<QString, bool> encryptedEntries(const QString& zip);

// The output of the last failed run, for a test's message.
QString lastOutput();

} // namespace SystemUnzip

// Readable failure messages for what these give.
inline void PrintTo(const QMap<QString, QByteArray>& files, std::ostream* os)
{
    *os << '{';
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        *os << (it == files.cbegin() ? "" : ", ") << it.key().toStdString() << ": \"" << it.value().toStdString()
            << '"';
    *os << '}';
}
inline void PrintTo(const QMap<QString, bool>& entries, std::ostream* os)
{
    *os << '{';
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        *os << (it == entries.cbegin() ? "" : ", ") << it.key().toStdString() << ": "
            << (it.value() ? "encrypted" : "not encrypted");
    *os << '}';
}
