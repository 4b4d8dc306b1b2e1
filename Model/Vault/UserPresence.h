// The user-presence checks of this desktop. The fingerprint check goes to
// fprintd and is there only where a reader has an enrolled finger of this
// user. The owner check uses the fingerprint where it is there, else asks for
// the login password in the window (through its Prompter, on the main thread)
// and checks it with PAM on the calling thread; a wrong password asks again,
// three tries in all, and cancelling fails the check.
//
// Both checks block the calling worker thread until answered; called on the
// main thread they fail at once, since the prompt needs that thread free.
#pragma once

#include "Model/Collections/Prompter.h"
#include "Model/Vault/VaultKeys.h"

#include <QString>

#include <functional>
#include <optional>

class SystemPresence : public VidaverEraru::Presence {
public:
    static constexpr int passwordTries = 3;

    // What the checks reach of the system; the tests hand in their own.
    struct Services {
        std::function<bool()> fingerprintAvailable;
        std::function<bool()> fingerprintVerify;
        // Whether the text is the user's login password; blocks, off the main thread.
        std::function<bool(const QString& password)> checkPassword;
    };
    // fprintd on the system bus and the system's PAM.
    static Services system();

    explicit SystemPresence(Prompter* prompter, Services services = system());

    bool biometricsAvailable() override;
    bool authenticate(const QString& reason) override;
    bool authenticateOwner(const QString& reason) override;

private:
    // Shows the password prompt on the main thread and waits for its answer;
    // nothing when it was cancelled or could not be shown.
    std::optional<QString> askPassword(const QString& message);

    Prompter* m_prompter;
    Services m_services;
};
