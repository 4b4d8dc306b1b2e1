#include "mcp-server/RequestIdScan.h"

#include "Platform/PlainText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qsizetype kMaxKeyBytes = 64; // "id" spelled with escapes fits easily

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A member name as written (escapes and all) is "id".
bool namesId(const QByteArray& key)
{
    if (key == "id")
        return true;
    if (!key.contains('\\'))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson("[\"" + key + "\"]");
    return doc.isArray() && doc.array().size() == 1 && doc.array().at(0).toString() == QLatin1String("id");
}

} // namespace

RequestIdScan::RequestIdScan(qsizetype maxIdBytes)
    : m_maxIdBytes(maxIdBytes)
{
}

void RequestIdScan::feed(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (m_state == State::done || m_state == State::broken)
            return;
        step(data[i]);
    }
}

void RequestIdScan::step(char c)
{
    switch (m_state) {
    case State::start:
        if (!isSpace(c))
            m_state = c == '{' ? State::beforeKey : State::broken;
        return;
    case State::beforeKey:
        if (c == '"') {
            m_key.clear();
            m_keyTooLong = false;
            m_escape = false;
            m_state = State::key;
        } else if (c == '}') {
            m_state = State::done;
        } else if (!isSpace(c)) {
            m_state = State::broken;
        }
        return;
    case State::key:
        if (m_escape) {
            m_escape = false;
        } else if (c == '\\') {
            m_escape = true;
        } else if (c == '"') {
            m_state = State::afterKey;
            return;
        }
        if (m_key.size() < kMaxKeyBytes)
            m_key.append(c);
        else
            m_keyTooLong = true;
        return;
    case State::afterKey:
        if (c == ':')
            m_state = State::beforeValue;
        else if (!isSpace(c))
            m_state = State::broken;
        return;
    case State::beforeValue:
        if (isSpace(c))
            return;
        m_capturing = !m_keyTooLong && namesId(m_key);
        m_capture.clear();
        m_captureTooLong = false;
        m_inString = c == '"';
        m_escape = false;
        m_depth = (c == '{' || c == '[') ? 1 : 0;
        m_scalar = !m_inString && m_depth == 0;
        if (m_capturing)
            m_idSeen = true;
        m_state = State::value;
        break; // the first byte of the value is kept below
    case State::value:
        if (m_scalar && (isSpace(c) || c == ',' || c == '}')) {
            endValue();
            step(c);
            return;
        }
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
        } else if (!m_scalar) {
            if (c == '"')
                m_inString = true;
            else if (c == '{' || c == '[')
                ++m_depth;
            else if (c == '}' || c == ']')
                --m_depth;
        }
        break;
    case State::afterValue:
        if (c == ',')
            m_state = State::beforeKey;
        else if (c == '}')
            m_state = State::done;
        else if (!isSpace(c))
            m_state = State::broken;
        return;
    case State::done:
    case State::broken:
        return;
    }

    // Here `c` belongs to the current value.
    if (m_capturing) {
        if (m_capture.size() < m_maxIdBytes)
            m_capture.append(c);
        else
            m_captureTooLong = true;
    }
    if (!m_scalar && !m_inString && m_depth == 0)
        endValue();
}

void RequestIdScan::endValue()
{
    if (m_capturing) {
        if (m_captureTooLong)
            m_idRaw.reset();
        else
            m_idRaw = m_capture;
        m_capture.clear();
    }
    m_capturing = false;
    m_state = State::afterValue;
}

std::optional<QByteArray> RequestIdScan::idText() const
{
    // An id whose value the text ended inside of was not read whole.
    if (!m_idRaw || (m_state == State::value && m_capturing))
        return std::nullopt;
    // Qt's parser would quietly replace broken UTF-8, which must not be echoed.
    if (!PlainText::decodeUtf8(*m_idRaw))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + *m_idRaw + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = doc.array().at(0);
    if (value.isString() || value.isDouble())
        return *m_idRaw;
    return textOf(value);
}

QByteArray RequestIdScan::textOf(const QJsonValue& id)
{
    // A value alone is written as the single member of an array, brackets removed.
    const QByteArray array = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
