// A keyring in memory, for the tests that are not about the keyring itself;
// `refuse` makes every write and removal fail as a keyring would; the
// counters say how often the keyring was asked.
#pragma once

#include "Platform/Desktop/SecretStore.h"

#include <QMap>

class MemorySecrets : public SecretStore {
public:
    QMap<QString, QString> items; // "service|account" -> secret
    bool refuse = false;
    int reads = 0, writes = 0, removes = 0;

    std::optional<QString> read(const QString& service, const QString& account) override
    {
        ++reads;
        const auto it = items.find(service + u'|' + account);
        return it == items.end() ? std::nullopt : std::optional<QString>(*it);
    }
    Result write(const QString& service, const QString& account, const QString& secret) override
    {
        ++writes;
        if (refuse)
            return {false, QStringLiteral("No keyring")};
        items[service + u'|' + account] = secret;
        return {true, {}};
    }
    Result remove(const QString& service, const QString& account) override
    {
        ++removes;
        if (refuse)
            return {false, QStringLiteral("No keyring")};
        items.remove(service + u'|' + account);
        return {true, {}};
    }
};
