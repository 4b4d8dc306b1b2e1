// What the studio screen hands to the open document: dropped files and
// clipboard images.
#include "Model/Studio/StudioState.h"

void StudioState::addDroppedFiles(const QList<QUrl>& urls)
{
    if (!urls.isEmpty() && m_services.addMedia)
        m_services.addMedia(urls);
}

bool StudioState::pasteClipboardImages()
{
    return m_services.pasteClipboardImages && m_services.pasteClipboardImages();
}
