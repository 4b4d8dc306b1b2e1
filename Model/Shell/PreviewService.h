// The quick preview of one file (Space in a file list): one per process,
// shared by every screen that previews files. It hands the file to the
// desktop's own previewer when one answers on the session bus (GNOME's
// NautilusPreviewer), else shows it in Korvane's preview window
// (Korvane.Files FilePreview), which reads what to draw from here: the file,
// its kind, and for text the first 256 KB read away from the UI thread.
//
// Previewing never runs anything: a launcher or a script is shown as its
// text, and "Open" on it shows it in the file manager (FileOpener).
//
// QML sees the one instance as the singleton `Preview` (import Korvane.Shell).
// A host list keeps the preview on its current file by calling follow() when
// its selection changes, and moves its selection on stepRequested (the arrow
// keys pressed in the preview window).
#pragma once

#include "Model/Search/LatestRun.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>
#include <memory>

class QQmlEngine;
class QJSEngine;
class SearchExecutor;

class PreviewService : public QObject {
    Q_OBJECT
    // Something shows the file: the desktop's previewer or the own window.
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    // The own preview window is the one showing it.
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY shownChanged)
    Q_PROPERTY(QString path READ path NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileChanged)
    // The lower-case extension without the dot.
    Q_PROPERTY(QString ext READ ext NOTIFY fileChanged)
    Q_PROPERTY(qint64 fileSize READ fileSize NOTIFY fileChanged)
    // Seconds since 1970, for the thumbnail cache's key.
    Q_PROPERTY(double modified READ modified NOTIFY fileChanged)
    // "image", "pdf", "text", "media" or "other".
    Q_PROPERTY(QString kind READ kindName NOTIFY kindChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool textLoading READ textLoading NOTIFY textChanged)
    // The text shown is the start of a longer file.
    Q_PROPERTY(bool textCut READ textCut NOTIFY textChanged)

public:
    enum class Kind { image, pdf, text, media, other };

    // How much of a text file the window shows.
    static constexpr qint64 textCap = 256 * 1024;

    // The desktop's previewer over D-Bus; each call says whether it answered.
    struct DesktopPreviewer {
        std::function<bool(const QString& uri)> show;
        std::function<void()> close;
    };

    struct Services {
        // Empty slots get the defaults: NautilusPreviewer on the session bus.
        DesktopPreviewer desktop;
        // Opening with the default application, and showing in the file
        // manager (FileOpener: launchers and scripts are shown, never run).
        std::function<void(const QString& path)> open;
        std::function<void(const QString& path)> reveal;
        // Where the text is read.
        std::shared_ptr<SearchExecutor> executor;
    };

    explicit PreviewService(Services services = {}, QObject* parent = nullptr);
    ~PreviewService() override;

    static PreviewService* instance();
    // Replaces the services (empty slots get the defaults) and closes the preview.
    void setServices(Services services);

    // What the file is, from its name and its first bytes; reads no more
    // than a few kilobytes and runs nothing.
    static Kind classify(const QString& path);
    static QString kindName(Kind kind);

    struct TextRead {
        bool isText = false; // false: missing, unreadable or not UTF-8 text
        QString text;
        bool cut = false;
    };
    // The first `cap` bytes as text, cut at a character boundary; NUL bytes or
    // invalid UTF-8 make it binary.
    static TextRead readText(const QString& path, qint64 cap = textCap);

    // A second toggle of the file showing closes the preview; any other file
    // is shown (a showing preview switches to it).
    Q_INVOKABLE void toggle(const QString& path);
    Q_INVOKABLE void show(const QString& path);
    Q_INVOKABLE void close();
    // While the preview shows, it moves to `path` (the host's new current
    // file); otherwise nothing happens.
    Q_INVOKABLE void follow(const QString& path);
    // The arrow keys of the preview window, passed to the host list.
    Q_INVOKABLE void step(int delta) { Q_EMIT stepRequested(delta); }
    Q_INVOKABLE void openFile();
    Q_INVOKABLE void revealFile();

    bool isShown() const { return m_mode != Mode::none; }
    bool windowShown() const { return m_mode == Mode::window; }
    QString path() const { return m_path; }
    QString fileName() const;
    QUrl fileUrl() const;
    QString ext() const;
    qint64 fileSize() const { return m_size; }
    double modified() const { return m_modified; }
    Kind kind() const { return m_kind; }
    QString kindName() const { return kindName(m_kind); }
    QString text() const { return m_text; }
    bool textLoading() const { return m_textLoading; }
    bool textCut() const { return m_textCut; }

Q_SIGNALS:
    void shownChanged();
    void fileChanged();
    void kindChanged();
    void textChanged();
    void stepRequested(int delta);

private:
    enum class Mode { none, desktop, window };
    void setMode(Mode mode);
    void setFile(const QString& path);
    void loadText();

    Services m_services;
    Mode m_mode = Mode::none;
    QString m_path;
    qint64 m_size = 0;
    double m_modified = 0;
    Kind m_kind = Kind::other;
    QString m_text;
    bool m_textLoading = false;
    bool m_textCut = false;
    LatestRun m_textRun;
};

// QML's `Preview` is the one instance, not one made by each engine.
struct PreviewServiceSingleton {
    Q_GADGET
    QML_FOREIGN(PreviewService)
    QML_NAMED_ELEMENT(Preview)
    QML_SINGLETON

public:
    static PreviewService* create(QQmlEngine*, QJSEngine*);
};
