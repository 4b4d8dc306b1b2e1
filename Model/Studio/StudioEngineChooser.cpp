/*
 * Decides whether a draft may be sent and with which engine: plan first applies sendDisabled, then
 * keeps the chosen engine if it is usable, or falls back to the first usable one and words a
 * notice.
 */
#include "Model/Studio/StudioEngineChooser.h"

#include "Model/Assistant/InsightsPresentation.h"
#include "Model/Studio/StudioSidebarText.h"

namespace StudioEngineChooser {

bool sendDisabled(const QString& draft, bool thinking, bool anyUsable)
{
    return InsightsPresentation::trimSpacesAndTabs(draft).isEmpty() || thinking || !anyUsable;
}

SendPlan plan(const QString& draft, bool thinking, ChatEngine chosen, const QList<ChatEngine>& usable,
              const QString& cloudModel)
{
    SendPlan p;
    if (sendDisabled(draft, thinking, !usable.isEmpty()))
        return p;
    p.send = true;
    if (usable.contains(chosen))
        return p;
    // The list has an entry here, because sendDisabled already refused an empty one.
    p.switchTo = usable.first();
    p.notice = QStringLiteral("%1 can’t write right now — using %2 for this document.")
                   .arg(StudioSidebarText::chipLabel(chosen, cloudModel),
                        StudioSidebarText::chipLabel(*p.switchTo, cloudModel));
    return p;
}

} // namespace StudioEngineChooser
