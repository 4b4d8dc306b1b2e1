// The "id" member of a JSON-RPC message as it was written. Replies carry the
// id's own text, so a number too long for a double (12345678901234567890), or
// one written as 1.50, comes back unchanged. The scan follows only the
// message's top level and is fed in pieces, so a message too large to keep can
// still be answered by its id.
#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

class RequestIdScan {
public:
    // An id value longer than `maxIdBytes` is seen but not kept.
    explicit RequestIdScan(qsizetype maxIdBytes = 64 * 1024);

    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }

    // True once a top-level "id" member was met (its value complete or not).
    bool hasId() const { return m_idSeen; }
    // The JSON text of the last top-level id, as written for strings and
    // numbers, compact for other values; nothing when the id is missing, was
    // cut off, longer than the limit or not valid JSON.
    std::optional<QByteArray> idText() const;

    // The JSON text of `id` for a message that was not read from text.
    static QByteArray textOf(const QJsonValue& id);

private:
    enum class State { start, beforeKey, key, afterKey, beforeValue, value, afterValue, done, broken };
    void step(char c);
    void endValue();

    qsizetype m_maxIdBytes;
    State m_state = State::start;
    QByteArray m_key;        // the current member name as written, without quotes
    bool m_keyTooLong = false;
    bool m_escape = false;   // the last byte in a string was a backslash
    bool m_inString = false; // inside a string of the current value
    bool m_scalar = false;   // the current value is a number or a literal
    int m_depth = 0;         // open brackets in the current value
    bool m_capturing = false;
    bool m_captureTooLong = false;
    QByteArray m_capture;
    bool m_idSeen = false;
    std::optional<QByteArray> m_idRaw;
};
