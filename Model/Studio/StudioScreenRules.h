// The studio screen's small rules, kept apart from the views so they can be
// read and tested as tables: the toolbar's summary line and version label,
// which toolbar commands a state allows, the first-run offer, what the page
// navigator's body shows and the order of the "Add a page" templates.
// StudioScreenController applies them to the open document.
#pragma once

#include "Model/Studio/StudioPageSpec.h"
#include "Model/Studio/StudioScaffold.h"

#include <QList>
#include <QString>

#include <optional>

namespace StudioScreenRules {

// "A4 · Brand: Acme · 2 source files": the page label when a page size is set,
// the brand (or "No brand imported"), and the number of sources when any.
QString headerLine(const std::optional<StudioPageSpec>& page, const std::optional<QString>& brandName,
                   int sourceCount);

// "v2/3": the version on show (0-based `index`) and the number of versions.
QString versionLabel(int index, int count);

// What the toolbar's commands allow for one state of the document and screen.
struct ToolbarInput {
    int versionCount = 0;
    int versionIx = -1;
    bool canRedo = false;
    bool editing = false;
    bool thinking = false;
};
struct ToolbarCommands {
    // Everything after the Projects pill shows only once a version exists.
    bool versionControlsShown = false;
    bool projects = false;
    bool previous = false;
    bool history = false;
    bool next = false;
    bool viewChips = false;
    bool navigator = false;
    bool edit = false;
    bool exportPDF = false;
    bool exportHTML = false;
    bool newDocument = false;

    bool operator==(const ToolbarCommands&) const = default;
};
ToolbarCommands toolbarCommands(const ToolbarInput& in);

// The Edit pill's symbol, label and help text, and the navigator toggle's help.
struct PillText {
    QString symbol;
    QString label;
    QString help;
};
PillText editPill(bool editing);
QString navigatorHelp(bool navigatorShown);

// What the screen opens the first time it is shown in a run of the
// application on a blank studio (no messages, no versions, no page size).
enum class FirstRunOffer { none, startChooser, newDocument };
struct FirstRunInput {
    bool alreadyPrompted = false;
    bool hasMessages = false;
    bool hasVersions = false;
    bool hasPage = false;
    bool hasProjects = false;
    bool hasBrand = false;
};
// `marks` says whether the offer was made in this run (the studio was
// blank): the caller then remembers it even when nothing opens.
struct FirstRun {
    FirstRunOffer offer = FirstRunOffer::none;
    bool marks = false;
};
FirstRun firstRun(const FirstRunInput& in);

// The navigator's body: the hint on an empty document, a spinner while the
// thumbnails of an existing document are made, else the pages.
enum class NavigatorBody { hint, spinner, pages };
NavigatorBody navigatorBody(bool hasThumbnails, bool hasDocument);
// The navigator column shows when asked for and the studio has a document or
// a page size.
bool navigatorColumnShown(bool showNavigator, bool hasDocument, bool hasPage);

// A slide deck: the page label holds "16:9" or, in any letter case,
// "presentation". No page size is not a slide deck.
bool isSlideFormat(const std::optional<StudioPageSpec>& page);
// The eight premade pages, those made for the document's format first, each
// group in the built-in order.
QList<StudioScaffold::PageTemplate> orderedTemplates(const std::optional<StudioPageSpec>& page);

} // namespace StudioScreenRules
