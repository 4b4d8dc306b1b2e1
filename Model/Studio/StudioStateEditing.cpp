// Manual editing of the document on show: the page edited in the preview or
// the HTML source draft becomes a new version. Nothing is written while the
// user works; the preview hands the edited page back when the edits are
// saved.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioManualEdits.h"

void StudioState::beginEditing()
{
    if (m_editing)
        return;
    setHtmlDraft(html());
    setEditing(true);
    connect(this, &StudioState::thinkingChanged, this, &StudioState::endEditingForTurn, Qt::UniqueConnection);
}

void StudioState::endEditingForTurn()
{
    if (m_thinking && m_editing)
        setEditing(false);
}

void StudioState::pushEditedVersion(const QString& html, const QString& notePrefix)
{
    pushVersion(html, notePrefix + nextVersionTag(), {});
}

bool StudioState::saveEdits(const QString& harvested)
{
    setEditing(false);
    const QString stored = html();
    if (harvested.size() <= 100)
        return false;
    // The project folder is made now when the document has none yet, so a
    // picture replaced while editing has a media folder to go to.
    const QString mediaFolder = harvested.contains(QLatin1String("data:image/")) ? ensureMediaFolder() : QString();
    const StudioManualEdits::Result kept =
        StudioManualEdits::keepPicturesAsFiles(harvested, stored, documentAssetRoots(), mediaFolder);
    if (kept.html == stored)
        return false;
    if (!kept.written.isEmpty())
        loadMedia();
    pushEditedVersion(kept.html, QStringLiteral("Manual edits saved "));
    return true;
}

void StudioState::discardEdits() { setEditing(false); }

bool StudioState::canApplyDraft() const
{
    return !m_htmlDraft.trimmed().isEmpty() && m_htmlDraft != html();
}

void StudioState::applyHTMLDraft()
{
    if (!canApplyDraft())
        return;
    setEditing(false);
    pushEditedVersion(m_htmlDraft, QStringLiteral("HTML source edit applied "));
}
