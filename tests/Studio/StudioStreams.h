// Streamed answers for the studio's engine tests: the loopback endpoint's
// server-sent events for a list of pieces.
#pragma once

#include "tests/Engines/FakeChatServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

inline QByteArray studioDelta(const QString& piece)
{
    const QJsonObject chunk{
        {"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", piece}}}}}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact);
}

// The pieces in order, then "[DONE]" unless `hold` keeps the stream open.
inline FakeChatServer::Answer studioStream(const QStringList& pieces, bool hold = false)
{
    QList<QByteArray> lines;
    for (const QString& piece : pieces)
        lines << studioDelta(piece) + "\n";
    if (!hold)
        lines << "data: [DONE]\n";
    FakeChatServer::Answer a = FakeChatServer::events(lines);
    a.hold = hold;
    return a;
}

// A whole chat completion answering `text` (a non-streamed request).
inline FakeChatServer::Answer studioReply(const QString& text)
{
    return FakeChatServer::reply(QJsonObject{{"content", text}});
}
