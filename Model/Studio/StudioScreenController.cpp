/*
 * Stands between the studio screen's views and the StudioState it is handed. The document is not
 * copied here: toolbar texts, command permissions and navigator state are worked out from m_studio
 * and the view flags at each read, and derivedChanged tells the bindings to read again. Changes
 * arrive through the connections made in setStudio; commands leave as calls on the studio or as
 * signals for the screen. A studio has to be set before appeared, which otherwise returns at once,
 * and disappeared undoes the application-wide paste filter that appeared installs.
 */
#include "Model/Studio/StudioScreenController.h"

#include <QBuffer>
#include <QCoreApplication>

StudioScreenController::StudioScreenController(QObject* parent)
    : QObject(parent)
    , m_pages(new StudioPageRows(this))
    , m_templates(new StudioTemplateRows(this))
{
    // The toolbar and navigator getters read these two flags, so a flag change has to be passed on
    // as derivedChanged or their bindings would keep old values.
    connect(this, &StudioScreenController::editingChanged, this, &StudioScreenController::derivedChanged);
    connect(this, &StudioScreenController::showNavigatorChanged, this, &StudioScreenController::derivedChanged);
    m_templates->setTemplates(StudioScreenRules::orderedTemplates(std::nullopt));
}

StudioScreenController::~StudioScreenController()
{
    // The filter's callback reads m_studio, a member that is gone by the time QObject's destructor
    // deletes the children, so the filter has to go first.
    disappeared();
}

void StudioScreenController::setStudio(StudioState* studio)
{
    if (studio == m_studio)
        return;
    // Handles are kept because the old studio may already be destroyed and m_studio null;
    // disconnecting a dead handle merely returns false.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_studio = studio;
    // Before the first appeared there is no thumbnail object; appeared hands it the studio when it
    // makes one.
    if (m_thumbnails)
        m_thumbnails->setStudio(studio);
    if (studio) {
        const auto refreshOn = [this, studio](auto signal) {
            m_connections << connect(studio, signal, this, &StudioScreenController::refresh);
        };
        refreshOn(&StudioState::versionsChanged);
        refreshOn(&StudioState::versionIxChanged);
        refreshOn(&StudioState::canRedoChanged);
        refreshOn(&StudioState::htmlChanged);
        refreshOn(&StudioState::pageChanged);
        refreshOn(&StudioState::brandChanged);
        refreshOn(&StudioState::kitListChanged);
        refreshOn(&StudioState::sourceFilesChanged);
        refreshOn(&StudioState::projectListChanged);
        // Not a plain refresh, because a turn that starts may have to end manual editing first.
        m_connections << connect(studio, &StudioState::thinkingChanged, this, &StudioScreenController::thinkingChanged);
        m_connections << connect(studio, &StudioState::docNameChanged, this,
                                 &StudioScreenController::documentNameChanged);
        // Editing works on the rendered page: the source listing and the
        // projects drawer close when it starts.
        m_connections << connect(studio, &StudioState::editingChanged, this, [this] {
            // The signal comes for both directions; only the start of editing closes the two
            // panels, and its end does not reopen them.
            if (!m_studio || !m_studio->editing())
                return;
            setShowSource(false);
            setShowProjects(false);
        });
    }
    Q_EMIT studioChanged();
    refresh();
}

void StudioScreenController::refresh()
{
    // The template order depends on the page size, so the rows are set again before the bindings
    // are told to read.
    m_templates->setTemplates(StudioScreenRules::orderedTemplates(m_studio ? m_studio->page() : std::nullopt));
    Q_EMIT derivedChanged();
}

void StudioScreenController::thinkingChanged()
{
    // A turn that starts while the page is being edited by hand ends the
    // editing without keeping it.
    if (m_studio && m_studio->thinking() && editing()) {
        // Announced while editing() is still true, so a directly connected slot runs before the
        // flag drops.
        Q_EMIT editingAbandoned();
        setEditing(false);
    }
    Q_EMIT derivedChanged();
}

void StudioScreenController::documentNameChanged()
{
    // What the user is typing is never overwritten.
    if (m_studio && !m_titleFocused)
        setTitleDraft(m_studio->docName());
}

void StudioScreenController::setTitleFocused(bool focused)
{
    if (focused == m_titleFocused)
        return;
    // Cleared before the commit: documentNameChanged ignores name changes while the field has
    // focus, and would otherwise skip the one a rename brings.
    m_titleFocused = focused;
    Q_EMIT titleFocusedChanged();
    if (!focused)
        commitTitle();
}

void StudioScreenController::commitTitle()
{
    if (!m_studio)
        return;
    // "  Report " renames the document to "Report"; three spaces trim to nothing, so the field
    // gets the current name back and the document is untouched.
    const QString name = titleDraft().trimmed();
    if (name.isEmpty())
        setTitleDraft(m_studio->docName());
    else
        m_studio->renameDocument(name);
}

StudioScreenRules::ToolbarCommands StudioScreenController::commands() const
{
    // Without a studio only the editing flag is filled in, and the rules decide on the defaults of
    // the other fields.
    StudioScreenRules::ToolbarInput in;
    in.editing = editing();
    if (m_studio) {
        in.versionCount = int(m_studio->versions().size());
        in.versionIx = m_studio->versionIx();
        in.canRedo = m_studio->canRedo();
        in.thinking = m_studio->thinking();
    }
    return StudioScreenRules::toolbarCommands(in);
}

QString StudioScreenController::headerLine() const
{
    if (!m_studio)
        return {};
    const std::optional<BrandKit> brand = m_studio->brand();
    return StudioScreenRules::headerLine(m_studio->page(), brand ? std::optional(brand->name) : std::nullopt,
                                         int(m_studio->sourceFiles().size()));
}

QString StudioScreenController::versionLabel() const
{
    return m_studio ? StudioScreenRules::versionLabel(m_studio->versionIx(), int(m_studio->versions().size()))
                    : QString();
}

int StudioScreenController::projectCount() const
{
    return m_studio ? int(m_studio->projectList().size()) : 0;
}

QString StudioScreenController::editSymbol() const { return StudioScreenRules::editPill(editing()).symbol; }
QString StudioScreenController::editLabel() const { return StudioScreenRules::editPill(editing()).label; }
QString StudioScreenController::editHelp() const { return StudioScreenRules::editPill(editing()).help; }
QString StudioScreenController::navigatorHelp() const { return StudioScreenRules::navigatorHelp(showNavigator()); }

bool StudioScreenController::navigatorShown() const
{
    return m_studio
        && StudioScreenRules::navigatorColumnShown(showNavigator(), !m_studio->html().isEmpty(),
                                                   m_studio->page().has_value());
}

QString StudioScreenController::navigatorBody() const
{
    using StudioScreenRules::NavigatorBody;
    // The first argument depends on the page rows, which is why setPages emits derivedChanged
    // after replacing them.
    switch (StudioScreenRules::navigatorBody(m_pages->count() > 0, m_studio && !m_studio->html().isEmpty())) {
    case NavigatorBody::hint:
        return QStringLiteral("hint");
    case NavigatorBody::spinner:
        return QStringLiteral("spinner");
    case NavigatorBody::pages:
        break;
    }
    return QStringLiteral("pages");
}

// The renderer's pictures become the navigator's pages, each picture a PNG
// in a data address the view can show.
void StudioScreenController::takeRenderedPages()
{
    // The list is built anew from all thumbnails each time, so pages that have gone drop out.
    QList<StudioPageThumb> pages;
    for (const StudioPageThumbnails::PageThumb& t : m_thumbnails->thumbs()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!t.image.save(&buffer, "PNG"))
            continue; // a picture that cannot be written is a missing page
        // The id and position come from the thumbnail, not from a running count, so a skipped
        // picture does not shift the pages after it.
        pages << StudioPageThumb{t.id, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()),
                                 t.frac};
    }
    setPages(pages);
}

void StudioScreenController::setPages(const QList<StudioPageThumb>& pages)
{
    m_pages->setPages(pages);
    Q_EMIT derivedChanged();
}

void StudioScreenController::appeared()
{
    if (!m_studio)
        return;
    if (!m_thumbnails) {
        m_thumbnails = new StudioPageThumbnails(this);
        // Connected once, when the object is made, so later appearances don't handle each change
        // twice; and before setStudio, so pictures announced during that call are taken too.
        connect(m_thumbnails, &StudioPageThumbnails::thumbsChanged, this, &StudioScreenController::takeRenderedPages);
    }
    m_thumbnails->setStudio(m_studio);
    // Runs before the title and the first-run facts are read, so whatever it changes is counted in
    // them.
    m_studio->prepare();
    setTitleDraft(m_studio->docName());
    StudioScreenRules::FirstRunInput in;
    in.alreadyPrompted = m_studio->promptedNewDoc;
    in.hasMessages = !m_studio->messageList().isEmpty();
    in.hasVersions = !m_studio->versions().isEmpty();
    in.hasPage = m_studio->page().has_value();
    in.hasProjects = !m_studio->projectList().isEmpty();
    in.hasBrand = m_studio->brand().has_value();
    const StudioScreenRules::FirstRun first = StudioScreenRules::firstRun(in);
    // The mark is kept on the studio, so another controller given the same studio sees it as well.
    if (first.marks)
        m_studio->promptedNewDoc = true;
    if (first.offer == StudioScreenRules::FirstRunOffer::startChooser)
        setShowStart(true);
    else if (first.offer == StudioScreenRules::FirstRunOffer::newDocument)
        setShowNewDoc(true);
    // One filter at most; a second appearance keeps the first.
    if (!m_pasteFilter && QCoreApplication::instance()) {
        // Installed on the application, the filter sees events for objects outside this screen
        // too, hence its removal in disappeared.
        m_pasteFilter = new StudioPasteFilter([this] { return m_studio && m_studio->pasteImagesFromClipboard(); }, this);
        QCoreApplication::instance()->installEventFilter(m_pasteFilter);
    }
}

void StudioScreenController::disappeared()
{
    // Makes a second call harmless, such as the destructor's after the screen has already gone
    // away.
    if (!m_pasteFilter)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_pasteFilter);
    delete m_pasteFilter;
    // Null lets the next appeared install a fresh filter and makes catchesPaste return false.
    m_pasteFilter = nullptr;
}

void StudioScreenController::dropFiles(const QList<QUrl>& urls)
{
    if (m_studio)
        m_studio->addMedia(urls);
}

void StudioScreenController::startChooserClosed()
{
    setShowStart(false);
    if (!startNewAfterChooser())
        return;
    // Reset before the sheet opens, so that closing the chooser another time without "Start new"
    // doesn't bring the sheet up again.
    setStartNewAfterChooser(false);
    setShowNewDoc(true);
}

void StudioScreenController::toggleProjects()
{
    if (canProjects())
        setShowProjects(!showProjects());
}

void StudioScreenController::previousVersion()
{
    if (canPrevious())
        m_studio->undo();
}

void StudioScreenController::nextVersion()
{
    if (canNext())
        m_studio->redo();
}

void StudioScreenController::openVersions()
{
    if (canHistory() && versionControlsShown())
        setShowVersions(true);
}

void StudioScreenController::showPreview()
{
    if (canSwitchView())
        setShowSource(false);
}

void StudioScreenController::showHTMLSource()
{
    if (canSwitchView())
        setShowSource(true);
}

void StudioScreenController::toggleNavigator()
{
    setShowNavigator(!showNavigator());
}

void StudioScreenController::toggleEditing()
{
    // Only asks for the change; the editing flag stays as it is until the preview's editing
    // commands set it.
    if (canEdit() && versionControlsShown())
        Q_EMIT editingToggleRequested();
}

void StudioScreenController::exportPDF()
{
    if (canExport() && versionControlsShown())
        Q_EMIT exportPDFRequested();
}

void StudioScreenController::exportHTML()
{
    // canExport reads the PDF permission, so both export formats are allowed or refused together.
    if (canExport() && versionControlsShown())
        Q_EMIT exportHTMLRequested();
}

void StudioScreenController::newDocument()
{
    if (canStartNew())
        setShowNewDoc(true);
}

void StudioScreenController::openTemplates()
{
    setShowTemplates(true);
}

void StudioScreenController::chooseTemplate(const QString& id)
{
    // The picker closes before the request goes out, so directly connected slots run with
    // showTemplates already false.
    setShowTemplates(false);
    Q_EMIT templatePageRequested(id);
}

void StudioScreenController::jumpToPage(double frac)
{
    Q_EMIT scrollRequested(frac);
}

void StudioScreenController::stopGeneration()
{
    if (m_studio)
        m_studio->stop();
}
