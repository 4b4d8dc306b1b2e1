// The bridge between the studio and its live preview page (QML type
// `StudioWebView`): it decides what the preview's web view loads (the
// finished version, or the draft still streaming in, written into the open
// page without a reload), runs the scripts that read the page back and edit
// its pictures, and takes the page's messages.
//
// The web view itself is QML (StudioLivePreview.qml): it loads `pageUrl`,
// runs every `scriptRequested` script and hands the result back through
// `scriptFinished`, and carries `channel` as its web channel, over which the
// page posts {type, id} messages to the object "korvane". The page's own
// scripts do not run (a script policy lets only the preview's chrome run),
// and pages reach only their own folders (LivePreviewPages).
//
// When given a studio (`studio`), the bridge follows it: a streamed draft is
// written in as it grows, and the version on show is loaded when no draft
// streams. Main thread only.
#pragma once

#include "Model/Studio/StudioPageSpec.h"
#include "Model/Studio/StudioState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class Prompter;
class QQmlWebChannel;


class StudioWebView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The address the web view shows; a new address for every load.
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY pageUrlChanged)
    // The web view's profile (QQuickWebEngineProfile) and web channel.
    Q_PROPERTY(QObject* profile READ profile CONSTANT)
    Q_PROPERTY(QObject* channel READ channel CONSTANT)
    Q_PROPERTY(bool streamingActive READ streamingActive NOTIFY streamingActiveChanged)
    // Set while manual editing is on: the page is editable in place (the
    // editing kit runs in it, and again in every page loaded meanwhile) and
    // picture edits tell nobody. Cleared, the kit leaves the page and the
    // followed studio's version on show loads again (unless a new version
    // takes its place), so edits not kept leave the page.
    Q_PROPERTY(bool editingActive READ editingActive WRITE setEditingActive NOTIFY editingActiveChanged)
    // The studio the preview follows (none: only explicit loads).
    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)

public:
    // A message of the page, as the message table reads it.
    struct PageMessage {
        enum class Kind { imageMenu, replaceImage };
        Kind kind;
        QString id;
    };
    // The message table: {type: "imageMenu" | "replaceImage", id: text};
    // anything else (not an object, another type, a type or id that is not
    // text) is nothing.
    static std::optional<PageMessage> decodeMessage(const QVariant& body);

    explicit StudioWebView(QObject* parent = nullptr);
    ~StudioWebView() override;

    QUrl pageUrl() const { return m_pageUrl; }
    QObject* profile() const;
    QObject* channel() const;
    bool streamingActive() const { return m_streaming; }
    bool editingActive() const { return m_editing; }
    void setEditingActive(bool on);
    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    // Keeps the page as changed in the preview (a picture replaced, placed or
    // removed) as a new version of the followed studio, noted
    // "<label> (vN)."; pictures it embeds are written to the media and
    // referenced by path. Nothing when the page gives no text or no change.
    Q_INVOKABLE void keepEditedPage(const QString& label);
    // Ends manual editing with the page read back: its edits become a version
    // when they change the document; a page that cannot be read back, or that
    // changed nothing, ends editing unsaved and shows the stored version again.
    Q_INVOKABLE void finishEditing();

    // The page the web view is given for a document: the document with the
    // script policy and the preview chrome.
    QString pageText(const QString& html) const;
    // The last page handed to the web view; clearing it makes the next load
    // of the same document load again.
    QString loaded() const { return m_loaded; }
    Q_INVOKABLE void forgetLoaded() { m_loaded.clear(); }

    // Shows a finished document; the same page twice loads once.
    Q_INVOKABLE void load(const QString& html, const QStringList& roots);
    // Shows the newest text of a draft: the first text loads the page, the
    // later ones are written into it (keeping the reader's place).
    Q_INVOKABLE void loadStreaming(const QString& html, const QStringList& roots);
    // Reads the page back without its preview markup; `done` runs later with
    // the document, or nothing when the page gave none (or did not answer
    // within the script time-out).
    void harvestHTML(std::function<void(std::optional<QString>)> done);
    // Puts a picture file into the page at a point of the view (CSS
    // pixels); false when the file is no picture or cannot be read.
    Q_INVOKABLE bool insertImage(const QString& file, double x, double y);
    Q_INVOKABLE void scrollToFraction(double fraction);
    // Asks for a picture file and puts it in place of the picture `id`.
    Q_INVOKABLE void replaceImage(const QString& id);
    void replaceImageWith(const QString& id, const QString& file);
    Q_INVOKABLE void removeImage(const QString& id);

    // A message the page posted.
    void handleMessage(const QVariant& body);
    // The web view's answer to the script of `ticket`.
    Q_INVOKABLE void scriptFinished(int ticket, const QVariant& result);

    // The open panel of "Replace image" (unset: the followed studio's); a
    // script without an answer within `timeout` is answered with nothing.
    void setPrompter(Prompter* prompter) { m_prompter = prompter; }
    void setScriptTimeout(std::chrono::milliseconds timeout) { m_scriptTimeout = timeout; }
    // The address the page of this bridge is served at, for a view of its
    // own (tests drive a widget page this way).
    QString host() const { return m_host; }

Q_SIGNALS:
    void pageUrlChanged();
    void streamingActiveChanged();
    void editingActiveChanged();
    void studioChanged();
    // Run `script` in the page; `ticket` 0 wants no answer.
    void scriptRequested(const QString& script, int ticket);
    // The page asked for the menu of the picture `id` (at the pointer).
    void imageMenuRequested(const QString& id);
    // The page was changed outside manual editing (a short phrase for the
    // version note, e.g. "Removed the image").
    void documentEdited(const QString& phrase);

private:
    void runScript(const QString& script, std::function<void(const QVariant&)> done);
    void showPage(const QString& page, const QStringList& roots);
    void follow();
    // What the page host serves for a page: while editing, with the kit.
    QString servedPage(const QString& page) const;

    QString m_host;
    QString m_nonce;
    QString m_loaded;
    QStringList m_roots;
    QUrl m_pageUrl;
    quint64 m_generation = 0;
    bool m_streaming = false;
    bool m_editing = false;
    QQmlWebChannel* m_channel = nullptr;
    QObject* m_endpoint = nullptr;
    QPointer<StudioState> m_studio;
    QList<QMetaObject::Connection> m_studioLinks;
    Prompter* m_prompter = nullptr;
    std::chrono::milliseconds m_scriptTimeout {10000};
    int m_nextTicket = 0;
    std::map<int, std::function<void(const QVariant&)>> m_pending;
};

// The page's message receiver on the web channel (the object "korvane"): it
// holds the bridge weakly and hands every message on while the bridge lives.
class StudioPageEndpoint : public QObject {
    Q_OBJECT
public:
    StudioPageEndpoint(StudioWebView* target, QObject* parent) : QObject(parent), m_target(target) {}
    Q_INVOKABLE void post(const QVariant& body)
    {
        if (m_target)
            m_target->handleMessage(body);
    }

private:
    QPointer<StudioWebView> m_target;
};
