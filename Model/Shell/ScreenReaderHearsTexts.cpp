#include "Model/Shell/ScreenReaderHearsTexts.h"

#include "Model/Shell/AccessibleObject.h"
#include "Model/Shell/AppEventFilter.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <utility>

namespace {

// Whether an assistive technology listens: Qt says so as one starts (its
// own answer can lag behind).
bool g_listening = false;
bool listening() { return g_listening || QAccessible::isActive(); }

// The roles of what says the words drawn inside it as its own name or
// value: a Text there would say them twice.
bool saysItsWords(int role)
{
    switch (QAccessible::Role(role)) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::StaticText:
    case QAccessible::AlertMessage:
    case QAccessible::ToolTip:
        return true;
    default:
        return false;
    }
}

// Whether what is inside `item` is for the screen reader to hear from it.
bool closedToTexts(const QQuickItem* item)
{
    const QObject* accessible = accessibleObjectOf(item);
    return accessible && (accessible->property("ignored").toBool() || saysItsWords(accessible->property("role").toInt()));
}

// Whether a control covers all of `item` from inside it (a press area
// laid over a chip's words): what `item` shows is that control's to say.
bool coveredByControl(const QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [item](const QQuickItem* c) {
        const QObject* accessible = accessibleObjectOf(c);
        return accessible && !accessible->property("ignored").toBool()
            && saysItsWords(accessible->property("role").toInt()) && c->x() <= 0 && c->y() <= 0
            && c->x() + c->width() >= item->width() && c->y() + c->height() >= item->height();
    });
}

// The words a Text shows: its text, or the words of its rich text.
QString shownWords(const QQuickItem* text)
{
    const QString raw = text->property("text").toString();
    switch (text->property("textFormat").toInt()) {
    case 0: // Text.PlainText
        return raw;
    case 3: { // Text.MarkdownText
        QTextDocument doc;
        doc.setMarkdown(raw);
        return doc.toPlainText();
    }
    default: // rich, styled, or rich when it looks so
        return Qt::mightBeRichText(raw) ? QTextDocumentFragment::fromHtml(raw).toPlainText() : raw;
    }
}

class TextVoices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static TextVoices* instance()
    {
        static TextVoices* voices = new TextVoices(QCoreApplication::instance());
        return voices;
    }

    // Every window shown so far.
    void adoptWindows()
    {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(w))
                adopt(quick->contentItem());
    }

    // `root` and what is inside it, once: an item met again was adopted with
    // everything inside it, and hears of its children's changes.
    void adopt(QQuickItem* root)
    {
        if (!root || !listening())
            return;
        bool closed = false;
        for (QQuickItem* up = root->parentItem(); up && !closed; up = up->parentItem())
            closed = closedToTexts(up) || coveredByControl(up);
        QList<std::pair<QQuickItem*, bool>> todo{{root, closed}};
        while (!todo.isEmpty()) {
            const auto [item, inClosed] = todo.takeLast();
            if (!connect(item, &QQuickItem::childrenChanged, this, &TextVoices::childrenChanged, Qt::UniqueConnection))
                continue;
            const bool covered = coveredByControl(item);
            if (!inClosed && !covered && item->inherits("QQuickText"))
                giveVoice(item);
            const bool closedBelow = inClosed || covered || closedToTexts(item);
            const QList<QQuickItem*> children = item->childItems();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                todo.append({*it, closedBelow});
        }
    }

    // `item`'s children, once what is being made now is complete: a control
    // made inside says what it is (its Accessible object) only then.
    void adoptChildrenSoon(QQuickItem* item)
    {
        m_pending.append(item);
        if (m_flushQueued)
            return;
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TextVoices::adoptPending, Qt::QueuedConnection);
    }

private slots:
    void childrenChanged()
    {
        if (auto* item = qobject_cast<QQuickItem*>(sender()))
            adoptChildrenSoon(item);
    }

    void adoptPending()
    {
        m_flushQueued = false;
        const QList<QPointer<QQuickItem>> pending = std::exchange(m_pending, {});
        for (const QPointer<QQuickItem>& item : pending)
            if (item)
                for (QQuickItem* child : item->childItems())
                    adopt(child);
    }

    void textChanged()
    {
        if (auto* text = qobject_cast<QQuickItem*>(sender()))
            say(text);
    }

private:
    void giveVoice(QQuickItem* text)
    {
        // A Text its screen gave an Accessible object of its own says what
        // the screen made it say.
        if (accessibleObjectOf(text))
            return;
        QQmlContext* context = qmlContext(text);
        if (!context || !QQmlProperty(text, QStringLiteral("Accessible.role"), context).write(int(QAccessible::StaticText)))
            return;
        say(text);
        QQmlProperty(text, QStringLiteral("text")).connectNotifySignal(this, SLOT(textChanged()));
    }

    static void say(QQuickItem* text)
    {
        QObject* accessible = accessibleObjectOf(text);
        if (!accessible)
            return;
        const QString words = shownWords(text).simplified();
        const bool wordless = std::none_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        accessible->setProperty("name", words);
        accessible->setProperty("ignored", wordless);
    }

    QList<QPointer<QQuickItem>> m_pending;
    bool m_flushQueued = false;
};

// New windows as they show, while an assistive technology listens.
class WindowShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && listening())
            if (auto* window = qobject_cast<QQuickWindow*>(watched))
                TextVoices::instance()->adoptChildrenSoon(window->contentItem());
        return false;
    }
};

// The windows already shown when one starts listening.
class ListeningStarts : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        g_listening = active;
        // Once the controls have said what they are: each stock control
        // takes its role as listening starts, after this is told.
        if (active)
            QMetaObject::invokeMethod(TextVoices::instance(), &TextVoices::adoptWindows, Qt::QueuedConnection);
    }
};

} // namespace

namespace ScreenReaderHearsTexts {

void watch()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    installAppEventFilterOnce<WindowShown>();
    static ListeningStarts starts;
    QAccessible::installActivationObserver(&starts);
    if (listening())
        TextVoices::instance()->adoptWindows();
}

} // namespace ScreenReaderHearsTexts

#include "ScreenReaderHearsTexts.moc"
