#include "Model/Assistant/CloudHistory.h"

namespace {

qsizetype contentChars(const QList<CloudLLM::Message>& messages)
{
    qsizetype n = 0;
    for (const CloudLLM::Message& m : messages)
        n += m.content.size();
    return n;
}

// The text cut to `limit` characters, the cut marked with an ellipsis.
QString cut(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    QString out = text.left(limit - 1);
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out + QChar(0x2026);
}

} // namespace

void CloudHistory::record(const QString& question, const QString& answer)
{
    m_messages << CloudLLM::Message{QStringLiteral("user"), question, {}}
               << CloudLLM::Message{QStringLiteral("assistant"), answer, {}};
    while (m_messages.size() > 2 && (m_messages.size() > 2 * maxExchanges || contentChars(m_messages) > maxChars))
        m_messages.remove(0, 2);
    if (contentChars(m_messages) > maxChars) {
        // One exchange alone: the question keeps up to half, the answer the rest.
        CloudLLM::Message& q = m_messages[0];
        CloudLLM::Message& a = m_messages[1];
        q.content = cut(q.content, maxChars / 2);
        a.content = cut(a.content, maxChars - q.content.size());
    }
}
