/*
 * Shows queued prompts one at a time through published properties and hands each answer to the
 * callback that came with the prompt. The front of m_waiting is the prompt on screen: ask appends
 * and shows only if nothing was waiting, answer removes the front, runs its callback and brings up
 * the next. The queue has no lock, so calls belong on the object's own thread.
 */
#include "Model/Collections/PromptHost.h"

#include "Platform/LocalFileUrl.h"

namespace {

QString kindName(Prompt::Kind kind)
{
    switch (kind) {
    case Prompt::Kind::alert:
        return QStringLiteral("alert");
    case Prompt::Kind::text:
        return QStringLiteral("text");
    case Prompt::Kind::choice:
        return QStringLiteral("choice");
    case Prompt::Kind::open:
        return QStringLiteral("open");
    case Prompt::Kind::save:
        return QStringLiteral("save");
    }
    return QStringLiteral("alert");
}

QString pickName(Prompt::Pick pick)
{
    switch (pick) {
    case Prompt::Pick::files:
        return QStringLiteral("files");
    case Prompt::Pick::folders:
        return QStringLiteral("folders");
    case Prompt::Pick::filesAndFolders:
        return QStringLiteral("filesAndFolders");
    }
    return QStringLiteral("files");
}

} // namespace

PromptHost::PromptHost(QObject* parent) : QObject(parent) {}

PromptHost::~PromptHost() = default;

void PromptHost::ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered)
{
    m_waiting.push_back({prompt, std::move(answered)});
    if (m_waiting.size() == 1)
        showFront();
}

void PromptHost::showFront()
{
    if (m_waiting.empty()) {
        setPending(false);
        return;
    }
    const Prompt& p = m_waiting.front().prompt;
    setKind(kindName(p.kind));
    setTitle(p.title);
    setMessage(p.message);
    setButtons(p.buttons);
    setWarning(p.warning);
    setValue(p.value);
    setSecret(p.secret);
    setChoices(p.choices);
    setChoice(p.choice);
    setPick(pickName(p.pick));
    setMultiple(p.multiple);
    setCreateFolders(p.createFolders);
    setFolder(p.folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(p.folder));
    // Set last, so that whoever reacts to `pending` finds the other values already in place.
    setPending(true);
}

void PromptHost::answer(int button, const QString& text, int choice, const QList<QUrl>& urls)
{
    if (m_waiting.empty())
        return;
    // Taken off the queue before the callback runs, so that an ask made from the callback does not
    // count the finished prompt as still waiting.
    Waiting done = std::move(m_waiting.front());
    m_waiting.pop_front();
    PromptAnswer a;
    a.button = button;
    a.text = text;
    a.choice = choice;
    for (const QUrl& url : urls)
        if (const QString path = localFileOf(url); !path.isEmpty())
            a.paths << path;
    // A panel without a usable local path counts as dismissed whatever button was pressed, so a
    // confirmed panel answer has at least one path.
    if ((done.prompt.kind == Prompt::Kind::open || done.prompt.kind == Prompt::Kind::save) && a.paths.isEmpty())
        a.button = -1;
    // Cleared before the callback, so that the check after it can tell whether the callback's own
    // ask has already shown a prompt.
    setPending(false);
    if (done.answered)
        done.answered(a);
    // The answer may have asked the next question itself (it then waits
    // behind nothing and is shown here).
    if (!m_pending)
        showFront();
}
