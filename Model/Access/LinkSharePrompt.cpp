#include "Model/Access/LinkSharePrompt.h"

LinkSharePrompt::LinkSharePrompt(QObject* parent)
    : QObject(parent)
{
}

void LinkSharePrompt::ask(const QStringList& paths, const QString& provider)
{
    setLinkShareProvider(provider);
    setLinkSharePaths(paths);
    setLinkShareOpen(true);
}

void LinkSharePrompt::confirmLinkShare()
{
    if (!m_linkShareOpen)
        return;
    const QStringList paths = m_linkSharePaths;
    const QString provider = m_linkShareProvider;
    cancelLinkShare();
    emit confirmed(paths, provider);
}

void LinkSharePrompt::cancelLinkShare()
{
    setLinkShareOpen(false);
    setLinkSharePaths({});
    setLinkShareProvider(QString());
}
