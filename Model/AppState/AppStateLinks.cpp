// What an incoming korvane:// link reaches of the other features
// (IncomingLinks, `AppState.links`).
#include "Model/AppState/AppState.h"

IncomingLinks* AppState::makeLinks()
{
    IncomingLinks::Services s;
    s.shell = m_shell;
    s.access = m_access;
    s.prompt = m_linkShare;
    s.maxQueryLength = FindState::maxQueryLength;
    s.search = [this](const QString& text) {
        m_find->setSearchText(text);
        m_shell->setMoreMenuOpen(false);
        m_shell->setScreen(AppScreen::find);
        // submitSearch records the query and runs the search once, in the
        // current search mode.
        m_find->submitSearch();
    };
    s.openPalette = [this] {
        m_palette->setPaletteOpen(true);
        m_palette->paletteRefresh();
    };
    s.resumeSlackSignIn = [this](const QUrl& url) { m_slack->resumeSignIn(url); };
    s.ask = [this](const std::optional<QString>& initial) { m_assistant->askKorvane(initial); };
    auto* links = new IncomingLinks(featureContext(), std::move(s), this);
    connect(links, &IncomingLinks::activateRequested, this, &AppState::activateRequested);
    return links;
}
