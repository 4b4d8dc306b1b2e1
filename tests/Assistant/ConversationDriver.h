// Runs a conversation with the file assistant over a small fixture index and
// a scripted on-device model, and prints it, so a conversation can be read
// and replayed as text.
//
// A conversation file holds the user's requests as lines starting with "> "
// (a line "> [Label]" presses the follow-up button of that label, "> (explore
// PATH)" a folder on a result card, "> (correct)" rejects the last reading);
// a line "model: TEXT" makes TEXT the planning model's reply from there on;
// every other line is what the assistant is expected to show after them. The
// test runs the requests, prints the transcript and compares it with the file;
// KORVANE_REWRITE_CONVERSATIONS=1 writes the printed transcript back instead.
#pragma once

#include "Model/Assistant/AssistantState.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ConversationDriver {
public:
    // The fixture index (documents in two sub-folders, a probable duplicate,
    // photos with places), the user's sources Docs, Photos, Work and Other,
    // and the clock at 15 March 2025 10:00 UTC. `adjust` may change the
    // state's services before it is made (engines, searches).
    explicit ConversationDriver(std::function<void(AssistantState::Services&)> adjust = {});
    ~ConversationDriver();

    // The state under test; its on-device engine is `model`.
    AssistantState& state() { return *m_state; }
    ScriptedLocalModel& model() { return *m_model; }
    SQLiteStore& store() { return m_store; }
    QStringList& toasts() { return m_toasts; }

    // Opens the library chat.
    void open();
    // Runs one line of a conversation (a request, a button, a folder) and
    // waits until the turn is over; returns what the assistant showed for it.
    QString run(const QString& line);
    // Runs every "> " line of a conversation text; returns the whole printed
    // conversation.
    QString replay(const QString& conversation);

    // The conversation printed from the greeting on.
    QString transcript() const;
    // One message as the transcript prints it.
    static QString print(const ChatMsg& message);
    // What follows the newest message: the card, the buttons, the open question.
    QString printState() const;

private:
    PinnedLocale m_locale;
    PinnedTimeZone m_zone{"UTC"};
    TempHome m_home;
    SQLiteStore m_store;
    std::shared_ptr<ScriptedLocalModel> m_model;
    QStringList m_toasts;
    std::unique_ptr<AssistantState> m_state;
    QStringList m_printed; // the transcript so far, one entry per run
    mutable std::optional<QUuid> m_lastCard; // a card is printed when it is new
};
