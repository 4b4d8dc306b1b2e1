/*
 * Keeps a queue of prompts and publishes the front one as properties for a view. ask() appends,
 * and shows the prompt at once only when nothing else waits; answer() takes the front entry off,
 * builds a PromptAnswer and hands it to the callback stored with it. A save onto an existing file
 * puts a second question in front of the queue first, and the save's own callback runs only after
 * that is confirmed. The published properties always describe the front entry while `pending` is
 * true.
 */
#include "Model/Collections/PromptHost.h"

#include "Platform/LocalFileUrl.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString kindName(Prompt::Kind kind)
{
    // With no default case, a compiler can warn about an enumerator left out; the return below
    // covers a value outside the enumeration.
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

// The chosen file with the extension the save is for, when it has none of
// them ("Report" saved as a PDF is "Report.pdf").
QString withExtension(const QString& path, const QStringList& extensions)
{
    // Only the last suffix counts, compared in lower case: for {"pdf"}, "Notes.PDF" stays and
    // "Report.v2" becomes "Report.v2.pdf". The list itself must therefore be in lower case.
    if (extensions.isEmpty() || extensions.contains(QFileInfo(path).suffix().toLower()))
        return path;
    return path + QLatin1Char('.') + extensions.first();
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
    setNameFilters(p.nameFilters);
    // Raised last, so that a view reacting to it finds every other property already set.
    setPending(true);
}

void PromptHost::answer(int button, const QString& text, int choice, const QList<QUrl>& urls)
{
    if (m_waiting.empty())
        return;
    // Taken off the queue before any callback runs, since a callback may call ask() and change the
    // queue.
    Waiting done = std::move(m_waiting.front());
    m_waiting.pop_front();
    PromptAnswer a;
    a.button = button;
    a.text = text;
    a.choice = choice;
    for (const QUrl& url : urls)
        if (const QString path = localFileOf(url); !path.isEmpty())
            a.paths << path;
    // A confirmed panel without one usable local path counts as dismissed, so callers never see
    // button 0 with no path.
    if ((done.prompt.kind == Prompt::Kind::open || done.prompt.kind == Prompt::Kind::save) && a.paths.isEmpty())
        a.button = -1;
    setPending(false);
    if (done.prompt.kind == Prompt::Kind::save && a.confirmed()) {
        a.paths = {withExtension(a.paths.first(), done.prompt.extensions)};
        // A file of that name is written over only once the person says so;
        // "Cancel" asks where to save again.
        if (const QFileInfo file(a.paths.first()); file.exists() && !file.isDir()) {
            Prompt replace = Prompt::alert(
                QStringLiteral("“%1” already exists. Replace it?").arg(file.fileName()),
                QStringLiteral("A file of that name is already in “%1”. Replacing it writes over it.")
                    .arg(file.dir().dirName()),
                {QStringLiteral("Replace"), QStringLiteral("Cancel")}, true);
            // Pushed to the front so that it comes before prompts already waiting. `done` and the
            // answer move into the callback, and "Cancel" puts the save back in front for answer()
            // to show again.
            m_waiting.push_front({replace, [this, save = std::move(done), a](const PromptAnswer& r) mutable {
                                      if (!r.confirmed())
                                          m_waiting.push_front(std::move(save));
                                      else if (save.answered)
                                          save.answered(a);
                                  }});
            showFront();
            return;
        }
    }
    if (done.answered)
        done.answered(a);
    // The answer may have asked the next question itself (it then waits
    // behind nothing and is shown here).
    if (!m_pending)
        showFront();
}
