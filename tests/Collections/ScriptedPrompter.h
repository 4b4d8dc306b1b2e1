// A Prompter that answers from a script, in order, and keeps what it was
// asked. With the script used up it dismisses the prompt.
#pragma once

#include "Model/Collections/Prompter.h"

#include <QList>

#include <deque>

struct ScriptedPrompter : Prompter {
    QList<Prompt> asked;
    std::deque<PromptAnswer> script;

    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        asked << prompt;
        PromptAnswer a;
        if (!script.empty()) {
            a = script.front();
            script.pop_front();
        }
        answered(a);
    }

    // The first button, with these extras.
    void confirm(const QString& text = QString()) { script.push_back({0, text, -1, {}}); }
    void choose(int entry) { script.push_back({0, QString(), entry, {}}); }
    void pick(const QStringList& paths) { script.push_back({0, QString(), -1, paths}); }
    void cancel() { script.push_back({1, QString(), -1, {}}); }
};
