// The studio screen's own state and commands, apart from its views: the view
// flags its toolbar, navigator, picker and sheets share (open for as long as
// the screen shows), the toolbar's texts and which commands the document
// allows, the page navigator's and the template picker's lists, the first-run
// offer and the title field's editing. The screen (StudioScreen.qml) makes
// one, hands it the studio state and binds to it.
//
// Commands whose work belongs to the preview (manual editing, export,
// scrolling to a page) or to template insertion are announced by signals the
// screen connects.
#pragma once

#include "Model/Models/Published.h"
#include "Model/Studio/StudioNavigatorModels.h"
#include "Model/Studio/StudioPageThumbnails.h"
#include "Model/Studio/StudioPasteKeys.h"
#include "Model/Studio/StudioScreenRules.h"
#include "Model/Studio/StudioState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class StudioScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)

    // ---- View flags ----
    // The preview shows the HTML source instead of the page.
    KORVANE_PROPERTY(bool, showSource, setShowSource, false)
    // Manual editing is on (the preview's editing commands set it).
    KORVANE_PROPERTY(bool, editing, setEditing, false)
    KORVANE_PROPERTY(bool, showProjects, setShowProjects, false)
    KORVANE_PROPERTY(bool, showNavigator, setShowNavigator, true)
    KORVANE_PROPERTY(bool, showNewDoc, setShowNewDoc, false)
    KORVANE_PROPERTY(bool, showStart, setShowStart, false)
    // The start chooser's "Start new" asks for the new-document sheet next.
    KORVANE_PROPERTY(bool, startNewAfterChooser, setStartNewAfterChooser, false)
    KORVANE_PROPERTY(bool, showTemplates, setShowTemplates, false)
    KORVANE_PROPERTY(bool, showVersions, setShowVersions, false)
    KORVANE_PROPERTY(QString, titleDraft, setTitleDraft)
    KORVANE_PROPERTY(QString, htmlDraft, setHtmlDraft)
    // The saved project whose name is being edited (its id; empty: none).
    KORVANE_PROPERTY(QString, renamingProject, setRenamingProject)
    KORVANE_PROPERTY(QString, projectNameDraft, setProjectNameDraft)
    // Losing the focus commits the title.
    Q_PROPERTY(bool titleFocused READ titleFocused WRITE setTitleFocused NOTIFY titleFocusedChanged)

    // ---- Derived from the document and the flags ----
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY derivedChanged)
    Q_PROPERTY(QString versionLabel READ versionLabel NOTIFY derivedChanged)
    Q_PROPERTY(int projectCount READ projectCount NOTIFY derivedChanged)
    Q_PROPERTY(bool versionControlsShown READ versionControlsShown NOTIFY derivedChanged)
    Q_PROPERTY(bool canProjects READ canProjects NOTIFY derivedChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY derivedChanged)
    Q_PROPERTY(bool canHistory READ canHistory NOTIFY derivedChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY derivedChanged)
    Q_PROPERTY(bool canSwitchView READ canSwitchView NOTIFY derivedChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY derivedChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY derivedChanged)
    Q_PROPERTY(bool canStartNew READ canStartNew NOTIFY derivedChanged)
    Q_PROPERTY(QString editSymbol READ editSymbol NOTIFY derivedChanged)
    Q_PROPERTY(QString editLabel READ editLabel NOTIFY derivedChanged)
    Q_PROPERTY(QString editHelp READ editHelp NOTIFY derivedChanged)
    Q_PROPERTY(QString navigatorHelp READ navigatorHelp NOTIFY derivedChanged)
    // The navigator column shows (asked for, and a document or a page size).
    Q_PROPERTY(bool navigatorShown READ navigatorShown NOTIFY derivedChanged)
    // "hint", "spinner" or "pages".
    Q_PROPERTY(QString navigatorBody READ navigatorBody NOTIFY derivedChanged)
    Q_PROPERTY(StudioPageRows* pages READ pages CONSTANT)
    Q_PROPERTY(StudioTemplateRows* templates READ templates CONSTANT)

public:
    explicit StudioScreenController(QObject* parent = nullptr);
    // Takes the Ctrl+V filter away with the screen.
    ~StudioScreenController() override;

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    bool titleFocused() const { return m_titleFocused; }
    void setTitleFocused(bool focused);

    QString headerLine() const;
    QString versionLabel() const;
    int projectCount() const;
    bool versionControlsShown() const { return commands().versionControlsShown; }
    bool canProjects() const { return commands().projects; }
    bool canPrevious() const { return commands().previous; }
    bool canHistory() const { return commands().history; }
    bool canNext() const { return commands().next; }
    bool canSwitchView() const { return commands().viewChips; }
    bool canEdit() const { return commands().edit; }
    bool canExport() const { return commands().exportPDF; }
    bool canStartNew() const { return commands().newDocument; }
    QString editSymbol() const;
    QString editLabel() const;
    QString editHelp() const;
    QString navigatorHelp() const;
    bool navigatorShown() const;
    QString navigatorBody() const;
    StudioPageRows* pages() const { return m_pages; }
    StudioTemplateRows* templates() const { return m_templates; }
    void setPages(const QList<StudioPageThumb>& pages);

    // The screen came into view: refresh the studio, put the document's name
    // in the title field, once per run on a blank studio offer the start
    // chooser (with saved projects) or the new-document sheet (with a brand),
    // start picturing the pages of the version on show for the navigator,
    // and start catching Ctrl+V for clipboard images.
    Q_INVOKABLE void appeared();
    // The screen went away: Ctrl+V pastes as usual again.
    Q_INVOKABLE void disappeared();
    bool catchesPaste() const { return m_pasteFilter != nullptr; }
    // Files dropped on the preview area while it shows no page.
    Q_INVOKABLE void dropFiles(const QList<QUrl>& urls);
    // The start chooser closed, by any means.
    Q_INVOKABLE void startChooserClosed();
    // Applies the title field: a non-blank text renames the document, a blank
    // one puts the current name back.
    Q_INVOKABLE void commitTitle();

    // The toolbar's commands; each does nothing when its control is off.
    Q_INVOKABLE void toggleProjects();
    Q_INVOKABLE void previousVersion();
    Q_INVOKABLE void nextVersion();
    Q_INVOKABLE void openVersions();
    Q_INVOKABLE void showPreview();
    Q_INVOKABLE void showHTMLSource();
    Q_INVOKABLE void toggleNavigator();
    Q_INVOKABLE void toggleEditing();
    Q_INVOKABLE void exportPDF();
    Q_INVOKABLE void exportHTML();
    Q_INVOKABLE void newDocument();
    // The navigator and the picker.
    Q_INVOKABLE void openTemplates();
    Q_INVOKABLE void chooseTemplate(const QString& id);
    Q_INVOKABLE void jumpToPage(double frac);
    // The streaming pill's Stop.
    Q_INVOKABLE void stopGeneration();

Q_SIGNALS:
    void studioChanged();
    void titleFocusedChanged();
    void derivedChanged();
    // Work of the preview and of template insertion.
    void editingToggleRequested();
    void exportPDFRequested();
    void exportHTMLRequested();
    void templatePageRequested(const QString& id);
    void scrollRequested(double frac);
    // A turn started during manual editing: the page leaves editing unsaved.
    void editingAbandoned();

private:
    StudioScreenRules::ToolbarCommands commands() const;
    void refresh();
    void documentNameChanged();
    void thinkingChanged();

    QPointer<StudioState> m_studio;
    bool m_titleFocused = false;
    StudioPageRows* m_pages = nullptr;
    StudioTemplateRows* m_templates = nullptr;
    QList<QMetaObject::Connection> m_connections;
    StudioPasteFilter* m_pasteFilter = nullptr;
    // Pictures the version on show page by page while the screen is shown.
    StudioPageThumbnails* m_thumbnails = nullptr;
    void takeRenderedPages();
};
