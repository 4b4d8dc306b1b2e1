// The question a korvane:// share link asks before anything is shared
// (`AppState.linkShare`): the paths it names and the assistant it names,
// until the user confirms or cancels. Confirming hands both on through
// `confirmed`; the prompt itself shares nothing. Main thread only.
#pragma once

#include "Model/Models/Published.h"

#include <QObject>
#include <QString>
#include <QStringList>

class LinkSharePrompt : public QObject {
    Q_OBJECT

public:
    explicit LinkSharePrompt(QObject* parent = nullptr);

    KORVANE_PROPERTY(QStringList, linkSharePaths, setLinkSharePaths)
    KORVANE_PROPERTY(bool, linkShareOpen, setLinkShareOpen, false)
    KORVANE_PROPERTY(QString, linkShareProvider, setLinkShareProvider)

public:
    // Shows the question for `paths` (and the assistant key `provider`, or none).
    void ask(const QStringList& paths, const QString& provider);
    // The answers: confirm closes the question and emits `confirmed` with
    // what it asked about (nothing while none is open); cancel only closes it.
    Q_INVOKABLE void confirmLinkShare();
    Q_INVOKABLE void cancelLinkShare();
    Q_SIGNAL void confirmed(const QStringList& paths, const QString& provider);
};
