#include "tests/Assistant/ConversationDriver.h"

#include "Model/Assistant/FolderOperations.h"
#include "tests/Store/IndexRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

qint64 at(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch();
}

SuggestedRoot root(const char* name, const char* path, bool selected)
{
    SuggestedRoot r;
    r.name = QString::fromUtf8(name);
    r.path = QString::fromUtf8(path);
    r.selected = selected;
    return r;
}

// At most this many file names are printed under a message.
constexpr int kPrintedFiles = 6;

} // namespace

ConversationDriver::ConversationDriver(std::function<void(AssistantState::Services&)> adjust) : m_model(std::make_shared<ScriptedLocalModel>())
{
    const qint64 recent = at(2025, 3, 3);
    const std::vector<IndexRows::Row> rows = {
        {.path = "/h/docs", .size = 0, .isDir = true},
        {.path = "/h/docs/old", .size = 0, .isDir = true},
        {.path = "/h/docs/work", .size = 0, .isDir = true},
        {.path = "/h/docs/report.pdf", .size = 1'500'000, .modified = recent, .group = "PDF"},
        {.path = "/h/docs/tax.pdf", .size = 200'000, .modified = recent - 100, .group = "PDF"},
        {.path = "/h/docs/notes.md", .size = 2'500, .modified = recent - 200, .group = "Documents"},
        {.path = "/h/docs/old/letter.txt", .size = 120, .modified = at(2023, 1, 1), .group = "Documents"},
        {.path = "/h/docs/work/plan.docx", .size = 50'000, .modified = recent - 300, .group = "Documents"},
        {.path = "/h/docs/work/budget.pdf", .size = 7'000'000, .modified = recent - 400, .group = "PDF"},
        {.path = "/h/other/TAX.pdf", .size = 200'000, .modified = recent - 500, .group = "PDF"},
        {.path = "/h/photos/paris1.jpg", .size = 3'000, .modified = recent - 600, .group = "Images"},
        {.path = "/h/photos/beach.jpg", .size = 4'000, .modified = recent - 700, .group = "Images"},
        {.path = "/h/empty", .size = 0, .isDir = true},
    };
    EXPECT_TRUE(IndexRows::add(m_store, rows));
    EXPECT_TRUE(IndexRows::exec(m_store, "INSERT INTO image_meta(path,place) VALUES"
                                         "('/h/photos/paris1.jpg','Paris, France'),"
                                         "('/h/photos/beach.jpg','Buenos Aires')"));
    // Every document has a sentence vector, so the library chat holds them.
    EXPECT_TRUE(IndexRows::exec(m_store, "INSERT INTO embedding(path,dim,vec) SELECT path,0,x'' FROM file "
                                         "WHERE is_dir=0"));

    FeatureContext context;
    context.openStore = [this] { return &m_store; };
    context.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    context.toast = [this](const QString& t) { m_toasts << t; };

    AssistantState::Services s;
    s.onDeviceAvailability = [model = m_model] { return model->availability(); };
    s.onDeviceModel = m_model;
    s.makeSession = [model = m_model](std::function<void(const QString&)>) -> std::shared_ptr<LocalSession> {
        return model->makeSession(QStringLiteral("chat"), {}, 0);
    };
    s.roots = [] {
        return QList<SuggestedRoot>{root("Docs", "/h/docs", true), root("Music", "/h/music", false),
                                    root("Photos", "/h/photos", true), root("Work", "/h/docs/work", true),
                                    root("Other", "/h/other", true), root("Empty", "/h/empty", true)};
    };
    s.contentSearch = [this](const QString& terms, int limit) {
        AssistantSearchFilters f;
        f.keywords = terms.toLower();
        const std::vector<ScannedFile> found = m_store.assistantSearch(f, limit);
        return QList<ScannedFile>(found.begin(), found.end());
    };
    s.reading = [this](const QDateTime& now) {
        AssistantTurnPlanner::RequestReading r;
        r.now = now;
        r.zone = QTimeZone::utc();
        r.folders.desktop = m_home.home() + QStringLiteral("/Desktop");
        r.folders.downloads = m_home.home() + QStringLiteral("/Downloads");
        return r;
    };
    if (adjust)
        adjust(s);
    m_state = std::make_unique<AssistantState>(std::move(context), std::move(s));
}

ConversationDriver::~ConversationDriver()
{
    // The model planner and the metadata reads run on pool threads.
    QThreadPool::globalInstance()->waitForDone();
}

void ConversationDriver::open()
{
    m_state->askKorvane(std::nullopt);
    m_printed = {print(m_state->chat().messages.value(0)) + printState()};
}

QString ConversationDriver::run(const QString& line)
{
    const qsizetype before = m_state->chat().messages.size();
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
        const QString label = line.mid(1, line.size() - 2);
        for (const AssistantSuggestedAction& s : m_state->chat().session.suggestions)
            if (s.label == label)
                m_state->runSuggestion(s.id);
    } else if (line.startsWith(QLatin1String("(explore ")) && line.endsWith(QLatin1Char(')'))) {
        m_state->exploreFolder(line.mid(9, line.size() - 10));
    } else if (line == QLatin1String("(correct)")) {
        m_state->correctInterpretation();
    } else {
        m_state->sendChat(line);
    }
    // Turns that answer later (a metadata read, the planning model) end on
    // this thread's event loop.
    QElapsedTimer clock;
    clock.start();
    while (m_state->chatThinking() && clock.elapsed() < 20'000)
        QTest::qWait(5);
    EXPECT_FALSE(m_state->chatThinking()) << "the turn for \"" << line.toStdString() << "\" did not end";

    QString out = QStringLiteral("> ") + line + QLatin1Char('\n');
    const QList<ChatMsg>& messages = m_state->chat().messages;
    for (qsizetype i = before; i < messages.size(); ++i)
        out += print(messages[i]);
    out += printState();
    m_printed << out;
    return out;
}

QString ConversationDriver::replay(const QString& conversation)
{
    open();
    for (const QString& line : conversation.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("> "))) {
            run(line.mid(2));
        } else if (line.startsWith(QLatin1String("model: "))) {
            // The planning model's reply from here on.
            m_model->otherwise = ScriptedReply::ok(line.mid(7));
            m_printed << line + QLatin1Char('\n');
        }
    }
    return transcript();
}

QString ConversationDriver::transcript() const { return m_printed.join(QLatin1Char('\n')); }

QString ConversationDriver::print(const ChatMsg& message)
{
    QString out;
    const QString who = message.role == ChatMsg::Role::user ? QStringLiteral("User: ") : QStringLiteral("Korvane: ");
    const QStringList lines = message.text.split(QLatin1Char('\n'));
    out += who + lines.first() + QLatin1Char('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        out += QStringLiteral("  ") + lines[i] + QLatin1Char('\n');
    if (!message.files.isEmpty()) {
        QStringList names;
        for (qsizetype i = 0; i < message.files.size() && i < kPrintedFiles; ++i)
            names << message.files[i].name;
        if (message.files.size() > kPrintedFiles)
            names << QStringLiteral("… %1 more").arg(message.files.size() - kPrintedFiles);
        out += QStringLiteral("  files: ") + names.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    for (const QString& a : message.activity)
        out += QStringLiteral("  · ") + a + QLatin1Char('\n');
    return out;
}

QString ConversationDriver::printState() const
{
    const AssistantChat& chat = m_state->chat();
    QString out;
    if (const auto& card = chat.session.artifact; card && card->id != m_lastCard) {
        m_lastCard = card->id;
        out += QStringLiteral("  card: ") + card->title;
        QStringList rows;
        for (const AssistantArtifactRow& r : card->rows)
            rows << r.title + (r.detail.isEmpty() ? QString() : QStringLiteral(" (") + r.detail + QLatin1Char(')'));
        if (!rows.isEmpty())
            out += QStringLiteral(" — ") + rows.mid(0, kPrintedFiles).join(QStringLiteral("; "));
        out += QLatin1Char('\n');
    }
    if (!chat.session.suggestions.isEmpty()) {
        QStringList labels;
        for (const AssistantSuggestedAction& s : chat.session.suggestions)
            labels << QLatin1Char('[') + s.label + QLatin1Char(']');
        out += QStringLiteral("  buttons: ") + labels.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    if (chat.resultSet)
        out += QStringLiteral("  working set: %1 visible, %2 picked\n")
                   .arg(chat.resultSet->visibleFiles().size())
                   .arg(chat.resultSet->selectedIDs.size());
    if (const auto& q = chat.pendingClarification) {
        out += QStringLiteral("  question: ") + q->question + QLatin1Char('\n');
        if (!q->choices.isEmpty())
            out += QStringLiteral("  choices: ") + q->choices.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    return out;
}
