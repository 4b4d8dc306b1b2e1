// Answers prompts from a script: alerts by `confirm`, open panels with
// `folder` (empty: cancelled); keeps every prompt it was asked.
#pragma once

#include "Model/Collections/Prompter.h"

#include <QList>
#include <QString>

class ScriptedPrompter : public Prompter {
public:
    QList<Prompt> asked;
    bool confirm = true;
    QString folder;
    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        asked << prompt;
        PromptAnswer a;
        if (prompt.kind == Prompt::Kind::open) {
            a.button = folder.isEmpty() ? 1 : 0;
            if (!folder.isEmpty())
                a.paths << folder;
        } else {
            a.button = confirm ? 0 : 1;
        }
        answered(a);
    }
};
