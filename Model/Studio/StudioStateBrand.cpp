// The studio's brand and engine choice: both remembered in the settings, and
// the brand kits managed from the studio (import, delete, rename).
#include "Model/Studio/StudioState.h"

#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"

#include <QFileInfo>
#include <QPointer>

std::optional<BrandKit> StudioState::kitWithID(const QString& id) const
{
    for (const BrandKit& kit : m_kitList)
        if (kit.id == id)
            return kit;
    return std::nullopt;
}

void StudioState::reloadKits() { setKitList(BrandKitStore::list(brandKitsRoot())); }

void StudioState::setEngine(ChatEngine engine)
{
    publishEngine(engine);
    // Stored even when the engine cannot run now: the choice is the user's.
    if (m_context.settings)
        m_context.settings->setText(SettingsKeys::studioEngine, AppStateTypes::rawValue(engine));
}

void StudioState::setEngine(const QString& name)
{
    if (const std::optional<ChatEngine> engine = AppStateTypes::chatEngineFromRaw(name))
        setEngine(*engine);
}

void StudioState::setBrand(const std::optional<BrandKit>& kit)
{
    const std::optional<QString> id = kit ? std::optional<QString>(kit->id) : std::nullopt;
    publishBrandID(id);
    if (!m_context.settings)
        return;
    if (id)
        m_context.settings->setText(SettingsKeys::studioBrand, *id);
    else
        m_context.settings->remove(SettingsKeys::studioBrand);
}

void StudioState::setBrand(const QString& kitID)
{
    if (kitID.isEmpty()) {
        setBrand(std::optional<BrandKit>());
        return;
    }
    if (const std::optional<BrandKit> kit = kitWithID(kitID))
        setBrand(kit);
}

void StudioState::importBrandKit()
{
    if (!m_services.prompter)
        return;
    Prompt panel = Prompt::open(
        QStringLiteral("Import a style guide"),
        QStringLiteral("Pick a Claude design-system export (.zip), an HTML style guide, or a CSS file."),
        Prompt::Pick::files, false);
    // What BrandKitStore::importKit reads: a design-system export, one HTML
    // page (its styles) or a style sheet.
    panel.nameFilters = {QStringLiteral("Style guides (*.zip *.html *.htm *.css)"),
                         QStringLiteral("Zip archives (*.zip)"), QStringLiteral("HTML documents (*.html *.htm)"),
                         QStringLiteral("CSS style sheets (*.css)")};
    QPointer<StudioState> self(this);
    m_services.prompter->ask(panel, [self](const PromptAnswer& answer) {
        if (self && answer.confirmed() && !answer.paths.isEmpty())
            self->importBrandKitFrom(answer.paths.first());
    });
}

void StudioState::importBrandKitFrom(const QString& file)
{
    const std::optional<BrandKit> kit = BrandKitStore::importKit(file, brandKitsRoot());
    if (!kit) {
        m_context.flashFailure(QStringLiteral("Couldn't read a style guide from ") + QFileInfo(file).fileName());
        return;
    }
    reloadKits();
    setBrand(kitWithID(kit->id).value_or(*kit));
    m_context.flashToast(QStringLiteral("Imported brand “%1” — %2 colors, %3 fonts")
                             .arg(kit->name)
                             .arg(kit->colors.size())
                             .arg(kit->fonts.size()));
}

void StudioState::deleteBrandKit(const BrandKit& kit)
{
    // To the Trash, so a slip of the menu can be undone there.
    const QString why = BrandKitStore::moveToTrash(kit);
    if (!why.isEmpty() && QFileInfo(kit.folder).isDir())
        m_context.flashFailure(why);
    reloadKits();
    if (m_brandID == kit.id && !kitWithID(kit.id)) {
        if (m_kitList.isEmpty())
            setBrand(std::optional<BrandKit>());
        else
            setBrand(m_kitList.first());
    }
}

void StudioState::renameBrandKit(const BrandKit& kit, const QString& name)
{
    if (name.trimmed().isEmpty())
        return;
    BrandKitStore::rename(kit, name.trimmed());
    reloadKits();
}

void StudioState::deleteBrandKit(const QString& kitID)
{
    if (const std::optional<BrandKit> kit = kitWithID(kitID))
        deleteBrandKit(*kit);
}

void StudioState::renameBrandKit(const QString& kitID, const QString& name)
{
    if (const std::optional<BrandKit> kit = kitWithID(kitID))
        renameBrandKit(*kit, name);
}
