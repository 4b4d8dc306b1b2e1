// The shell's tables and helpers as QML sees them (singleton `ShellKit` of
// Korvane.Shell): navigation destinations, the screen and overlay catalogue,
// availability sentences, tooltips, file badges and start-up problems. QML
// keeps only layout; every rule a test checks lives behind these calls.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>

class QQmlEngine;
class QEvent;
class QQuickWindow;
class QWindow;

class ShellKit : public QObject {
    Q_OBJECT
    // Problems found at start (missing icons, fonts, thumbnailer), each
    // {feature, message}.
    Q_PROPERTY(QVariantList resourceProblems READ resourceProblems CONSTANT)
    // The application icon's URL, or empty (the drawn monogram is used).
    Q_PROPERTY(QString appIcon READ appIcon CONSTANT)
    // The control that has the keys though no key brought them there (the
    // screen's first control as the window opens), or null: its ring waits
    // for the keyboard. Null again once a key is pressed or the keys move.
    Q_PROPERTY(QQuickItem* keysUnringed READ keysUnringed NOTIFY keysUnringedChanged)

public:
    explicit ShellKit(QObject* parent = nullptr);
    static ShellKit* instance();

    void setResourceProblems(const QVariantList& problems) { m_problems = problems; }
    QVariantList resourceProblems() const { return m_problems; }
    // The start-up problems of one feature ("Thumbnails", "Icons", "Fonts")
    // as one plain line for its view; empty when it has everything.
    Q_INVOKABLE QString resourceNote(const QString& feature) const;
    QString appIcon() const;

    // Whether the user's last input was a key rather than the pointer.
    Q_INVOKABLE bool lastInputWasKey() const;
    // The corner pills' places (see CornerPills): the archive pill's lift
    // above the camera import's, and the taller corner's stack.
    Q_INVOKABLE int archivePillLift(bool importShown) const;
    Q_INVOKABLE int cornerPillsHeight(bool archiveShown, bool importShown, bool downloadShown) const;
    // The control a screen reader pressed last in `window`, as long as no key
    // or pointer button was pressed since (ScreenReaderOpener); else null.
    Q_INVOKABLE QQuickItem* pressedByScreenReader(QQuickWindow* window) const;
    // Whether what a screen reader pressed last in `window` went from it since
    // (with its screen), nothing pressed meanwhile.
    Q_INVOKABLE bool screenReaderPressWent(QQuickWindow* window) const;
    // Whether a screen reader hears `item` as a search field (its
    // Accessible.searchEdit is set): the main search of its screen.
    Q_INVOKABLE bool isSearchField(QQuickItem* item) const;
    // Gives `control` the keys unringed (keysUnringed) until a key is
    // pressed.
    Q_INVOKABLE void giveKeysUnringed(QQuickItem* control);
    QQuickItem* keysUnringed() const;
    Q_SIGNAL void keysUnringedChanged();
    Q_INVOKABLE QVariantList navDests(bool aiCapable, bool hasExternalDrives) const;
    // `state` is the availability's raw name or its index in declaration order.
    Q_INVOKABLE QString availabilityMessage(const QVariant& state) const;
    Q_INVOKABLE QString askEngine(bool onDeviceUsable, bool cloudConfigured, const QString& installedAgent) const;
    Q_INVOKABLE QString askHint(const QString& engine) const;
    Q_INVOKABLE QString refreshHelp(bool autoIndexing, const QVariant& lastIndexRefresh) const;

    // The user's home folder as a URL: where the folder pickers start.
    Q_INVOKABLE QUrl homeFolder() const;
    // A window that opens above another one (the preview): in the middle of
    // its screen's free area, and no larger than that area.
    Q_INVOKABLE void placeOnScreen(QWindow* window) const;
    // The stock save dialog only saves from its button: Return in its name
    // field presses that button, so a typed name followed by Return is taken.
    // Called as the dialog shows; a dialog already taken care of is left be.
    Q_INVOKABLE void acceptOnReturn(QObject* fileDialog) const;
    // A file or folder panel drawn in the window holds the window while it
    // shows, as its modality says (ModalPanels). Called as the panel shows.
    Q_INVOKABLE void holdWindow(QObject* dialog) const;

    // Puts `parent`'s children in the order they are laid out, top to
    // bottom and then left to right. Tab follows the children's order: a list
    // that makes its rows again from those scrolled away calls it so that
    // Tab still goes through the rows as they read.
    Q_INVOKABLE void stackInLayoutOrder(QQuickItem* parent) const;

    Q_INVOKABLE QString screenView(const QString& screen) const;
    Q_INVOKABLE QString screenTitle(const QString& screen) const;
    Q_INVOKABLE bool showsTopBar(const QString& screen) const;
    Q_INVOKABLE QString viewUrl(const QString& view) const;
    Q_INVOKABLE QVariantList overlays() const;
    Q_INVOKABLE QVariantList sheets() const;

    Q_INVOKABLE QString badgeLabel(const QString& ext, bool isDir) const;
    Q_INVOKABLE QColor badgeColor(const QString& ext, bool isDir) const;
    // image://typeicon/<name>, or empty when the desktop has no icon for it.
    Q_INVOKABLE QString typeIcon(const QString& ext) const;
    // The icon of the assistant client `id` of the catalogue as an image
    // address; empty when its application has none here.
    Q_INVOKABLE QString clientIcon(const QString& id) const;
    // Compact rows show heavy design files by their application's icon.
    Q_INVOKABLE bool prefersApplicationIcon(const QString& ext, bool compact) const;
    // The colour of a type group (a Vesperin hue), fgMuted for none.
    Q_INVOKABLE QColor groupColor(const QVariant& group) const;
    // `texts` cut into rows of `perRow`, in order; only the last row can be
    // shorter (the tag chip rows).
    Q_INVOKABLE QVariantList chunked(const QStringList& texts, int perRow) const;

private:
    void ringAgain();

    QVariantList m_problems;
    QPointer<QQuickItem> m_unringed;
};

namespace ShellQml {
// Registers the Korvane.Shell types (Vesperin, ShellKit, AppState, FlexWrap,
// FlexChips, ThumbnailImage, FileDragArea, LoaderCanvas), those of the
// subsystems' modules (Korvane.Models, .Search, .Scanning, .Enrichment) and the
// symbol and type-icon image providers, and makes the stock buttons answer
// Return and a screen reader's press as a click.
void registerTypes(QQmlEngine& engine);
} // namespace ShellQml
