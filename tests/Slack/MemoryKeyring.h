// A keyring in memory for the Slack tests: items by (service, account), a
// switch that makes it stop answering (as a locked or absent Secret Service
// does) and one that refuses writes. Writes replace in place.
#pragma once

#include "Platform/Desktop/SecretStore.h"

#include <QMap>
#include <QStringList>

class MemoryKeyring : public SecretStore {
public:
    QMap<QString, QString> items; // account -> secret (one service is all the tests use)
    QString service = QStringLiteral("app.vesperinkorvane.Korvane.slack-file-sync");
    bool silent = false;       // nothing answers
    bool refuseWrites = false; // writes fail, the rest works
    QStringList log;           // "read A", "write A", "remove A"

    std::optional<QString> read(const QString& s, const QString& account) override
    {
        const Lookup l = lookup(s, account);
        return l.status == Lookup::Status::found ? std::optional<QString>(l.secret) : std::nullopt;
    }
    Lookup lookup(const QString& s, const QString& account) override
    {
        log << QStringLiteral("read ") + account;
        if (silent)
            return {Lookup::Status::unavailable, {}, QStringLiteral("no keyring")};
        if (s != service || !items.contains(account))
            return {};
        return {Lookup::Status::found, items.value(account), {}};
    }
    Result write(const QString& s, const QString& account, const QString& secret) override
    {
        log << QStringLiteral("write ") + account;
        if (silent || refuseWrites || s != service)
            return {false, QStringLiteral("refused")};
        items[account] = secret;
        return {true, {}};
    }
    Result remove(const QString& s, const QString& account) override
    {
        log << QStringLiteral("remove ") + account;
        if (silent || s != service)
            return {false, QStringLiteral("no keyring")};
        items.remove(account);
        return {true, {}};
    }
};
