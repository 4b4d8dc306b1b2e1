/*
 * Builds one written briefing from many files in two stages. A pool thread turns stored summaries
 * into note lines, then the main thread chooses a reduce path by engine: on-device, cloud, or one
 * prompt to an agent tool. The first two reach their model only through the reducer's two
 * callbacks, so batching, order and fallbacks hold no threading or network code. Since `start`
 * returns before any of this is finished, the closures own copies or shared pointers of what they
 * need. Each path ends in the same closing step, which appends the message and clears the busy
 * flag.
 */
#include "Model/Assistant/InsightsBriefing.h"

#include "Model/Assistant/EngineChoice.h"
#include "Model/Engines/OnDeviceSummaries.h"
#include "Model/Models/Format.h"

#include <QThreadPool>

namespace InsightsBriefing {

const QString emptyScopeToast = QStringLiteral("Nothing in scope to summarize");
const QString cloudFailed = QStringLiteral("The model couldn't produce a summary.");
const QString onDeviceUnavailable = QStringLiteral("On-device summarization isn't available right now.");
const QString condenseRequest = QStringLiteral("Condense these file summaries into 5-8 factual bullet points:");
const QString cloudSystem =
    QStringLiteral("You are an analyst writing briefings across a user's files. Factual, concise markdown.");

QString smallScopeRequest(int files)
{
    return QStringLiteral("Review these ") + QString::number(files)
        + QStringLiteral(" documents and write a combined summary: what each document covers, then the shared "
                         "themes, then anything notable or inconsistent between them.");
}

QString briefingRequest(int files)
{
    return QStringLiteral("Review and summarize these ") + groupedNumber(files) + QStringLiteral(" files.");
}

QString instruction(int files)
{
    return QStringLiteral("Below are one-line summaries of ") + QString::number(files)
        + QStringLiteral(" of the user's files. Write a briefing across them in short markdown: a 2-3 sentence "
                         "overview of what this set of files is about, then '**Themes**' with 3-6 bullets grouping "
                         "the main topics (mention representative filenames), then '**Notable**' with up to 3 "
                         "bullets on anything that stands out. No preamble.");
}

QString summariesPrompt(const QString& instruction, const QStringList& notes)
{
    return instruction + QStringLiteral("\n\nFILE SUMMARIES:\n") + notes.join(QLatin1Char('\n'));
}

namespace {

// Briefs are parted by a blank line because each is asked for as several bullets; single-line
// notes need just a line break.
QString fusePrompt(const QString& instruction, const QStringList& briefs)
{
    return instruction + QStringLiteral("\n\nSECTION NOTES:\n") + briefs.join(QStringLiteral("\n\n"));
}

// A batch is asked for plain bullets only. The briefing's own instruction is left for the fusing
// request, so the final layout is applied once.
QString condensePrompt(const QStringList& batch)
{
    return condenseRequest + QLatin1Char('\n') + batch.join(QLatin1Char('\n'));
}

// Requests made one after another: each request's activity line shows, then
// it is sent; the answers that came back are kept in order.
struct InTurn {
    Reducer reducer;
    QList<std::pair<QString, QString>> requests; // (activity line, prompt)
    // Index of the request to send next; once it equals the number of requests, the run is over.
    qsizetype next = 0;
    // Can end up shorter than `requests`, since a failed request adds nothing.
    QStringList answers;
    std::function<void(const QStringList& answers)> done;
};

// Sends one request and calls itself again from the answer, so no two requests of a run are under
// way together. The callback's copy of `run` keeps the state alive between requests. With no
// requests at all, `done` is called at once with an empty list.
void askNext(const std::shared_ptr<InTurn>& run)
{
    if (run->next >= run->requests.size()) {
        run->done(run->answers);
        return;
    }
    // The pair is copied and `next` moves on before the request is sent, so an answer delivered
    // from inside `ask` already finds the following request.
    const auto [line, prompt] = run->requests.at(run->next++);
    run->reducer.activity(line);
    run->reducer.ask(prompt, [run](const std::optional<QString>& answer) {
        // A failure doesn't stop the run or leave a gap: if the second of three batches fails,
        // `answers` holds the first and third briefs.
        if (answer)
            run->answers << *answer;
        askNext(run);
    });
}

void askInTurn(const Reducer& reducer, QList<std::pair<QString, QString>> requests,
               std::function<void(const QStringList& answers)> done)
{
    auto run = std::make_shared<InTurn>();
    run->reducer = reducer;
    run->requests = std::move(requests);
    run->done = std::move(done);
    askNext(run);
}

// One request with its activity line; `fallback` stands in for a failed one.
void askOnce(const Reducer& reducer, const QString& line, const QString& prompt, const QString& fallback, Done done)
{
    reducer.activity(line);
    // The fallback replaces a missing answer only; an answer that came back as empty text is
    // passed on as it is.
    reducer.ask(prompt, [done, fallback](const std::optional<QString>& answer) { done(answer.value_or(fallback)); });
}

} // namespace

QString noteLine(const ScannedFile& file, const std::optional<SQLiteStore::Analysis>& analysis)
{
    // An analysis with an empty summary falls through to the placeholder. `collectNotes` counts by
    // the same test, so the two must change together or the reported number of cached summaries
    // won't match the lines.
    if (analysis && !analysis->summary.isEmpty())
        return file.name + QStringLiteral(": ") + analysis->summary;
    return file.name + QStringLiteral(" (") + (file.ext.isEmpty() ? QStringLiteral("file") : file.ext)
        + QStringLiteral(", ") + byteSizeText(file.size) + QStringLiteral("): not yet enriched — content unknown");
}

Notes collectNotes(SQLiteStore* store, const QList<ScannedFile>& scope)
{
    Notes notes;
    for (const ScannedFile& f : scope) {
        const std::optional<SQLiteStore::Analysis> a = store ? store->analysis(f.path) : std::nullopt;
        if (a && !a->summary.isEmpty())
            ++notes.cached;
        notes.lines << noteLine(f, a);
    }
    return notes;
}

QString collectedLine(int cached, int files)
{
    return QStringLiteral("Collected ") + groupedNumber(cached) + QStringLiteral(" cached summaries of ")
        + groupedNumber(files) + QStringLiteral(" files");
}

QList<QStringList> onDeviceBatches(const QStringList& notes)
{
    // Starting with one empty batch keeps `last()` valid in the loop and lets the caller take
    // `first()` even when there are no notes.
    QList<QStringList> batches{QStringList()};
    qsizetype total = 0;
    for (const QString& note : notes) {
        // Notes of 5000, 2000 and 3000 characters give two batches: the first two total 7000, and
        // the third would make 10000, above 8000. The emptiness test stops an oversized first note
        // from leaving an empty batch ahead of it.
        if (total + note.size() > onDeviceBatchChars && !batches.last().isEmpty()) {
            batches << QStringList();
            total = 0;
        }
        batches.last() << note;
        // Only the notes' own characters count; the line breaks and the request text joined on
        // later come on top.
        total += note.size();
    }
    return batches;
}

QList<QStringList> cloudBatches(const QStringList& notes)
{
    QList<QStringList> batches;
    // `mid` stops at the end of the list, so the last batch may be short: 600 notes become 250,
    // 250 and 100.
    for (qsizetype i = 0; i < notes.size(); i += cloudBatchNotes)
        batches << notes.mid(i, cloudBatchNotes);
    return batches;
}

void reduceViaCloud(const QStringList& notes, const QString& instruction, const QString& model, const Reducer& reducer,
                    Done done)
{
    // Counted in characters, as the notes were written.
    if (notes.join(QLatin1Char('\n')).size() <= cloudOneRequestChars) {
        askOnce(reducer,
                QStringLiteral("Reducing ") + groupedNumber(notes.size()) + QStringLiteral(" summaries via ") + model,
                summariesPrompt(instruction, notes), cloudFailed, std::move(done));
        return;
    }
    // Batches are cut by number of notes, not by length. 400 notes over the character limit become
    // 250 and 150, which makes three requests with the fusing one; 200 very long notes become a
    // single batch that is still condensed and then fused.
    const QList<QStringList> batches = cloudBatches(notes);
    QList<std::pair<QString, QString>> requests;
    for (qsizetype k = 0; k < batches.size(); ++k)
        requests.append({QStringLiteral("Reducing batch ") + QString::number(k + 1) + QStringLiteral(" (")
                             + QString::number(batches[k].size()) + QStringLiteral(" files) via ") + model,
                         condensePrompt(batches[k])});
    // The number in the fusing line is that of the briefs that came back, which may be below the
    // number of batches. If fusing fails, the fixed failure text is the result and the briefs are
    // dropped, unlike in the on-device reduce.
    askInTurn(reducer, requests, [reducer, instruction, done](const QStringList& briefs) {
        // Fused even when every batch failed: the model still gets the instruction.
        askOnce(reducer, QStringLiteral("Fusing ") + QString::number(briefs.size()) + QStringLiteral(" batch briefs"),
                fusePrompt(instruction, briefs), cloudFailed, done);
    });
}

void reduceOnDevice(const QStringList& notes, const QString& instruction, const Reducer& reducer, Done done)
{
    const QList<QStringList> batches = onDeviceBatches(notes);
    // There is at least one batch, so this case also takes an empty list of notes. A single batch
    // skips condensing and gets the final instruction directly.
    if (batches.size() == 1) {
        askOnce(reducer,
                QStringLiteral("Reducing ") + groupedNumber(notes.size()) + QStringLiteral(" summaries on-device"),
                summariesPrompt(instruction, batches.first()), onDeviceUnavailable, std::move(done));
        return;
    }
    QList<std::pair<QString, QString>> requests;
    for (qsizetype k = 0; k < batches.size(); ++k)
        requests.append({QStringLiteral("Reducing batch ") + QString::number(k + 1) + QStringLiteral(" of ")
                             + QString::number(batches.size()) + QStringLiteral(" (")
                             + QString::number(batches[k].size()) + QStringLiteral(" files) on-device"),
                         condensePrompt(batches[k])});
    askInTurn(reducer, requests, [reducer, instruction, done](const QStringList& briefs) {
        // With no brief there is nothing to fuse, so the run ends without another request.
        if (briefs.isEmpty()) {
            done(onDeviceUnavailable);
            return;
        }
        // Without the fused briefing the briefs themselves are the answer.
        askOnce(reducer, QStringLiteral("Fusing ") + QString::number(briefs.size()) + QStringLiteral(" batch briefs"),
                fusePrompt(instruction, briefs), briefs.join(QStringLiteral("\n\n")), done);
    });
}

namespace {

using AppStateTypes::ChatEngine;

void addLine(const AnswerTarget& target, const QString& line)
{
    // The closure borrows `line` by reference, so it relies on `apply` running it before
    // returning.
    target.apply([&](AssistantChat& chat) { chat.activity << line; });
}

// The end of every run: the briefing with the run's activity lines, the busy flag down.
void finish(const AnswerTarget& target, const QString& text)
{
    target.apply([&](AssistantChat& chat) {
        ChatMsg m;
        m.role = ChatMsg::Role::assistant;
        m.text = text;
        // The swap moves the lines into the message and leaves the chat's own list empty for the
        // next run.
        m.activity.swap(chat.activity);
        chat.messages << m;
        chat.thinking = false;
    });
}

// With the notes in, on the main thread: the engine of the run condenses them.
void reduce(const AnswerTarget& target, const Run& run, const AnswerEngines& engines, const Notes& notes)
{
    const int files = int(run.scope.size());
    addLine(target, collectedLine(notes.cached, files));
    const QString ask = instruction(files);
    const Done done = [target](const QString& text) { finish(target, text); };
    // Both callbacks must be set before a reduce starts, because the reduce steps call them
    // without testing them.
    Reducer reducer;
    reducer.activity = [target](const QString& line) { addLine(target, line); };

    switch (run.engine) {
    case ChatEngine::onDevice: {
        std::shared_ptr<LocalModel> model = engines.onDeviceModel;
        reducer.ask = [target, model](const QString& prompt, Reducer::Answered answered) {
            // Each request blocks a pool thread while the model writes.
            QThreadPool::globalInstance()->start([target, model, prompt, answered] {
                // Without a model each request counts as failed, and the run ends with the
                // on-device unavailable text.
                const std::optional<QString> answer =
                    model ? OnDeviceSummaries::corpusReduce(*model, prompt) : std::nullopt;
                // The answer returns to the main thread first, because the continuation changes
                // the chat and sends the next request.
                AnswerResponders::onMain(target, [answered, answer] { answered(answer); });
            });
        };
        reduceOnDevice(notes.lines, ask, reducer, done);
        return;
    }
    case ChatEngine::cloud: {
        // Read once per run and captured by value, so the batches and the fusing request go to the
        // same endpoint and model even if the settings change meanwhile.
        const std::optional<CloudLLM::Config> config = engines.cloudConfig ? engines.cloudConfig() : std::nullopt;
        if (!config) {
            done(AnswerResponders::cloudNotSetUp);
            return;
        }
        reducer.ask = [target, config](const QString& prompt, Reducer::Answered answered) {
            // Each request stands alone: the system text and one prompt, with nothing of the
            // earlier conversation or batches.
            const QList<CloudLLM::Message> messages{{QStringLiteral("system"), cloudSystem, {}},
                                                    {QStringLiteral("user"), prompt, {}}};
            CloudLLM::complete(target.context.data(), *config, messages,
                               [answered](const CloudLLM::Outcome<QString>& outcome) {
                                   answered(outcome.ok() ? outcome.value : std::nullopt);
                               });
        };
        reduceViaCloud(notes.lines, ask, config->model, reducer, done);
        return;
    }
    case ChatEngine::claudeCode:
    case ChatEngine::codex:
    case ChatEngine::cursor: {
        const QString title = run.engineTitle;
        // This path doesn't use the reducer, so it adds its activity line itself before the
        // request.
        addLine(target, QStringLiteral("Reducing ") + groupedNumber(notes.lines.size()) + QStringLiteral(" summaries via ")
                            + title);
        // The result of `agentOf` is dereferenced unchecked, so it must know each engine listed in
        // these cases.
        AgentCLI::respondAsync(*EngineChoice::agentOf(run.engine), summariesPrompt(ask, notes.lines),
                               engines.agentLimits, {}, [target, done, title](const AgentCLI::Reply& reply) {
                                   const QString text =
                                       reply.ok ? reply.text : title + QStringLiteral(" couldn't produce a summary.");
                                   AnswerResponders::onMain(target, [done, text] { done(text); });
                               });
        return;
    }
    }
}

} // namespace

void start(const AnswerTarget& target, const Run& run, const AnswerEngines& engines)
{
    // The task owns copies of its arguments. The copied `run` holds the store's shared pointer,
    // which keeps the raw pointer given to `collectNotes` valid.
    QThreadPool::globalInstance()->start([target, run, engines] {
        const Notes notes = collectNotes(run.store.get(), run.scope);
        AnswerResponders::onMain(target, [target, run, engines, notes] { reduce(target, run, engines, notes); });
    });
}

} // namespace InsightsBriefing
