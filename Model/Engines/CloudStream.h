// Reading a streamed chat completion: server-sent "data:" lines, each a JSON
// chunk whose first choice's delta may carry a piece of the answer, ended by
// "data: [DONE]" or by the end of the body.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CloudStream {
public:
    // Called with each non-empty piece of answer text, in order.
    explicit CloudStream(std::function<void(const QString&)> onPiece);

    // Feeds bytes as they arrive; lines may be split anywhere.
    void feed(const QByteArray& bytes);
    // The body ended: a last line without its line break still counts.
    void finish();
    // "[DONE]" was read; everything after it is ignored.
    bool done() const { return m_done; }

    enum class Line { Ignored, Done, Piece };
    // What one line says; `piece` holds the text of a Piece.
    static Line read(const QByteArray& line, QString* piece);

private:
    void take(const QByteArray& line);

    std::function<void(const QString&)> m_onPiece;
    QByteArray m_pending;
    bool m_done = false;
};
