/*
 * Gathers incoming bytes until a line is whole, reads each line by itself and passes its text on
 * through the callback. Bytes after the last line break wait in m_pending for the next feed() or
 * for finish(). Once the end marker is read, m_done keeps later lines from being read.
 */
#include "Model/Engines/CloudStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray trimmedSpacesAndTabs(QByteArray s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.mid(b, e - b);
}

} // namespace

CloudStream::CloudStream(std::function<void(const QString&)> onPiece)
    : m_onPiece(std::move(onPiece))
{
}

CloudStream::Line CloudStream::read(const QByteArray& line, QString* piece)
{
    if (!line.startsWith("data:"))
        return Line::Ignored;
    const QByteArray payload = trimmedSpacesAndTabs(line.mid(5));
    if (payload == "[DONE]")
        return Line::Done;
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    const QJsonValue choices = doc.object().value(QStringLiteral("choices"));
    // Broken JSON ends here too: it parses to a null document, whose object is empty and has no
    // choices.
    if (!choices.isArray() || choices.toArray().isEmpty())
        return Line::Ignored;
    const QJsonValue delta = choices.toArray().first().toObject().value(QStringLiteral("delta"));
    const QJsonValue content = delta.toObject().value(QStringLiteral("content"));
    if (!delta.isObject() || !content.isString() || content.toString().isEmpty())
        return Line::Ignored;
    *piece = content.toString();
    return Line::Piece;
}

void CloudStream::take(const QByteArray& rawLine)
{
    if (m_done)
        return;
    QByteArray line = rawLine;
    // Lines are cut at the line feed, so a CRLF ending leaves its carriage return here.
    if (line.endsWith('\r'))
        line.chop(1);
    QString piece;
    switch (read(line, &piece)) {
    case Line::Done:
        m_done = true;
        break;
    case Line::Piece:
        m_onPiece(piece);
        break;
    case Line::Ignored:
        break;
    }
}

void CloudStream::feed(const QByteArray& bytes)
{
    m_pending += bytes;
    qsizetype start = 0;
    for (qsizetype nl = m_pending.indexOf('\n'); nl >= 0 && !m_done; nl = m_pending.indexOf('\n', start)) {
        take(m_pending.mid(start, nl - start));
        start = nl + 1;
    }
    // With "ab", a line break and "cd" pending, "ab" was taken and start is 3, so "cd" remains.
    m_pending.remove(0, start);
    if (m_done)
        m_pending.clear();
}

void CloudStream::finish()
{
    if (!m_pending.isEmpty())
        take(m_pending);
    m_pending.clear();
}
