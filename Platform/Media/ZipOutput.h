// One zip being written with libarchive: a hidden scratch file in the folder
// the zip goes to (recorded as this run's, so a run killed meanwhile leaves
// nothing behind for good), entries added one at a time, then finished and
// handed to the caller, who puts it in place. A password never leaves the
// process. The scratch file goes when the object does, unless released.
//
// Every zip Korvane writes with a password is written here, and always with
// the traditional zip encryption: the one Debian's unzip, the desktops'
// archive tools and every other computer open given the password. It is weak
// (known-plaintext attacks break it); vaults are the strong form. A stronger
// scheme is not offered, since a password zip that the receiver's tools
// cannot open is no use to them.
#pragma once

#include <QString>

#include <memory>

namespace Leftovers {
class ScratchFile;
}
struct archive;

class ZipOutput {
public:
    // An empty password writes the entries unencrypted.
    ZipOutput(const QString& folder, const QString& password);
    ~ZipOutput();
    ZipOutput(const ZipOutput&) = delete;
    ZipOutput& operator=(const ZipOutput&) = delete;

    // False when the scratch file or the zip could not be opened (error()).
    bool isOpen() const { return m_archive != nullptr; }
    QString error() const { return m_error; }
    QString scratchPath() const;

    // Adds the item at `source` (never followed) as the entry `entry`: a
    // folder as its own entry only, a link as a link, a file with its bytes.
    // Devices, pipes and sockets hold no content to keep and give no entry.
    // `folder`, when given, tells whether it was a folder.
    bool add(const QString& source, const QString& entry, bool* folder = nullptr);

    // Ends the zip: written out, made an ordinary file of the user's (0644)
    // and synced. False with error() when any of that failed.
    bool finish();

    // The finished scratch file now belongs to the caller (it was moved into
    // place); the destructor leaves it alone.
    void release() { m_released = true; }

private:
    bool fail(const QString& message);
    QString libraryError(const QString& fallback) const;

    std::unique_ptr<Leftovers::ScratchFile> m_temp;
    struct archive* m_archive = nullptr;
    int m_fd = -1;
    bool m_released = false;
    QString m_error;
};
