// Premade pages added from the template picker: one new version each.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioTemplatePage.h"

void StudioState::insertTemplatePage(const QString& id)
{
    const std::optional<BrandKit> kit = brand();
    StudioTemplatePage::Input in;
    in.html = html();
    in.templateID = id;
    in.kit = kit ? &*kit : nullptr;
    in.page = m_page;
    in.docName = m_docName;
    const std::optional<StudioTemplatePage::Output> out = StudioTemplatePage::insert(in);
    if (!out)
        return;
    pushVersion(out->html, StudioTemplatePage::note(out->templateName, nextVersionNumber()));
}
