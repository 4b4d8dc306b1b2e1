// The file assistant's questions (a destination, where to save, a name, a
// password, a go-ahead) asked through the window's prompt host, so they show
// in the same prompt view as every other operation's questions.
#pragma once

#include "Model/Assistant/AssistantPrompter.h"
#include "Model/Collections/Prompter.h"

class AssistantPrompts : public AssistantPrompter {
public:
    explicit AssistantPrompts(Prompter& host) : m_host(host) {}

    void chooseFolder(const FolderQuestion& question, Answer answer) override;
    void chooseSaveFile(const SaveQuestion& question, Answer answer) override;
    void askText(const TextQuestion& question, Answer answer) override;
    void askSecret(const TextQuestion& question, Answer answer) override;
    void confirm(const TextQuestion& question, std::function<void(bool accepted)> answer) override;

private:
    Prompter& m_host;
};
