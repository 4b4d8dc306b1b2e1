// The input bar's rules for sending and for the engine row: a message may
// go when it holds more than spaces and tabs, no turn runs and some engine
// can answer; it goes with the chosen engine when that one can answer, and
// otherwise with the first engine that can, saying so (the stored choice
// stays the user's). The row offers a chip for each usable engine only.
#pragma once

#include "Model/Models/StateTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace StudioEngineChooser {

using ChatEngine = AppStateTypes::ChatEngine;

// The draft is blank (spaces and tabs only), a turn runs, or no engine can
// answer, in that order.
bool sendDisabled(const QString& draft, bool thinking, bool anyUsable);

struct SendPlan {
    bool send = false;
    // The engine the message goes with; set only when it differs from the
    // chosen one.
    std::optional<ChatEngine> switchTo;
    // The toast that says what happened instead (empty: nothing to say).
    QString notice;
};

// What the send action does with `draft`: nothing while sending is
// disabled; the chosen engine when it is usable; else the first usable one
// with a notice. `cloudModel` names the cloud engine in the notice.
SendPlan plan(const QString& draft, bool thinking, ChatEngine chosen, const QList<ChatEngine>& usable,
              const QString& cloudModel);

} // namespace StudioEngineChooser
