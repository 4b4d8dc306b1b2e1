/*
 * Turns document text into a served page and passes scripts to the web view as signals, matching
 * each answer to its caller by ticket. A page goes through pageText, which adds chrome and script
 * policy, then servedPage, which adds the editing kit while editing, and reaches the host under an
 * address with a fresh generation number. m_loaded holds the text before the kit is added and
 * decides whether a load is needed at all. Reading the page back is asynchronous, so ending an
 * edit or keeping a changed page continues in a callback that first checks the bridge still
 * exists.
 */
#include "Model/Studio/StudioWebView.h"

#include "Model/Collections/Prompter.h"
#include "Model/Studio/StudioEditingKit.h"
#include "Model/Studio/StudioManualEdits.h"
#include "Model/Studio/StudioPreviewScripts.h"
#include "Model/Studio/StudioState.h"
#include "Platform/Web/LivePreviewPages.h"

#include <QApplication>
#include <QFileInfo>
#include <QQmlWebChannel>
#include <QRandomGenerator>
#include <QTimer>

namespace Scripts = StudioPreviewScripts;

std::optional<StudioWebView::PageMessage> StudioWebView::decodeMessage(const QVariant& body)
{
    static const std::pair<const char*, PageMessage::Kind> table[] = {
        {"imageMenu", PageMessage::Kind::imageMenu},
        {"replaceImage", PageMessage::Kind::replaceImage},
    };
    // Only a map can carry both fields. A missing key yields an invalid variant, which fails the
    // text check below just as a number does: {type: "imageMenu", id: 7} gives nothing.
    if (body.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = body.toMap();
    const QVariant type = map.value(QStringLiteral("type"));
    const QVariant id = map.value(QStringLiteral("id"));
    if (type.typeId() != QMetaType::QString || id.typeId() != QMetaType::QString)
        return std::nullopt;
    for (const auto& [name, kind] : table) {
        if (type.toString() == QLatin1String(name))
            return PageMessage {kind, id.toString()};
    }
    return std::nullopt;
}

// The nonce is drawn once per bridge and stays the same for its lifetime. The same document
// therefore always wraps to the same text, which the comparison in load relies on.
StudioWebView::StudioWebView(QObject* parent)
    : QObject(parent)
    , m_host(LivePreviewPages::addHost())
    , m_nonce(QString::number(QRandomGenerator::system()->generate64(), 36))
{
    m_channel = new QQmlWebChannel(this);
    m_endpoint = new StudioPageEndpoint(this, this);
    m_channel->registerObject(QStringLiteral("korvane"), m_endpoint);
}

StudioWebView::~StudioWebView()
{
    LivePreviewPages::removeHost(m_host);
}

QObject* StudioWebView::profile() const
{
    return LivePreviewPages::quickProfile();
}

QObject* StudioWebView::channel() const
{
    return m_channel;
}

void StudioWebView::setEditingActive(bool on)
{
    if (m_editing == on)
        return;
    // The flag must change before servedPage is called below, since servedPage reads it to decide
    // whether the kit goes in. The host's text is replaced without a new generation number, so the
    // open page keeps its address and does not reload; the script changes it in place.
    m_editing = on;
    // The open page turns editable (or back); a reload of it from now on
    // brings the kit along (or no longer does).
    if (!m_pageUrl.isEmpty())
        LivePreviewPages::setPage(m_host, servedPage(m_loaded).toUtf8(), m_roots);
    runScript(on ? StudioEditingKit::script() : StudioEditingKit::leaveScript(), nullptr);
    if (!on) {
        // The page was edited in place, so it no longer is the text last
        // loaded. Unless a new version comes to take its place, the version
        // on show loads again: edits that were not kept leave the page and
        // cannot reach a later save.
        m_loaded.clear();
        // Deferred to the next turn of the event loop so that finishEditing, which calls this and
        // then saves, has stored its version before follow picks the text to show.
        QTimer::singleShot(0, this, &StudioWebView::follow);
    }
    Q_EMIT editingActiveChanged();
}

QString StudioWebView::servedPage(const QString& page) const
{
    return m_editing ? StudioEditingKit::withKit(page, m_nonce) : page;
}

QString StudioWebView::pageText(const QString& html) const
{
    return Scripts::withScriptPolicy(Scripts::withPreviewChrome(html, m_nonce), m_nonce);
}

// Raising the generation gives every call a new address, so the web view loads even when the host
// is the same. The host gets its text first, because the signal may make the view fetch it at
// once.
void StudioWebView::showPage(const QString& page, const QStringList& roots)
{
    m_roots = page.isEmpty() ? QStringList() : roots;
    LivePreviewPages::setPage(m_host, servedPage(page).toUtf8(), m_roots);
    m_pageUrl = LivePreviewPages::indexUrl(m_host, ++m_generation);
    Q_EMIT pageUrlChanged();
}

void StudioWebView::load(const QString& html, const QStringList& roots)
{
    if (m_streaming) {
        m_streaming = false;
        Q_EMIT streamingActiveChanged();
    }
    const QString page = pageText(html);
    // A draft's last text is also kept in m_loaded, so when the finished version equals it, the
    // page already open stays and only the streaming flag is cleared. An empty address means
    // nothing was ever shown, and then even equal text loads.
    if (page == m_loaded && !m_pageUrl.isEmpty())
        return;
    m_loaded = page;
    showPage(page, roots);
}

void StudioWebView::loadStreaming(const QString& html, const QStringList& roots)
{
    const QString page = pageText(html);
    m_loaded = page;
    // Only the first text of a draft gets a new address. With three texts in a row, the first
    // loads the page and the other two are written into it under that same address.
    if (!m_streaming) {
        m_streaming = true;
        Q_EMIT streamingActiveChanged();
        showPage(page, roots);
        return;
    }
    const std::optional<QString> quoted = Scripts::jsQuoted(servedPage(page));
    if (!quoted)
        return;
    // A reload (or a view made later) shows the newest text too.
    m_roots = roots;
    LivePreviewPages::setPage(m_host, servedPage(page).toUtf8(), roots);
    runScript(Scripts::streamingWrite(*quoted), nullptr);
}

// A result that is not text, including the empty one a time-out delivers, reaches the caller as
// nothing.
void StudioWebView::harvestHTML(std::function<void(std::optional<QString>)> done)
{
    QPointer<StudioWebView> self(this);
    runScript(Scripts::harvest(), [self, done = std::move(done)](const QVariant& result) {
        std::optional<QString> text;
        if (result.typeId() == QMetaType::QString)
            text = result.toString();
        // The caller's function runs from the event loop, never inside scriptFinished. If the
        // bridge is gone by then, the application object serves as context, so the function still
        // runs and has to check its own pointers.
        QTimer::singleShot(0, self ? static_cast<QObject*>(self.data()) : qApp, [done, text] { done(text); });
    });
}

// True means the script was handed out, not that the picture is in the page; that is known only
// when the answer comes.
bool StudioWebView::insertImage(const QString& file, double x, double y)
{
    const std::optional<QString> uri = Scripts::dataUri(file);
    if (!uri)
        return false;
    const QString name = QFileInfo(file).fileName();
    const std::optional<QString> quotedUri = Scripts::jsQuoted(*uri);
    const std::optional<QString> quotedName = Scripts::jsQuoted(name);
    if (!quotedUri || !quotedName)
        return false;
    QPointer<StudioWebView> self(this);
    runScript(Scripts::insertImage(x, y, *quotedUri, *quotedName), [self, name](const QVariant& result) {
        // No text means no answer or no placement, so no edit is announced. During manual editing
        // the change stays part of the edit in progress and is kept or dropped with it.
        if (!self || self->m_editing || result.typeId() != QMetaType::QString)
            return;
        Q_EMIT self->documentEdited(result.toString() == QLatin1String("replaced")
                                        ? QStringLiteral("Replaced the image with ") + name
                                        : QStringLiteral("Placed ") + name);
    });
    return true;
}

void StudioWebView::scrollToFraction(double fraction)
{
    runScript(Scripts::scrollToFraction(fraction), nullptr);
}

void StudioWebView::replaceImage(const QString& id)
{
    const QString reduced = Scripts::reduceId(id);
    // A prompter set explicitly wins over the studio's; with neither, the request is dropped.
    Prompter* prompter = m_prompter ? m_prompter : (m_studio ? m_studio->prompter() : nullptr);
    if (!prompter)
        return;
    Prompt panel = Prompt::open(QStringLiteral("Replace image"),
                                QStringLiteral("Choose the image that should replace the one you clicked."),
                                Prompt::Pick::files, false);
    // The kinds Scripts::dataUri puts in a page.
    panel.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.svg *.heic *.tif *.tiff)")};
    QPointer<StudioWebView> self(this);
    prompter->ask(panel, [self, reduced](const PromptAnswer& answer) {
        if (self && answer.confirmed() && !answer.paths.isEmpty())
            self->replaceImageWith(reduced, answer.paths.first());
    });
}

void StudioWebView::replaceImageWith(const QString& id, const QString& file)
{
    const std::optional<QString> uri = Scripts::dataUri(file);
    if (!uri) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> quoted = Scripts::jsQuoted(*uri);
    if (!quoted)
        return;
    QPointer<StudioWebView> self(this);
    runScript(Scripts::replaceImage(Scripts::reduceId(id), *quoted), [self](const QVariant&) {
        if (self && !self->m_editing)
            Q_EMIT self->documentEdited(QStringLiteral("Replaced the image"));
    });
}

void StudioWebView::removeImage(const QString& id)
{
    QPointer<StudioWebView> self(this);
    runScript(Scripts::removeImage(Scripts::reduceId(id)), [self](const QVariant&) {
        if (self && !self->m_editing)
            Q_EMIT self->documentEdited(QStringLiteral("Removed the image"));
    });
}

void StudioWebView::handleMessage(const QVariant& body)
{
    const std::optional<PageMessage> message = decodeMessage(body);
    if (!message)
        return;
    switch (message->kind) {
    case PageMessage::Kind::imageMenu:
        Q_EMIT imageMenuRequested(Scripts::reduceId(message->id));
        break;
    case PageMessage::Kind::replaceImage:
        replaceImage(message->id);
        break;
    }
}

// Tickets start at 1, because 0 tells the view that no answer is wanted.
void StudioWebView::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!done) {
        Q_EMIT scriptRequested(script, 0);
        return;
    }
    const int ticket = ++m_nextTicket;
    // Stored before the signal goes out, since a directly connected receiver may answer before the
    // emit returns.
    m_pending.emplace(ticket, std::move(done));
    QPointer<StudioWebView> self(this);
    QTimer::singleShot(m_scriptTimeout, this, [self, ticket] {
        if (self)
            self->scriptFinished(ticket, QVariant());
    });
    Q_EMIT scriptRequested(script, ticket);
}

void StudioWebView::scriptFinished(int ticket, const QVariant& result)
{
    // An answer and the time-out compete for the ticket: the first removes the entry, and the
    // later one finds none and does nothing.
    const auto it = m_pending.find(ticket);
    if (it == m_pending.end())
        return;
    auto done = std::move(it->second);
    // Removed before the call, because the function may run another script and so change the map.
    m_pending.erase(it);
    done(result);
}

void StudioWebView::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    // Links to the former studio are cut first, or its changes would still drive this preview.
    // Setting no studio leaves the current page on show.
    for (const auto& link : std::as_const(m_studioLinks))
        disconnect(link);
    m_studioLinks.clear();
    m_studio = studio;
    if (studio) {
        m_studioLinks << connect(studio, &StudioState::liveHTMLChanged, this, &StudioWebView::follow);
        m_studioLinks << connect(studio, &StudioState::htmlChanged, this, &StudioWebView::follow);
        m_studioLinks << connect(studio, &StudioState::brandChanged, this, &StudioWebView::follow);
        follow();
    }
    Q_EMIT studioChanged();
}

// A draft that streams is written in; otherwise the version on show loads.
void StudioWebView::follow()
{
    if (!m_studio)
        return;
    const QStringList roots = m_studio->documentAssetRoots();
    if (!m_studio->liveHTML().isEmpty())
        loadStreaming(m_studio->liveHTML(), roots);
    else
        load(m_studio->html(), roots);
}

void StudioWebView::finishEditing()
{
    QPointer<StudioWebView> self(this);
    harvestHTML([self](std::optional<QString> html) {
        if (!self || !self->m_studio)
            return;
        StudioState* studio = self->m_studio;
        // The page was read first; only now does it stop being editable.
        self->setEditingActive(false);
        const bool stored = html && studio->saveEdits(*html);
        if (stored)
            return;
        if (studio->editing())
            studio->discardEdits();
        // Clearing m_loaded forces the stored version to load even though its text may match what
        // was last loaded. The follow queued by setEditingActive then finds that same text and
        // does not load it twice.
        self->forgetLoaded();
        self->load(studio->html(), studio->documentAssetRoots());
    });
}

void StudioWebView::keepEditedPage(const QString& label)
{
    QPointer<StudioWebView> self(this);
    harvestHTML([self, label](std::optional<QString> html) {
        if (!self || !self->m_studio || !html || html->isEmpty())
            return;
        StudioState* studio = self->m_studio;
        // A picture placed or replaced in the page arrives embedded: it is
        // written to the media and referenced by its path.
        const QString stored = studio->html();
        // The media folder is asked for only when the page embeds a picture, so other edits do not
        // touch it.
        const QString mediaFolder = html->contains(QLatin1String("data:image/")) ? studio->ensureMediaFolder() : QString();
        const StudioManualEdits::Result kept
            = StudioManualEdits::keepPicturesAsFiles(*html, stored, studio->documentAssetRoots(), mediaFolder);
        // Compared after the pictures became paths, since embedded data would make the page differ
        // from the stored text.
        if (kept.html == stored)
            return;
        if (!kept.written.isEmpty())
            studio->loadMedia();
        studio->pushVersion(kept.html, label + QLatin1Char(' ') + studio->nextVersionTag(), {});
    });
}
