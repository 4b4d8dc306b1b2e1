// What a conversation remembers for the cloud and agent engines: the user's
// questions and the answers, in order. Every later cloud request carries it and
// every agent prompt quotes it, so it is kept short: only the newest exchanges
// within a number of exchanges and a number of characters, older ones dropped
// whole. Main thread only.
#pragma once

#include "Model/Engines/CloudLLM.h"

#include <QList>
#include <QString>

class CloudHistory {
public:
    // Question-and-answer pairs kept.
    static constexpr int maxExchanges = 12;
    // Characters of content kept over all entries.
    static constexpr qsizetype maxChars = 24000;

    // The entries, oldest first: "user" (the question) and "assistant" (the
    // answer) in turn, plain text, no images.
    const QList<CloudLLM::Message>& messages() const { return m_messages; }
    bool isEmpty() const { return m_messages.isEmpty(); }

    // Adds one exchange, then drops the oldest exchanges past either limit. An
    // exchange that alone passes the character limit is kept, cut to fit.
    void record(const QString& question, const QString& answer);
    void clear() { m_messages.clear(); }

private:
    QList<CloudLLM::Message> m_messages;
};
