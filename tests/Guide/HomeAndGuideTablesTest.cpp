// The home screen's cards and the guide's topics as tables: their order, the
// drive card rule, where each card leads, the texts that depend on whether
// anything sends data off this computer, and the carousel's rotation on a
// manual clock. The list models pass Qt's model tester.
#include "Model/Guide/GuideModels.h"
#include "Model/Guide/HomeState.h"
#include "tests/AppState/AppStateFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QStringList titles(const QList<HomeCard>& cards)
{
    QStringList t;
    for (const HomeCard& c : cards)
        t << c.title;
    return t;
}

TEST(HomeCards, FourteenCardsInOrderAndTheDriveCardOnlyWithADrive)
{
    const QStringList expected{"Find", "File Collections", "Sources", "Slack File Sync", "Prep for AI", "AI Insights",
                               "Studio", "Cloud AI · BYOK", "AI access", "Free Disk Space", "Glacier Archive", "Encrypt",
                               "Cloud Drives", "Package & transfer"};
    EXPECT_EQ(titles(HomeCards::cards(false)), expected);
    EXPECT_EQ(titles(HomeCards::cards(true)), QStringList(expected) << "SSD/HDD Optimize");
}

TEST(HomeCards, EachCardOpensItsFeatureScreen)
{
    const struct {
        const char* title;
        const char* screen;
    } table[] = {
        {"Find", "find"},           {"File Collections", "collections"}, {"Sources", "locations"},
        {"Slack File Sync", "locations"}, {"Prep for AI", "enrich"},    {"AI Insights", "insights"},
        {"Studio", "studio"},       {"Cloud AI · BYOK", "settings"},     {"AI access", "access"},
        {"Free Disk Space", "cleanup"}, {"Glacier Archive", "glacier"}, {"Encrypt", "encrypt"},
        {"Cloud Drives", "cloud"},  {"Package & transfer", "package"},  {"SSD/HDD Optimize", "optimize"},
    };
    const QList<HomeCard> cards = HomeCards::cards(true);
    ASSERT_EQ(cards.size(), qsizetype(std::size(table)));
    for (qsizetype i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].title, table[i].title);
        EXPECT_EQ(cards[i].screen, table[i].screen) << table[i].title;
        EXPECT_TRUE(appScreenFromRaw(cards[i].screen).has_value()) << table[i].title;
    }
}

TEST(HomeCards, NoCardSpeaksOfAnotherPlatform)
{
    for (const HomeCard& c : HomeCards::cards(true))
        for (const char* word : {"Mac", "Finder", "Keychain", "Touch ID", "Desktop as"})
            EXPECT_FALSE(c.blurb.contains(QLatin1String(word))) << c.title.toStdString() << ": " << word;
}

TEST(GuideTopics, SevenTopicsInOrderWithTheirScreens)
{
    const QList<GuideTopic> topics = Guide::topics(false);
    const QStringList expected{"Find anything", "Prep for AI", "AI access (MCP)", "Cloud Drives",
                               "Encrypt",       "Free disk space", "Ask Korvane"};
    const QStringList screens{"find", "enrich", "access", "cloud", "encrypt", "optimize", ""};
    ASSERT_EQ(topics.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(topics[i].title, expected[i]);
        EXPECT_EQ(topics[i].screen, screens[i]) << expected[i].toStdString();
        EXPECT_FALSE(topics[i].tips.isEmpty());
    }
    EXPECT_EQ(topics[0].tips.size(), 3);
    EXPECT_EQ(topics[6].tips.size(), 2);
    EXPECT_EQ(Guide::walkthroughTotal(), 9);
    EXPECT_EQ(Guide::cardKind(0), Guide::CardKind::welcome);
    EXPECT_EQ(Guide::cardKind(7), Guide::CardKind::topic);
    EXPECT_EQ(Guide::cardKind(8), Guide::CardKind::closing);
}

TEST(GuideTopics, TextsPromiseNothingStaysLocalWhenSomethingLeaves)
{
    // Nothing set up: the guide may say that nothing leaves this computer.
    EXPECT_TRUE(Guide::subtitle(false).endsWith("all on-device, nothing in the cloud."));
    EXPECT_TRUE(Guide::welcomeText(false).contains("Nothing leaves this computer."));
    EXPECT_EQ(Guide::facts(false).value(0).title, "All on-device");
    EXPECT_TRUE(Guide::topics(false).value(6).blurb.contains("answered on-device"));

    // Something set up: no text claims that nothing leaves, and they say what does.
    const QStringList claims{"nothing in the cloud", "Nothing leaves", "All on-device", "answered on-device with"};
    QStringList texts{Guide::subtitle(true), Guide::welcomeText(true)};
    for (const GuideFact& f : Guide::facts(true))
        texts << f.title << f.body;
    for (const GuideTopic& t : Guide::topics(true))
        texts << t.blurb << t.what << t.how << t.tips;
    for (const QString& text : texts)
        for (const QString& claim : claims)
            EXPECT_FALSE(text.contains(claim)) << text.toStdString();
    EXPECT_EQ(Guide::facts(true).value(0).title, "On-device by default");
    EXPECT_TRUE(Guide::topics(true).value(6).how.contains("which then receives those passages"));
}

// Only vaults are AES-256; the password zips carry the classic zip password.
TEST(GuideTopics, TheEncryptTopicClaimsAesForVaultsOnly)
{
    const GuideTopic encrypt = Guide::topics(false).value(4);
    ASSERT_EQ(encrypt.title, "Encrypt");
    for (const QString& text : QStringList{encrypt.blurb, encrypt.what, encrypt.how} + encrypt.tips)
        for (const QString& sentence : text.split(QStringLiteral(". ")))
            if (sentence.contains("AES"))
                EXPECT_TRUE(sentence.contains("vault", Qt::CaseInsensitive)) << sentence.toStdString();
    EXPECT_TRUE(encrypt.how.contains("ZipCrypto")) << encrypt.how.toStdString();
}

TEST(GuideTopics, NoTextSpeaksOfAnotherPlatform)
{
    for (bool off : {false, true}) {
        QStringList texts{Guide::subtitle(off), Guide::welcomeText(off), Guide::closingText()};
        for (const GuideFact& f : Guide::facts(off))
            texts << f.body;
        for (const GuideTopic& t : Guide::topics(off))
            texts << t.blurb << t.what << t.how << t.tips;
        for (const QString& text : texts)
            for (const char* word : {"Mac", "Finder", "Keychain", "Touch ID", "Siri", "macFUSE", "NFS", "CryptoKit",
                                     "Homebrew", "Apple"})
                EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString() << ": " << word;
    }
}

TEST(GuideModels, RowsReadAsTheTablesAndPassTheModelTester)
{
    HomeCardModel cards;
    QAbstractItemModelTester cardTester{&cards, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy cardCounts(&cards, &HomeCardModel::countChanged);
    cards.setCards(HomeCards::cards(false));
    cards.setCards(HomeCards::cards(true));
    EXPECT_EQ(cards.count(), 15);
    EXPECT_EQ(cardCounts.size(), 2);
    EXPECT_EQ(cards.data(cards.index(14), HomeCardModel::ScreenRole).toString(), "optimize");
    EXPECT_EQ(cards.data(cards.index(0), HomeCardModel::IconRole).toString(), "magnifyingglass");

    GuideTopicModel topics;
    QAbstractItemModelTester topicTester{&topics, QAbstractItemModelTester::FailureReportingMode::Fatal};
    topics.setTopics(Guide::topics(false));
    QSignalSpy resets(&topics, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&topics, &QAbstractItemModel::dataChanged);
    topics.setTopics(Guide::topics(true));
    EXPECT_EQ(resets.size(), 0) << "the same topics with other words change rows, not the list";
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 6);
    const QVariantMap ask = topics.topicAt(6);
    EXPECT_EQ(ask.value("title").toString(), "Ask Korvane");
    EXPECT_EQ(ask.value("tips").toStringList().size(), 2);
    EXPECT_TRUE(topics.topicAt(7).isEmpty());
}

class HomeStateTest : public ::testing::Test {
protected:
    HomeStateTest()
    {
        context.timers = &timers;
        context.goScreen = [this](const QString& screen) { opened << screen; };
    }
    ManualTimers timers;
    FeatureContext context;
    QStringList opened;
};

TEST_F(HomeStateTest, TheCarouselTurnsEveryFiveSecondsRoundTheEnd)
{
    HomeState home(context);
    home.startRotation();
    timers.advance(HomeState::rotationIntervalMs - 1);
    EXPECT_EQ(home.cardIndex(), 0);
    timers.advance(1);
    EXPECT_EQ(home.cardIndex(), 1);
    // The third dot, then the next tick on the timer's own cadence.
    home.showCard(2);
    EXPECT_EQ(home.cardIndex(), 2);
    timers.advance(HomeState::rotationIntervalMs);
    EXPECT_EQ(home.cards()->rows().at(home.cardIndex()).title, "Slack File Sync");
    // After the last card comes the first.
    home.showCard(13);
    timers.advance(HomeState::rotationIntervalMs);
    EXPECT_EQ(home.cardIndex(), 0);
    home.stepCard(-1);
    EXPECT_EQ(home.cardIndex(), 13);
    home.showCard(99);
    EXPECT_EQ(home.cardIndex(), 13) << "a position past the cards is refused";

    home.stopRotation();
    timers.advance(10 * HomeState::rotationIntervalMs);
    EXPECT_EQ(home.cardIndex(), 13);
    home.startRotation();
    EXPECT_EQ(home.cardIndex(), 0) << "Home shown anew starts at the first card";
}

TEST_F(HomeStateTest, TheDriveCardComesAndGoesWithTheDrive)
{
    HomeState home(context);
    home.setHasExternalDrive(true);
    ASSERT_EQ(home.cards()->count(), 15);
    home.showCard(14);
    home.openCard(14);
    EXPECT_EQ(opened, QStringList{"optimize"});
    // The last drive goes while its card shows: the first card takes its place.
    home.setHasExternalDrive(false);
    EXPECT_EQ(home.cards()->count(), 14);
    EXPECT_EQ(home.cardIndex(), 0);
    home.openCard(14);
    EXPECT_EQ(opened.size(), 1) << "no card there any more";
}

TEST_F(HomeStateTest, WalkthroughCardsByStep)
{
    HomeState home(context);
    const struct {
        int step;
        const char* kind;
        const char* counter;
        const char* button;
        const char* title;
    } table[] = {
        {0, "welcome", "1 / 9", "Next", ""},
        {1, "topic", "2 / 9", "Next", "Find anything"},
        {4, "topic", "5 / 9", "Next", "Cloud Drives"},
        {7, "topic", "8 / 9", "Next", "Ask Korvane"},
        {8, "closing", "9 / 9", "Get started", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(home.cardKind(row.step), row.kind) << row.step;
        EXPECT_EQ(home.counterText(row.step), row.counter) << row.step;
        EXPECT_EQ(home.mainButtonTitle(row.step), row.button) << row.step;
        EXPECT_EQ(home.cardTopic(row.step).value("title").toString(), row.title) << row.step;
    }
    QSignalSpy changed(&home, &HomeState::offComputerChanged);
    home.setOffComputer(true);
    home.setOffComputer(true);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(home.facts().value(0).toMap().value("title").toString(), "On-device by default");
    EXPECT_TRUE(home.cardTopic(7).value("blurb").toString().contains("cloud or agent engine"));
}

} // namespace

TEST_F(HomeStateTest, TheCarouselRestsAfterARoundWithNobodyAndGoesOnWhenSomeoneIsBack)
{
    HomeState home(context);
    home.startRotation();
    const int cards = home.cards()->count();
    ASSERT_GT(cards, 2);
    timers.advance((cards - 1) * HomeState::rotationIntervalMs);
    EXPECT_TRUE(home.rotating());
    EXPECT_EQ(home.cardIndex(), cards - 1);
    // The last turn of the round brings the first card back, and it rests there.
    timers.advance(HomeState::rotationIntervalMs);
    EXPECT_FALSE(home.rotating());
    EXPECT_EQ(home.cardIndex(), 0);
    timers.advance(10 * HomeState::rotationIntervalMs);
    EXPECT_EQ(home.cardIndex(), 0);
    // The pointer comes back: on from where it rests, for another whole round.
    home.resumeRotation();
    EXPECT_TRUE(home.rotating());
    timers.advance(HomeState::rotationIntervalMs);
    EXPECT_EQ(home.cardIndex(), 1);
    timers.advance(3 * HomeState::rotationIntervalMs);
    home.resumeRotation(); // each sign of someone counts the round again
    timers.advance((cards - 1) * HomeState::rotationIntervalMs);
    EXPECT_TRUE(home.rotating());
    // The window loses the focus: it rests at once.
    home.stopRotation();
    const int at = home.cardIndex();
    timers.advance(3 * HomeState::rotationIntervalMs);
    EXPECT_EQ(home.cardIndex(), at);
}
