// Incoming korvane:// links (`AppState.links`): "ask", "search",
// "slack-callback", and any other host a share with assistants. Links are
// outside input: any program can open one, so a share only proposes itself
// through the link-share prompt, and the user confirms the listed paths
// first. A link never starts the HTTP bridge and never puts its token or
// configuration anywhere. Main thread only.
#pragma once

#include "Model/Models/FeatureContext.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class AccessState;
class FindState;
class LinkSharePrompt;
class PaletteState;
class ShellState;
class SlackState;

class IncomingLinks : public QObject {
    Q_OBJECT

public:
    // What a link reaches of the other features.
    struct Services {
        // The window shell: toasts and the connect step a share ends on.
        ShellState* shell = nullptr;
        // Nominates a confirmed share's paths.
        AccessState* access = nullptr;
        // The question a share link asks; its confirmation finishes the share.
        LinkSharePrompt* prompt = nullptr;
        // Longer search texts are not run from a link (the Find screen's limit).
        qsizetype maxQueryLength = 0;
        // The Find screen a link's text is searched on.
        FindState* find = nullptr;
        // The quick-search palette a link without text opens.
        PaletteState* palette = nullptr;
        // Slack sync, which a sign-in callback is handed on to.
        SlackState* slack = nullptr;
        // Opens a library chat with `initial` as its first request.
        std::function<void(const std::optional<QString>& initial)> ask;
    };

    IncomingLinks(FeatureContext context, Services services, QObject* parent = nullptr);

    // A korvane:// link from the desktop or a second launch. Sharing waits
    // for the user to confirm the listed paths.
    Q_INVOKABLE void handleIncomingURL(const QUrl& url);
    // The same for a link's text; its scheme must be exactly "korvane" (a
    // QUrl has already lower-cased it). Second launches forward texts.
    Q_INVOKABLE void handleIncomingLink(const QString& link);
    // The only folder a link's list= file is read from (and deleted in).
    static QString linkListFolder();
    // Longer links are refused with a message.
    static constexpr qsizetype maxLinkLength = 8192;
    qsizetype maxQueryLength() const { return m_services.maxQueryLength; }
    // The window should come to the front.
    Q_SIGNAL void activateRequested();

    // What a link's actions call; unset, the features' own operations run
    // (nominatePaths for a share). Tests replace them.
    struct LinkActions {
        std::function<void(const std::optional<QString>& initial)> ask;
        std::function<qint64(const QStringList& paths)> nominate;
        // Opens a known provider's web application and tells `done` whether
        // the browser took it.
        std::function<void(const QString& provider, std::function<void(bool opened)> done)> openProviderApp;
    };
    LinkActions linkActions;

private:
    void finishLinkShare(const QStringList& paths, const QString& provider);

    FeatureContext m_context;
    Services m_services;
};
