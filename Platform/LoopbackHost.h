// Whether a host name is this computer ("localhost" or a loopback address):
// the one place a plain-http or test address is allowed where secrets go.
// Callers link Qt Network.
#pragma once

#include <QHostAddress>
#include <QString>

inline bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
