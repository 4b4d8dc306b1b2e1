// A search's answer reaching the screen: the main window on the Find screen
// (the application's own compiled QML, rendered offscreen) over a synthetic
// index, and one search after another, each a different word whose answer is
// a new set of 1,000 rows. For every answer it times, on the main thread:
//
//   - answer to first frame: from the moment the search's answer is delivered
//     to the Find state (the queued call that publishes it) to the next frame
//     rendered after the results model's reset (the frame that shows the new
//     rows), and to that frame's synchronisation (the publishing turn, where
//     the list makes its cards, and the polish: everything but the drawing);
//   - the reveal: to the first frame with a card fully drawn, and with every
//     card of the view fully drawn (the first page fades in row by row);
//
// and counts, per answer, the resets and row insertions of
// `AppState.find.results` and of whatever model the results list shows, the
// cards alive after the frame and the cards made for it. Then it scrolls
// through the last answer a card at a time and counts the cards made.
// `--recycled` switches the list's `reuseItems` on first, for comparison.
//
//   bench_find_first_frame [rounds] [rows] [--recycled]     # defaults 40, 40000
//
// The index (`rows` files named `<term> <term> <i>.<ext>` from 24 words) is
// built in a temporary home for each run; a word matches about a twelfth of
// the names, so each search fills the 1,000 rows Find keeps.
#include "Model/AppState/AppState.h"
#include "Model/LoginItem/LoginItem.h"
#include "Model/Scanning/VolumeEvents.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Slack/SlackAccounts.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/IdleProbe.h"
#include "Platform/Settings.h"
#include "bench/SyntheticIndex.h"
#include "tests/support/QuickItems.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Services that would reach the desktop session (keyring, autostart, disk
// events) stay quiet; the user is at the keyboard, so no enrichment starts.
struct QuietSlack : SlackAccounts {
    QVariantMap loadConnections() override { return {}; }
    QVariantMap loadWorkspaces(const QVariantMap&, const Settings&) override { return {}; }
};
struct QuietLoginItem : LoginItem {
    bool set(bool) override { return true; }
    bool isEnabled() const override { return false; }
};
struct QuietVolumes : VolumeEvents {
    void start() override {}
};
struct AtKeyboard : IdleProbe {
    std::optional<double> idleSeconds() const override { return 0.0; }
};

double pct(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1)))];
}

double msSince(qint64 from, const QElapsedTimer& clock) { return double(clock.nsecsElapsed() - from) / 1e6; }

template <class Pred>
bool spinUntil(Pred pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The result cards a list view holds (shown or kept for reuse).
QSet<QQuickItem*> cardsOf(QQuickItem* list)
{
    QSet<QQuickItem*> out;
    auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return out;
    for (QQuickItem* c : content->childItems())
        if (c->objectName().startsWith(QLatin1String("resultRow:")))
            out.insert(c);
    return out;
}

// Counts the cards made since it last looked: a card is new when no card it
// has seen is still alive at its address (a freed address may be used again).
struct CardCensus {
    QList<QPointer<QQuickItem>> seen;
    int newSince(const QSet<QQuickItem*>& cards)
    {
        seen.removeIf([](const QPointer<QQuickItem>& p) { return p.isNull(); });
        int made = 0;
        for (QQuickItem* c : cards) {
            if (std::none_of(seen.cbegin(), seen.cend(), [c](const QPointer<QQuickItem>& p) { return p.data() == c; })) {
                seen << c;
                ++made;
            }
        }
        return made;
    }
};

int shownCards(const QSet<QQuickItem*>& cards)
{
    return int(std::count_if(cards.cbegin(), cards.cend(), [](QQuickItem* c) { return c->isVisible(); }));
}

// Counts what a model announces.
struct ModelSignals {
    int resets = 0;
    int inserts = 0;
    int removes = 0;
    int changes = 0;
    void watch(QAbstractItemModel* model, QObject* context)
    {
        QObject::connect(model, &QAbstractItemModel::modelReset, context, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, context, [this] { ++inserts; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, [this] { ++removes; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, context, [this] { ++changes; });
    }
    void clear() { *this = {}; }
};

// Marks when a queued call (a search's answer) starts on the Find state.
struct DeliveryClock : QObject {
    const QElapsedTimer* clock = nullptr;
    qint64 lastDelivery = -1;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall)
            lastDelivery = clock->nsecsElapsed();
        return false;
    }
};

struct Round {
    double toSync = 0;    // answer delivered -> the frame's synchronisation (after polish)
    double toFrame = 0;   // answer delivered -> frame swapped
    double searchMs = 0;  // search started -> answer delivered
    double firstCard = 0; // answer delivered -> a frame with a card fully drawn
    double allCards = 0;  // answer delivered -> a frame with every card fully drawn
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QStringList args;
    bool recycled = false;
    for (int i = 1; i < argc; ++i) {
        if (QLatin1String(argv[i]) == QLatin1String("--recycled"))
            recycled = true;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    const int rounds = args.size() > 0 ? std::max(4, args[0].toInt()) : 40;
    const int rows = args.size() > 1 ? std::max(20000, args[1].toInt()) : 40000;

    // A home of its own: the index, settings and caches of this run only.
    QTemporaryDir home;
    for (const char* sub : {"/.local/share", "/.config", "/.cache"})
        QDir().mkpath(home.path() + QLatin1String(sub));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toLocal8Bit());

    QGuiApplication app(argc, argv);
    std::printf("bench_find_first_frame: %d answers of 1,000 rows over %d indexed files; %s, %d cores, Qt %s, %s / %s\n",
                rounds, rows, qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount(), qVersion(),
                qgetenv("QT_QPA_PLATFORM").constData(), qgetenv("QT_QUICK_BACKEND").constData());
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("load average at start: %s", loadavg.readLine().constData());

    QElapsedTimer clock;
    clock.start();
    auto store = std::make_shared<SQLiteStore>();
    {
        std::mt19937 rng(23);
        SyntheticIndex::writeFiles(*store, rows, rng);
    }
    std::printf("index: %.1f s\n", msSince(0, clock) / 1000);

    Settings().setBool("korvane.onboarded", true);
    AppServices services;
    services.store = store;
    services.slack = std::make_shared<QuietSlack>();
    services.loginItem = std::make_shared<QuietLoginItem>();
    services.volumeEvents = std::make_shared<QuietVolumes>();
    services.idleProbe = std::make_shared<AtKeyboard>();
    AppState state(services);
    state.shell()->setLaunching(false);
    state.shell()->setShowWalkthrough(false);
    state.shell()->goScreen(QStringLiteral("find"));
    FindState& find = *state.find();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellQml::registerTypes(engine);
    AppState::setQmlInstance(&state);
    engine.load(QUrl(QStringLiteral("qrc:/Korvane/App/RedesignRoot.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }
    window->resize(1320, 880);
    settleEvents(800); // the launch splash fades out
    spinUntil([&] { return state.facts()->ftsReady(); }, 20000);

    QQuickItem* list = findItem(window, QStringLiteral("resultsList"));
    if (!list) {
        std::fprintf(stderr, "no results list on the Find screen\n");
        return 1;
    }

    // The frame after a reset: its synchronisation (polish done) and its swap.
    qint64 resetAt = -1, syncAt = -1, swapAt = -1;
    int opaqueInFrame = 0;
    qint64 firstOpaqueAt = -1, allOpaqueAt = -1; // the reveal: a card drawn, every card drawn
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, &app,
        [&] {
            if (resetAt < 0)
                return;
            const QSet<QQuickItem*> cards = cardsOf(list);
            const int opaque = int(std::count_if(cards.cbegin(), cards.cend(), [](QQuickItem* c) {
                return c->isVisible() && c->opacity() > 0.99;
            }));
            const qint64 now = clock.nsecsElapsed();
            if (syncAt < 0) {
                syncAt = now;
                opaqueInFrame = opaque;
            }
            if (opaque > 0 && firstOpaqueAt < 0)
                firstOpaqueAt = now;
            if (opaque > 0 && opaque == shownCards(cards) && allOpaqueAt < 0)
                allOpaqueAt = now;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            if (syncAt >= 0 && swapAt < 0)
                swapAt = clock.nsecsElapsed();
        },
        Qt::DirectConnection);

    DeliveryClock delivery;
    delivery.clock = &clock;
    find.installEventFilter(&delivery);
    qint64 deliveredAt = -1;
    ModelSignals results, shown;
    results.watch(find.results(), &app);
    QObject::connect(find.results(), &QAbstractItemModel::modelReset, &app, [&] {
        if (resetAt < 0) {
            resetAt = clock.nsecsElapsed();
            deliveredAt = delivery.lastDelivery;
        }
    });

    auto runRounds = [&](const char* label, bool reuse) {
        list->setProperty("reuseItems", reuse);
        std::vector<Round> out;
        std::vector<int> alive, visible, created, opaque, resets, inserts, shownResets, shownInserts;
        QPointer<QAbstractItemModel> watched;
        CardCensus census;
        int term = 0;
        // One unmeasured answer first: the cards, fonts and icons of a first search.
        for (int r = -1; r < rounds; ++r) {
            term = (term + 7) % SyntheticIndex::kTermCount; // never the previous word
            const QString text = QString::fromLatin1(SyntheticIndex::kTerms[term]);
            // The list's own model (Find's results, or what stands between them and the list).
            auto* viewModel = list->property("model").value<QAbstractItemModel*>();
            if (viewModel && viewModel != find.results() && viewModel != watched) {
                watched = viewModel;
                shown.watch(viewModel, &app);
            }
            census.newSince(cardsOf(list));
            results.clear();
            shown.clear();
            resetAt = syncAt = swapAt = deliveredAt = firstOpaqueAt = allOpaqueAt = -1;
            const qint64 start = clock.nsecsElapsed();
            find.setSearchText(text);
            find.refreshResults();
            if (!spinUntil([&] { return swapAt >= 0; }, 20000)) {
                std::fprintf(stderr, "no frame after the answer for \"%s\"\n", qPrintable(text));
                std::exit(1);
            }
            // The reveal of the first page runs out; later announcements still count.
            settleEvents(700);
            if (find.results()->count() != 1000) {
                std::fprintf(stderr, "\"%s\" gave %d rows, not 1000\n", qPrintable(text), find.results()->count());
                std::exit(1);
            }
            if (r < 0)
                continue;
            Round one;
            one.toSync = double(syncAt - deliveredAt) / 1e6;
            one.toFrame = double(swapAt - deliveredAt) / 1e6;
            one.searchMs = double(deliveredAt - start) / 1e6;
            one.firstCard = double(firstOpaqueAt - deliveredAt) / 1e6;
            one.allCards = double(allOpaqueAt - deliveredAt) / 1e6;
            out.push_back(one);
            const QSet<QQuickItem*> after = cardsOf(list);
            alive.push_back(int(after.size()));
            visible.push_back(shownCards(after));
            created.push_back(census.newSince(after));
            opaque.push_back(opaqueInFrame);
            resets.push_back(results.resets);
            inserts.push_back(results.inserts);
            shownResets.push_back(watched ? shown.resets : results.resets);
            shownInserts.push_back(watched ? shown.inserts : results.inserts);
        }
        auto column = [&](double Round::*field) {
            std::vector<double> v;
            for (const Round& one : out)
                v.push_back(one.*field);
            return v;
        };
        auto range = [](const std::vector<int>& v) {
            return QStringLiteral("%1–%2").arg(*std::min_element(v.begin(), v.end())).arg(*std::max_element(v.begin(), v.end()));
        };
        std::printf("\n%s (reuseItems: %s)\n", label, reuse ? "true" : "false");
        std::printf("  answer to frame sync     p50 %7.2f ms  p95 %7.2f ms\n", pct(column(&Round::toSync), 0.5),
                    pct(column(&Round::toSync), 0.95));
        std::printf("  answer to first frame    p50 %7.2f ms  p95 %7.2f ms\n", pct(column(&Round::toFrame), 0.5),
                    pct(column(&Round::toFrame), 0.95));
        std::printf("  answer to a card drawn   p50 %7.2f ms  p95 %7.2f ms (the reveal)\n", pct(column(&Round::firstCard), 0.5),
                    pct(column(&Round::firstCard), 0.95));
        std::printf("  answer to all cards      p50 %7.2f ms  p95 %7.2f ms (the reveal)\n", pct(column(&Round::allCards), 0.5),
                    pct(column(&Round::allCards), 0.95));
        std::printf("  (search on the pool      p50 %7.2f ms  p95 %7.2f ms)\n", pct(column(&Round::searchMs), 0.5),
                    pct(column(&Round::searchMs), 0.95));
        std::printf("  per answer: results resets %s, row insertions %s; list's model (%s) resets %s, insertions %s\n",
                    qPrintable(range(resets)), qPrintable(range(inserts)),
                    watched ? watched->metaObject()->className() : "the same", qPrintable(range(shownResets)),
                    qPrintable(range(shownInserts)));
        // Scrolling through the answer: the cards each step makes.
        census.newSince(cardsOf(list));
        // A list that shows its rows a page at a time grows as it goes.
        const double step = 90; // about one card
        int steps = 0, madeScrolling = 0;
        QElapsedTimer scrolling;
        scrolling.start();
        for (double y = step; steps < 300; y += step, ++steps) {
            const double end = list->property("contentHeight").toDouble() - list->height();
            if (y > end)
                break;
            list->setProperty("contentY", y);
            window->grabWindow();
            madeScrolling += census.newSince(cardsOf(list));
        }
        const double scrollMs = double(scrolling.nsecsElapsed()) / 1e6;
        const int rowsReached = list->property("count").toInt();
        list->setProperty("contentY", 0);
        std::printf("  scrolling %d steps of %.0f px: %d cards made, %.2f ms a step (frame grabbed); the list then "
                    "holds %d rows\n",
                    steps, step, madeScrolling, steps ? scrollMs / steps : 0.0, rowsReached);
        std::printf("  cards after the answer: %s alive, %s shown, %s made new (of %d rows); %s fully drawn in the first frame\n",
                    qPrintable(range(alive)), qPrintable(range(visible)), qPrintable(range(created)),
                    find.results()->count(), qPrintable(range(opaque)));
    };

    if (recycled)
        runRounds("results list, cards recycled", true);
    else
        runRounds("results list as built", list->property("reuseItems").toBool());

    loadavg.close();
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("\nload average at end: %s", loadavg.readLine().constData());
    find.removeEventFilter(&delivery);
    return 0;
}
