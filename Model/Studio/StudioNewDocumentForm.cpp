/*
 * Turns what the new-document sheet holds into a page by handing a snapshot of the fields to the
 * pure functions of StudioPageFormats. The page is never stored: the size line, the Create check
 * and `create` each work it out again from the current fields, so they agree. A change to a field
 * the page depends on must therefore reach `specChanged`, or bindings keep a stale answer.
 */
#include "Model/Studio/StudioNewDocumentForm.h"

#include "Model/Studio/StudioState.h"

using namespace StudioPageFormats;

StudioNewDocumentForm::StudioNewDocumentForm(QObject* parent) : QObject(parent)
{
    // The name is left out because it plays no part in the page. A new field that `choice` reads
    // has to be added here.
    for (auto changed : {&StudioNewDocumentForm::selectedChanged, &StudioNewDocumentForm::landscapeChanged,
                         &StudioNewDocumentForm::customWChanged, &StudioNewDocumentForm::customHChanged,
                         &StudioNewDocumentForm::unitChanged})
        connect(this, changed, this, &StudioNewDocumentForm::specChanged);
}

void StudioNewDocumentForm::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    m_studio = studio;
    Q_EMIT studioChanged();
}

void StudioNewDocumentForm::selectFormat(const QString& id)
{
    const Choice next = select(choice(), id);
    if (m_selected != next.selected) {
        m_selected = next.selected;
        Q_EMIT selectedChanged();
    }
    // Outside the check above, so picking the card already selected still resets the orientation:
    // A4 turned to landscape goes back to portrait.
    setLandscape(next.landscape);
}

QVariantList StudioNewDocumentForm::formats()
{
    QVariantList list;
    for (const Format& f : StudioPageFormats::formats())
        list << QVariantMap{{QStringLiteral("id"), f.id},
                            {QStringLiteral("title"), f.title},
                            {QStringLiteral("subtitle"), f.subtitle},
                            {QStringLiteral("slide"), f.slide},
                            {QStringLiteral("custom"), f.custom}};
    return list;
}

QVariantList StudioNewDocumentForm::units()
{
    QVariantList list;
    // The unit as a screen reader says it ("in" would be heard as the word).
    const auto spoken = [](Unit unit) {
        switch (unit) {
        case Unit::mm:
            return QStringLiteral("Millimetres");
        case Unit::inch:
            return QStringLiteral("Inches");
        case Unit::px:
            return QStringLiteral("Pixels");
        }
        return QString();
    };
    for (Unit unit : allUnits)
        list << QVariantMap{{QStringLiteral("raw"), rawValue(unit)},
                            {QStringLiteral("label"), shortLabel(unit)},
                            {QStringLiteral("spoken"), spoken(unit)}};
    return list;
}

bool StudioNewDocumentForm::custom() const { return format(m_selected).custom; }

Choice StudioNewDocumentForm::choice() const
{
    Choice c;
    c.selected = m_selected;
    c.landscape = m_landscape;
    c.customW = m_customW;
    c.customH = m_customH;
    // A text that names no unit counts as millimetres, so a typed 210 then makes a side of 210 /
    // 25.4 × 96, about 794 pixels.
    c.unit = unitFromRaw(m_unit).value_or(Unit::mm);
    return c;
}

std::optional<StudioPageSpec> StudioNewDocumentForm::spec() const { return StudioPageFormats::spec(choice()); }

QString StudioNewDocumentForm::sizeLine() const
{
    const std::optional<StudioPageSpec> page = spec();
    // Empty when the choice makes no page, as with a custom width of 50 px, under the minimum of
    // 80.
    return page ? StudioPageFormats::sizeLine(*page) : QString();
}

QSizeF StudioNewDocumentForm::previewSize(const QString& id, bool landscape)
{
    return StudioPageFormats::previewSize(format(id), landscape);
}

bool StudioNewDocumentForm::create()
{
    const std::optional<StudioPageSpec> page = spec();
    // The pointer also turns null by itself when the studio is destroyed while the form lives on.
    if (!page || !m_studio)
        return false;
    m_studio->startNewDocument(documentName(m_name), *page);
    return true;
}
