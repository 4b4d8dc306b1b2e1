// How an operation asks the user something: an alert with buttons, an alert
// with a one-line text field (plain or secret), an alert with a pop-up
// choice, an open panel for files and folders, or a save panel for one new
// file. Asking never blocks: the answer comes back through
// the callback once the user has chosen (on the main thread), so no nested
// event loop runs while a prompt is up. The window's prompt host answers in
// the application; tests answer from a script.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct Prompt {
    enum class Kind { alert, text, choice, open, save };
    enum class Pick { files, folders, filesAndFolders };

    Kind kind = Kind::alert;
    QString title;   // the alert's message text, or the panel's title
    QString message; // informative text under it
    // Buttons in order: the first confirms, "Cancel" is usually the last.
    QStringList buttons;
    bool warning = false;
    // text: the field's initial text; open, save: the file name to start on.
    QString value;
    // text: the field hides what is typed, and nothing of it is kept.
    bool secret = false;
    // choice: the pop-up's entries and the one chosen at first.
    QStringList choices;
    int choice = 0;
    // open: what may be chosen, how many, and whether new folders may be made.
    Pick pick = Pick::files;
    bool multiple = false;
    bool createFolders = false;
    // open: the folder the panel starts in (empty: the home folder).
    QString folder;
    // save: the extensions the file is for, the first one added to a chosen
    // name that has none of them (from the proposed name's own, by default).
    QStringList extensions;
    // open, save: the kinds of file the panel lists, each a named filter as
    // Qt's file panel takes it ("PDF documents (*.pdf)"), the first the one
    // it starts on; none: every file. Folders are listed whatever the kinds.
    QStringList nameFilters;

    static Prompt alert(QString title, QString message, QStringList buttons, bool warning = false)
    {
        Prompt p;
        p.title = std::move(title);
        p.message = std::move(message);
        p.buttons = std::move(buttons);
        p.warning = warning;
        return p;
    }
    static Prompt text(QString title, QString message, QString value, const QString& confirm)
    {
        Prompt p = alert(std::move(title), std::move(message), {confirm, QStringLiteral("Cancel")});
        p.kind = Kind::text;
        p.value = std::move(value);
        return p;
    }
    static Prompt popUp(QString title, QString message, QStringList choices, const QString& confirm)
    {
        Prompt p = alert(std::move(title), std::move(message), {confirm, QStringLiteral("Cancel")});
        p.kind = Kind::choice;
        p.choices = std::move(choices);
        return p;
    }
    static Prompt secretText(QString title, QString message, const QString& confirm)
    {
        Prompt p = text(std::move(title), std::move(message), QString(), confirm);
        p.secret = true;
        return p;
    }
    static Prompt save(QString title, QString message, QString suggestedName, const QString& confirm)
    {
        Prompt p = alert(std::move(title), std::move(message), {confirm, QStringLiteral("Cancel")});
        p.kind = Kind::save;
        p.value = std::move(suggestedName);
        p.createFolders = true;
        if (const qsizetype dot = p.value.lastIndexOf(QLatin1Char('.')); dot > 0 && dot < p.value.size() - 1)
            p.extensions = {p.value.mid(dot + 1).toLower()};
        return p;
    }
    static Prompt open(QString title, QString message, Pick pick, bool multiple)
    {
        Prompt p = alert(std::move(title), std::move(message), {QStringLiteral("Choose"), QStringLiteral("Cancel")});
        p.kind = Kind::open;
        p.pick = pick;
        p.multiple = multiple;
        return p;
    }
};

struct PromptAnswer {
    // The index of the button pressed; -1 when the prompt was dismissed.
    // An open panel answers 0 when something was chosen.
    int button = -1;
    QString text;       // text: the field's text as typed
    int choice = -1;    // choice: the entry chosen
    QStringList paths;  // open: the chosen items' absolute paths, in order

    bool confirmed() const { return button == 0; }
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows `prompt`; `answered` runs once, later, with the user's answer.
    virtual void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) = 0;
};
