/*
 * Turns plain counts, engine values and strings into the texts and small decisions of a question
 * screen, and feeds rows of chips to a list model. The functions keep no state. Texts about files
 * test the narrowest set first, so picks hide the shared count and shared files hide the whole
 * library. Texts about engines name on-device and cloud where they need to and let the rest fall
 * to a default for agent tools, which draws on the title and subscription lookups. The value from
 * `answerSource` is what the subtitle, working line and notice expect as their source.
 */
#include "Model/Assistant/InsightsPresentation.h"

#include "Model/Models/Format.h"

#include <QUrl>

namespace InsightsPresentation {

namespace {

// Only exactly 1 is singular; 0 takes the "s" as well.
QString plural(qint64 n) { return n == 1 ? QString() : QStringLiteral("s"); }

// The subscription an agent tool runs on.
QString subscriptionOf(ChatEngine engine)
{
    switch (engine) {
    case ChatEngine::claudeCode:
        return QStringLiteral("Claude");
    case ChatEngine::codex:
        return QStringLiteral("ChatGPT");
    case ChatEngine::cursor:
        return QStringLiteral("Cursor");
    // An engine without a case here yields an empty name, which would leave a hole in the
    // sentences built from it, so a new agent tool needs an entry here and in `agentTitle`.
    default:
        return {};
    }
}


bool isSpaceOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

} // namespace

QString agentTitle(ChatEngine engine)
{
    switch (engine) {
    case ChatEngine::claudeCode:
        return QStringLiteral("Claude Code");
    case ChatEngine::codex:
        return QStringLiteral("Codex CLI");
    case ChatEngine::cursor:
        return QStringLiteral("Cursor CLI");
    default:
        return {};
    }
}

QString scopeLine(qint64 picked, qint64 shared, qint64 analyzed)
{
    // The counts are never added up: 3 picks among 1200 shared files read as "Analyzing 3 picked
    // files".
    if (picked > 0)
        return QStringLiteral("Analyzing %1 picked file%2").arg(groupedNumber(picked), plural(picked));
    if (shared > 0)
        return QStringLiteral("Across %1 MCP-enabled file%2").arg(groupedNumber(shared), plural(shared));
    if (analyzed > 0)
        return QStringLiteral("Across %1 AI-ready files").arg(groupedNumber(analyzed));
    return QStringLiteral("No AI-ready files yet — enrich some first");
}

QString selectionText(qint64 picked, qint64 shared)
{
    if (picked > 0)
        return QStringLiteral("%1 picked for analysis").arg(groupedNumber(picked));
    if (shared > 0)
        return QStringLiteral("Nothing picked — analyzing all %1 MCP-enabled file%2").arg(groupedNumber(shared), plural(shared));
    return QStringLiteral("Nothing picked — analyzing the whole AI-ready library");
}

QString questionPlaceholder(qint64 picked)
{
    if (picked > 0)
        return QStringLiteral("Ask about the %1 picked file%2…").arg(groupedNumber(picked), plural(picked));
    return QStringLiteral("Ask anything across your files…");
}

QString cloudHost(const QString& baseURL)
{
    // Strict parsing rejects a malformed address instead of repairing it. Text without a scheme,
    // such as "localhost/v1", parses as a path with no host, so it is shown unchanged. For a full
    // address the port and path are left out.
    const QUrl url(baseURL, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    return host.isEmpty() ? baseURL : host;
}

EngineMeta engineMeta(ChatEngine engine, const QString& modelName, const QString& host)
{
    switch (engine) {
    case ChatEngine::onDevice:
        return {QStringLiteral("On-device"), QStringLiteral("lock.laptopcomputer"),
                QStringLiteral("Private — everything stays on this computer")};
    case ChatEngine::cloud:
        return {modelName.isEmpty() ? QStringLiteral("Cloud") : modelName, QStringLiteral("cloud"),
                QStringLiteral("Answers via %1 with your API key").arg(host)};
    // For `codex` the help reads "Runs your installed Codex CLI — uses your ChatGPT subscription,
    // no API key": the tool and the subscription have different names, hence two lookups.
    default:
        return {agentTitle(engine), QStringLiteral("terminal"),
                QStringLiteral("Runs your installed %1 — uses your %2 subscription, no API key")
                    .arg(agentTitle(engine), subscriptionOf(engine))};
    }
}

Badge engineBadge(std::optional<ChatEngine> firstUsable, const QString& modelName)
{
    if (!firstUsable)
        return {QStringLiteral("No AI engine set up"), QStringLiteral("fgFaint"), false};
    switch (*firstUsable) {
    case ChatEngine::onDevice:
        return {QStringLiteral("On-device · private"), QStringLiteral("aurora"), true};
    case ChatEngine::cloud:
        return {QStringLiteral("Cloud · ") + modelName, QStringLiteral("sky"), true};
    default:
        return {agentTitle(*firstUsable), QStringLiteral("sky"), true};
    }
}

QString answerSource(ChatEngine engine, const QString& host)
{
    switch (engine) {
    case ChatEngine::onDevice:
        return QStringLiteral("this computer");
    case ChatEngine::cloud:
        return host;
    default:
        return agentTitle(engine);
    }
}

QString emptySubtitle(ChatEngine engine, const QString& source)
{
    if (engine == ChatEngine::onDevice)
        return QStringLiteral("Passages are retrieved and answered entirely on this computer — nothing leaves it.");
    return QStringLiteral("The most relevant passages are retrieved on-device, then answered via %1.").arg(source);
}

QString workingText(ChatEngine engine, const QString& source)
{
    if (engine == ChatEngine::onDevice)
        return QStringLiteral("Working on-device…");
    return QStringLiteral("Working — retrieval on-device, answers via %1…").arg(source);
}

QString engineNotice(ChatEngine engine, const QString& source)
{
    switch (engine) {
    case ChatEngine::onDevice:
        return {};
    case ChatEngine::cloud:
        return QStringLiteral("Cloud engine: the retrieved passages from your files are sent to %1.").arg(source);
    default:
        return QStringLiteral("%1 runs locally on your %2 subscription — document excerpts go to its model.")
            .arg(source, subscriptionOf(engine));
    }
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // On text that is all blanks `from` runs up to `to`, the second loop has nothing to do and the
    // result is empty. For space, tab, "a b", space, the bounds end at 2 and 5, which keeps "a b"
    // with its inner space.
    while (from < to && isSpaceOrTab(text.at(from)))
        ++from;
    while (to > from && isSpaceOrTab(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool sendDisabled(const QString& draft, bool thinking, bool setUp)
{
    return trimSpacesAndTabs(draft).isEmpty() || thinking || !setUp;
}

Filtered filterShared(const QList<ScannedFile>& files, const QString& filter)
{
    const QString needle = trimSpacesAndTabs(filter);
    Filtered out;
    for (const ScannedFile& f : files) {
        // An empty needle skips the name test, so a blank filter lists the files unfiltered.
        if (!needle.isEmpty() && !f.name.contains(needle, Qt::CaseInsensitive))
            continue;
        // Tested after the match and before the append, so `capped` needs an 801st match to be
        // set; exactly 800 matches leave it false.
        if (out.rows.size() == sharedRowCap) {
            out.capped = true;
            break;
        }
        out.rows << f;
    }
    return out;
}

QString noMatchText(const QString& group)
{
    if (group.isEmpty())
        return QStringLiteral("No matches in the index.");
    return QStringLiteral("No %1 match.").arg(QLocale().toLower(group));
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // A file directly under the root has its last slash at 0, where `left(0)` would give an empty
    // string, so the root is returned by name. "/docs/a.txt" gives "/docs".
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace InsightsPresentation

QVariant InsightsChipModel::data(const QModelIndex& index, int role) const
{
    const InsightsChip* c = rowAt(index);
    if (!c)
        return {};
    switch (role) {
    case KeyRole:
        return c->key;
    // The standard display role gives the title too, so a plain Qt view can show the chips without
    // knowing the custom roles.
    case TitleRole:
    case Qt::DisplayRole:
        return c->title;
    case IconRole:
        return c->icon;
    case HelpRole:
        return c->help;
    case LightRole:
        return c->light;
    case DarkRole:
        return c->dark;
    case OnRole:
        return c->on;
    // Derived from the light colour alone, so a chip with a dot has to set both colours.
    case HasDotRole:
        return c->light.isValid();
    default:
        return {};
    }
}

// Delegates bind to these names, so renaming one breaks them without a compile error. The icon
// goes by "symbol", unlike its field.
QHash<int, QByteArray> InsightsChipModel::roleNames() const
{
    return {{KeyRole, "key"},   {TitleRole, "title"}, {IconRole, "symbol"}, {HelpRole, "help"},
            {LightRole, "light"}, {DarkRole, "dark"}, {OnRole, "on"},     {HasDotRole, "hasDot"}};
}

void InsightsChipModel::setChips(const QList<InsightsChip>& chips)
{
    // Taken before the rows change, since the signal is sent only when the number of chips
    // differs; switching `on` from one chip to another leaves the count alone.
    const int before = count();
    // The first test identifies a chip by its key, the second compares all its fields, so a chip
    // that was merely switched on is the same row with new content.
    replaceRows(
        chips, [](const InsightsChip& a, const InsightsChip& b) { return a.key == b.key; },
        [](const InsightsChip& a, const InsightsChip& b) { return a == b; }, nullptr);
    if (count() != before)
        Q_EMIT countChanged();
}
