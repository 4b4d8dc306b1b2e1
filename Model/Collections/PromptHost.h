// The window's side of Prompter: it publishes the prompt that waits for an
// answer, the window's prompt view shows it, and the view's answer goes back
// to whoever asked. Prompts asked while one is up wait their turn.
#pragma once

#include "Model/Collections/Prompter.h"
#include "Model/Models/Published.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <deque>

class PromptHost : public QObject, public Prompter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The prompt host belongs to AppState")

public:
    explicit PromptHost(QObject* parent = nullptr);
    ~PromptHost() override;

    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override;

    // The prompt shown, while `pending`.
    KORVANE_PROPERTY(bool, pending, setPending, false)
    // "alert", "text", "choice", "open" or "save".
    KORVANE_PROPERTY(QString, kind, setKind)
    // A text prompt whose field hides what is typed.
    KORVANE_PROPERTY(bool, secret, setSecret, false)
    KORVANE_PROPERTY(QString, title, setTitle)
    KORVANE_PROPERTY(QString, message, setMessage)
    KORVANE_PROPERTY(QStringList, buttons, setButtons)
    KORVANE_PROPERTY(bool, warning, setWarning, false)
    KORVANE_PROPERTY(QString, value, setValue)
    KORVANE_PROPERTY(QStringList, choices, setChoices)
    KORVANE_PROPERTY(int, choice, setChoice, 0)
    // "files", "folders" or "filesAndFolders".
    KORVANE_PROPERTY(QString, pick, setPick)
    KORVANE_PROPERTY(bool, multiple, setMultiple, false)
    KORVANE_PROPERTY(bool, createFolders, setCreateFolders, false)
    // The folder an open panel starts in; empty: the home folder.
    KORVANE_PROPERTY(QUrl, folder, setFolder)
    // The kinds of file an open or save panel lists (Qt's name filters,
    // "PDF documents (*.pdf)"); empty: every file.
    KORVANE_PROPERTY(QStringList, nameFilters, setNameFilters)

public:
    // The view's answer: the button pressed (-1: dismissed), the field's
    // text, the pop-up's entry and the chosen items.
    Q_INVOKABLE void answer(int button, const QString& text = QString(), int choice = -1,
                            const QList<QUrl>& urls = {});
    Q_INVOKABLE void dismiss() { answer(-1); }

private:
    struct Waiting {
        Prompt prompt;
        std::function<void(const PromptAnswer&)> answered;
    };
    void showFront();

    std::deque<Waiting> m_waiting;
};
