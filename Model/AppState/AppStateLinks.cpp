// What an incoming korvane:// link reaches of the other features
// (IncomingLinks, `AppState.links`).
#include "Model/AppState/AppState.h"

IncomingLinks* AppState::makeLinks()
{
    IncomingLinks::Services s;
    s.shell = m_shell;
    s.access = m_access;
    s.prompt = m_linkShare;
    s.find = m_find;
    s.palette = m_palette;
    s.maxQueryLength = FindState::maxQueryLength;
    s.slack = m_slack;
    // Reads m_assistant only when a link asks something, not while the links are being made.
    s.ask = [this](const std::optional<QString>& initial) { m_assistant->askKorvane(initial); };
    auto* links = new IncomingLinks(featureContext(), std::move(s), this);
    // Passed on as a signal of this object, so listeners connect to AppState alone.
    connect(links, &IncomingLinks::activateRequested, this, &AppState::activateRequested);
    return links;
}
