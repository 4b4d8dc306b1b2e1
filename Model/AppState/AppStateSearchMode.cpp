// Search mode of the Find screen, the AI query's keywords and the list of
// recent searches.
#include "Model/AppState/AppState.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kMaxRecent = 8;

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

// The words of the question, until the on-device model's keyword step is
// wired in here.
QStringList questionWords(const QString& question)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return AppState::orderedUnique(question.split(separators, Qt::SkipEmptyParts));
}

} // namespace

void AppState::setMode(SearchMode mode)
{
    setSearchMode(mode);
    if (mode != SearchMode::ai)
        setAiKeywords({});
    refreshResults();
}

void AppState::setMode(const QString& rawMode)
{
    if (const auto mode = searchModeFromRaw(rawMode))
        setMode(*mode);
}

QStringList AppState::keptRecentSearches(const QStringList& list)
{
    QStringList kept;
    for (const QString& entry : list)
        if (entry.size() <= maxQueryLength)
            kept << entry;
    return kept;
}

void AppState::recordSearch(const QString& query)
{
    const QString text = query.trimmed();
    if (graphemeCount(text) < 2 || text.size() > maxQueryLength)
        return;
    QStringList list;
    list << text;
    for (const QString& entry : keptRecentSearches(m_recentSearches))
        if (entry.compare(text, Qt::CaseInsensitive) != 0)
            list << entry;
    if (list.size() > kMaxRecent)
        list = list.mid(0, kMaxRecent);
    setRecentSearches(list);
    m_settings.setValue(SettingsKeys::recentSearches, QJsonValue::fromVariant(list));
}

void AppState::runAIQuery()
{
    if (m_searchMode != SearchMode::ai || m_searchText.isEmpty())
        return;
    const QString question = m_searchText;
    setAiThinking(true);
    const std::function<QStringList(const QString&)> source =
        keywordSource ? keywordSource : std::function<QStringList(const QString&)>(questionWords);
    QPointer<AppState> self(this);
    // Each query publishes when it ends; the later-finishing one wins.
    QtConcurrent::run([source, question] { return source(question); })
        .then(this, [self](const QStringList& keywords) {
            if (!self)
                return;
            // A task that finished before the continuation was attached runs it
            // inside this call; publishing from the event loop keeps the busy
            // state visible until runAIQuery has returned, whichever came first.
            QMetaObject::invokeMethod(
                self.data(),
                [self, keywords] {
                    if (!self)
                        return;
                    self->setAiKeywords(keywords);
                    self->setAiThinking(false);
                    self->refreshResults();
                },
                Qt::QueuedConnection);
        });
}
