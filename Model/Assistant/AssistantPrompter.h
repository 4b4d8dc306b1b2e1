// The questions a file action asks the user before it is planned or carried
// out (a destination folder, an output file, a name, a password, a go-ahead),
// asked without blocking: each answer arrives later through its continuation,
// exactly once. The chat screen's dialogs answer them; tests answer or cancel
// them directly.
#pragma once

#include <QString>

#include <functional>
#include <optional>

struct FolderQuestion {
    QString prompt;                     // the accept button: "Copy here", "Choose parent", ...
    QString message;                    // a line above the folders; may be empty
    std::optional<QString> startFolder; // where the chooser opens
};

struct SaveQuestion {
    QString prompt;        // the accept button
    QString suggestedName; // the file name offered
};

struct TextQuestion {
    QString message;
    QString informative;
    QString acceptButton;
    QString cancelButton;
    QString placeholder;
    QString initialText;
};

class AssistantPrompter {
public:
    // The answer, or none when the user cancelled. A chooser that is accepted
    // without a choice answers an empty text.
    using Answer = std::function<void(const std::optional<QString>& answer)>;

    virtual ~AssistantPrompter() = default;

    // A folder chooser that may create folders.
    virtual void chooseFolder(const FolderQuestion& question, Answer answer) = 0;
    // A save chooser that may create folders.
    virtual void chooseSaveFile(const SaveQuestion& question, Answer answer) = 0;
    // A text field in an alert; it has the keyboard focus when the alert opens.
    virtual void askText(const TextQuestion& question, Answer answer) = 0;
    // The same with a secure field whose text is never shown or kept.
    virtual void askSecret(const TextQuestion& question, Answer answer) = 0;
    // An alert with two buttons; true for the accept button.
    virtual void confirm(const TextQuestion& question, std::function<void(bool accepted)> answer) = 0;
};
