/*
 * Turns a set of chosen files into one assistant message, either a summary or a comparison. The
 * entry points check the busy flag or the selection on the conversation, append the user's line,
 * raise the flag and hand the slow reading to the global thread pool. The pool task works only on
 * copies and goes back through onMain before it touches the conversation or starts a cloud or
 * agent request. A summary splits there: remote engines get one composed prompt, while the
 * on-device text is written on the pool thread itself.
 */
#include "Model/Assistant/FileSummaries.h"

#include "Model/Assistant/EngineChoice.h"
#include "Model/Engines/OnDeviceSummaries.h"
#include "Model/Engines/TextPrefix.h"
#include "Model/Store/SQLiteStore.h"

#include <QThreadPool>

namespace FileSummaries {

// Also shown when two or more files are selected but an answer is still under way, since one check
// covers both cases.
const QString compareToast = QStringLiteral("Select at least two files to compare.");
// Stands in for a file's part when there is neither a briefing nor a stored summary.
const QString noTextPart = QStringLiteral("I couldn't extract readable text from this file to summarize.");
// Ends with a blank line because the manifest is appended to it directly.
const QString comparePreamble = QStringLiteral(
    "Compare the selected documents below. Identify their purpose, important similarities, meaningful differences,\n"
    "contradictions, dates, people, numbers, and decisions. Cite filenames for every claim. End with a concise\n"
    "recommendation or synthesis.\n\n");

namespace {

using AppStateTypes::ChatEngine;

// Zero takes the plural too: 0 and 2 give "s", only 1 gives nothing.
QString plural(qsizetype n) { return n == 1 ? QString() : QStringLiteral("s"); }

ChatMsg userLine(const QString& text)
{
    ChatMsg m;
    m.role = ChatMsg::Role::user;
    m.text = text;
    return m;
}

// Done: the busy flag goes down with the answer.
AnswerResponders::Done clearBusy(const AnswerTarget& target)
{
    // The target is captured by value, since the closure runs after the function that made it has
    // returned.
    return [target] { target.apply([](AssistantChat& chat) { chat.thinking = false; }); };
}

// The cloud or agent engine answers `prompt`; `tools`: the cloud engine may
// use the reading tools (otherwise its answer is streamed).
void respondRemotely(const AnswerTarget& target, ChatEngine engine, const QString& prompt, const QString& question,
                     const QList<ScannedFile>& attached, bool tools, const Services& services)
{
    if (engine == ChatEngine::cloud) {
        if (tools)
            AnswerResponders::respondViaCloudAgent(target, services.engines, prompt, question, attached,
                                                   clearBusy(target));
        else
            AnswerResponders::respondViaCloud(target, services.engines, prompt, question, attached, clearBusy(target));
    } else {
        // The dereference needs an engine that has an agent. Both callers branch on-device off
        // beforehand and cloud is handled above, so neither value gets here.
        AnswerResponders::respondViaAgentCLI(target, services.engines, *EngineChoice::agentOf(engine), prompt, question, attached,
                                             clearBusy(target));
    }
}

// The on-device answer of a summary, one model call at a time (pool thread).
QString onDeviceSummary(LocalModel* model, const QList<FileText>& files)
{
    // With four files or more, a stored summary spares a model call, and only files without one
    // are summarised from their text. A file that yields neither adds no line: of five files, two
    // stored, one with text and two with nothing, at most three lines reach the reduce step.
    // Without a model only the stored summaries count.
    if (files.size() >= mapReduceFrom) {
        QStringList lines;
        for (const FileText& f : files) {
            std::optional<QString> summary;
            if (!f.cached.isEmpty())
                summary = f.cached;
            else if (!f.text.isEmpty() && model)
                summary = OnDeviceSummaries::summarize(*model, f.text, OnDeviceLLM::SummaryDepth::brief);
            if (summary && !summary->isEmpty())
                lines << QStringLiteral("[") + f.file.name + QStringLiteral("] ") + *summary;
        }
        const QString prompt = QStringLiteral("Synthesize these file summaries into a concise cross-file briefing "
                                              "with themes, differences, key dates/numbers and citations:\n\n")
            + lines.join(QLatin1Char('\n'));
        const std::optional<QString> briefing =
            model ? OnDeviceSummaries::corpusReduce(*model, prompt) : std::optional<QString>();
        // When the reduce step gives nothing, or there is no model, the per-file lines themselves
        // become the answer, set apart by blank lines.
        return briefing && !briefing->isEmpty() ? *briefing : lines.join(QStringLiteral("\n\n"));
    }
    QStringList parts;
    for (const FileText& f : files) {
        std::optional<QString> briefing;
        if (!f.text.isEmpty() && model)
            briefing = OnDeviceSummaries::deepAnalyze(*model, f.text, f.file.name);
        // A single file's briefing stands alone, while several get their name in bold above each
        // one. The fallback carries the name even for a single file.
        if (briefing && !briefing->isEmpty())
            parts << (files.size() == 1 ? *briefing
                                        : QStringLiteral("**") + f.file.name + QStringLiteral("**\n") + *briefing);
        else
            parts << QStringLiteral("**") + f.file.name + QStringLiteral("** — ")
                    + (f.cached.isEmpty() ? noTextPart : f.cached);
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

QList<FileText> readFiles(const QList<ScannedFile>& files, const Services& services)
{
    QList<FileText> out;
    for (const ScannedFile& file : files) {
        FileText t{file, {}, {}};
        // An unset callback means the file's own path. A callback that returns nothing leaves both
        // text and stored summary empty, yet the file stays in the list, so the result has one
        // entry per input file.
        const std::optional<QString> real = services.readablePath ? services.readablePath(file.path) : file.path;
        if (real && services.extractText)
            t.text = services.extractText(*real, file.ext).value_or(QString());
        // The index is looked up by the file's own path, not the resolved one that the text was
        // read from. The photo description is tried only when extraction gave no text, so it never
        // replaces real text.
        if (real && services.store) {
            if (t.text.isEmpty())
                t.text = ChatGrounding::imagePassage(file, services.store->imageMeta(file.path), services.dates)
                             .value_or(QString());
            if (const std::optional<SQLiteStore::Analysis> a = services.store->analysis(file.path))
                t.cached = a->summary;
        }
        out << t;
    }
    return out;
}

QString summaryPrompt(const QList<FileText>& files)
{
    // Switches two endings: one file gives "following file" and "overview", three give "following
    // files" and "overview per file".
    const bool one = files.size() == 1;
    QStringList blocks;
    for (const FileText& f : files) {
        QString block = QStringLiteral("### ") + f.file.name + QStringLiteral("\nPath: ") + f.file.path;
        if (!f.cached.isEmpty())
            block += QStringLiteral("\nIndexed summary: ") + f.cached;
        // A file without text keeps its block with a placeholder, so the engine still sees its
        // name, path and any stored summary.
        block += QLatin1Char('\n')
            + (f.text.isEmpty() ? QStringLiteral("(no extractable text)")
                                : TextPrefix::prefix(f.text, promptTextChars));
        blocks << block;
    }
    return QStringLiteral("Summarize the following file") + (one ? QString() : QStringLiteral("s"))
        + QStringLiteral(" for the owner: a 2–3 sentence overview") + (one ? QString() : QStringLiteral(" per file"))
        + QStringLiteral(", then the most important specifics — names, numbers, dates, decisions. Cite each "
                         "filename.\n\n")
        + blocks.join(QStringLiteral("\n\n"));
}

void summarizeChatFiles(const AnswerTarget& target, ChatEngine engine, const QList<ScannedFile>& files,
                        const Services& services)
{
    const QList<ScannedFile> kept = files.mid(0, maxFiles);
    // Everything is captured by value because the caller returns before the task runs. The copied
    // services still hold the store as a plain pointer, so the store has to outlive the task.
    QThreadPool::globalInstance()->start([target, engine, kept, services] {
        const QList<FileText> texts = readFiles(kept, services);
        if (engine != ChatEngine::onDevice) {
            QStringList names;
            for (const ScannedFile& f : kept)
                names << f.name;
            // This short question travels beside the full prompt, naming the files without their
            // text.
            const QString question = QStringLiteral("Summarize ") + names.join(QStringLiteral(", "));
            const QString prompt = summaryPrompt(texts);
            // Passes false for the tools: the prompt already holds the files' text, so the cloud
            // answer is streamed.
            AnswerResponders::onMain(target, [target, engine, prompt, question, kept, services] {
                respondRemotely(target, engine, prompt, question, kept, false, services);
            });
            return;
        }
        // Fresh one-shot requests: the conversation's session and history stay as they are.
        const QString text = onDeviceSummary(services.engines.onDeviceModel.get(), texts);
        // The message and the cleared flag go in through one apply call, so the conversation is
        // not left idle without its answer in between.
        AnswerResponders::onMain(target, [target, text, kept] {
            target.apply([&](AssistantChat& chat) {
                ChatMsg m;
                m.role = ChatMsg::Role::assistant;
                m.text = text;
                m.files = kept;
                chat.messages << m;
                chat.thinking = false;
            });
        });
    });
}

void summarizeAssistantSelection(AssistantChat& chat, const AnswerTarget& target, ChatEngine engine,
                                 const Services& services)
{
    // No working set, or an answer under way, ends silently. Only an empty selection within an
    // existing set earns a message.
    if (!chat.resultSet || chat.thinking)
        return;
    const QList<ScannedFile> selected = chat.resultSet->selectedFiles();
    if (selected.isEmpty()) {
        // Nothing picked after "None" (or nothing left to show): say so
        // rather than leave the button without an answer.
        if (services.toast)
            services.toast(QStringLiteral("Select at least one file first."), ToastKind::failure);
        return;
    }
    chat.messages << userLine(QStringLiteral("Summarize ") + QString::number(selected.size())
                              + QStringLiteral(" selected file") + plural(selected.size()));
    // Raised before the work starts, so a second click meets the check above instead of starting
    // another answer.
    chat.thinking = true;
    summarizeChatFiles(target, engine, selected, services);
}

void exploreChatFile(AssistantChat& chat, const AnswerTarget& target, ChatEngine engine, const ScannedFile& file,
                     const Services& services)
{
    // The flag is tested before the user's line is added, so a refused click leaves no trace in
    // the conversation.
    if (chat.thinking)
        return;
    chat.messages << userLine(QStringLiteral("Read ") + file.name);
    chat.thinking = true;
    summarizeChatFiles(target, engine, {file}, services);
}

void compareAssistantSelection(AssistantChat& chat, const AnswerTarget& target, ChatEngine engine,
                               std::function<std::shared_ptr<LocalSession>()> session, const Services& services)
{
    // A missing working set counts as an empty selection and so ends in the toast below.
    const QList<ScannedFile> selected = chat.resultSet ? chat.resultSet->selectedFiles() : QList<ScannedFile>();
    if (selected.size() < 2 || chat.thinking) {
        if (services.toast)
            services.toast(compareToast, ToastKind::failure);
        return;
    }
    // Cut before the user's line is written, so the count shown matches what is compared: 15
    // selected files read "Compare 12 selected files".
    const QList<ScannedFile> kept = selected.mid(0, maxFiles);
    chat.messages << userLine(QStringLiteral("Compare ") + QString::number(kept.size())
                              + QStringLiteral(" selected files"));
    chat.thinking = true;
    // True for the agent engines as well as the cloud, so both get the manifest meant for a large
    // context.
    const bool cloud = engine != ChatEngine::onDevice;
    QThreadPool::globalInstance()->start([target, engine, session, services, kept, cloud] {
        const QString manifest = services.manifest ? services.manifest(kept, cloud) : QString();
        const QString prompt = comparePreamble + manifest;
        // The session callback is called inside this main-thread step, not on the pool thread, and
        // an unset one gives a null session. Remote engines get true for the tools here, unlike a
        // summary, so the cloud engine may read further into the files.
        AnswerResponders::onMain(target, [target, engine, session, services, kept, prompt] {
            if (engine == ChatEngine::onDevice)
                // A manifest too large for the model is answered with the
                // context-window text rather than an empty message.
                AnswerResponders::respondOnDevice(target, services.engines, session ? session() : nullptr, prompt,
                                                  kept, false, clearBusy(target));
            else
                respondRemotely(target, engine, prompt, QStringLiteral("Compare selected files"), kept, true,
                                services);
        });
    });
}

} // namespace FileSummaries
