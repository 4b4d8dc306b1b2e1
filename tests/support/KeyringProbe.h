// Whether this session has a Secret Service that keeps an item: the test
// suite runs in a private session bus with an unlocked keyring; a session
// without one skips the tests that need it.
#pragma once

#include "Platform/Desktop/SecretStore.h"

#include <QUuid>

inline bool keyringReachable()
{
    const QString probe = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto store = SecretStore::keyring();
    const bool ok = store->write("korvane.test.probe", probe, "x").ok;
    if (ok)
        store->remove("korvane.test.probe", probe);
    return ok;
}
