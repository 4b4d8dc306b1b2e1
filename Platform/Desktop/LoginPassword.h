// Checks the login password of the user running Korvane, through PAM: the
// owner check where no fingerprint reader answers. The service is "korvane"
// when the system has a PAM file of that name, else "login". The password is
// handed to PAM's conversation and nowhere else: never logged, never kept,
// its buffers wiped after use.
//
// pam_unix checks the user's own password through its setuid helper, so no
// privileges are needed; a wrong password makes PAM wait before it answers,
// which is why a check never runs on the main thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class LoginPassword {
public:
    // One PAM transaction: authenticate `user` with `password` under
    // `service`, then ask whether the account may be used now. True only when
    // both succeed.
    using Pam = std::function<bool(const QString& service, const QString& user, const QByteArray& password)>;

    explicit LoginPassword(Pam pam = systemPam(), QString pamFolder = QStringLiteral("/etc/pam.d"));

    // Whether `password` is the current user's login password. False at once
    // for an empty password, one holding a NUL, and on the main thread.
    bool check(const QString& password) const;

    // "korvane" when <pamFolder>/korvane exists, else "login".
    QString service() const;
    // The login name of the real user of this process.
    static QString currentUser();
    // The system's PAM (libpam).
    static Pam systemPam();

private:
    Pam m_pam;
    QString m_pamFolder;
};
