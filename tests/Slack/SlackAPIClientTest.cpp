#include "Model/Slack/SlackAPIClient.h"
#include "tests/support/TempHome.h"
#include "tests/Slack/FakeSlackServer.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Answer = FakeSlackServer::Answer;

class SlackAPIClientTest : public ::testing::Test {
protected:
    FakeSlackServer slack;
    QList<double> waits; // the pauses the client asked for, none taken for real
    bool waitSucceeds = true;

    SlackAPIClient client()
    {
        SlackAPIClient::Options options;
        options.base = slack.apiBase();
        options.wait = [this](double seconds) {
            waits << seconds;
            return waitSucceeds;
        };
        return SlackAPIClient("xoxp-test", options);
    }

    static QJsonObject ok(const char* list, const QJsonArray& items, const QJsonObject& extra = {})
    {
        QJsonObject o = extra;
        o.insert("ok", true);
        o.insert(QLatin1String(list), items);
        return o;
    }
    static QString described(const SlackFailure& f) { return f.description(); }
};

} // namespace

TEST_F(SlackAPIClientTest, ConversationsArePagedNamedAndSorted)
{
    slack.script("/api/conversations.list",
                 {FakeSlackServer::json(ok("channels",
                                           {QJsonObject{{"id", "C2"}, {"name", "Beta"}},
                                            QJsonObject{{"id", "P1"}, {"name", "ops"}, {"is_private", true}},
                                            QJsonObject{{"id", "D1"}, {"is_im", true}, {"user", "U1"}}},
                                           {{"response_metadata", QJsonObject{{"next_cursor", "dXNl+cjo=/x"}}}})),
                  FakeSlackServer::json(ok("channels",
                                           {QJsonObject{{"id", "C1"}, {"name", "alpha"}, {"is_archived", true}},
                                            QJsonObject{{"id", "G1"}, {"is_mpim", true}, {"name", "mpdm-ada--bo-1"}}},
                                           {{"response_metadata", QJsonObject{{"next_cursor", ""}}}}))});
    slack.script("/api/users.list",
                 {FakeSlackServer::json(ok("members", {QJsonObject{{"id", "U1"}, {"name", "ada"}}},
                                           {{"response_metadata", QJsonObject{{"next_cursor", "p2"}}}})),
                  FakeSlackServer::json(ok("members", {QJsonObject{{"id", "U1"}, {"real_name", "Ada Byron"}}}))});

    const auto channels = client().listChannels();
    ASSERT_TRUE(channels.ok()) << described(channels.failure()).toStdString();
    QStringList order;
    for (const SlackChannel& c : channels.value())
        order << c.id + ":" + c.name;
    // Direct messages, group messages, public (case-insensitive), private.
    EXPECT_EQ(order, (QStringList{"D1:Ada Byron", "G1:ada, bo-1", "C1:alpha", "C2:Beta", "P1:ops"}));
    EXPECT_TRUE(channels->at(2).isArchived);

    const auto listing = slack.requestsTo("/api/conversations.list");
    ASSERT_EQ(listing.size(), 2);
    EXPECT_EQ(listing[0].queryNames(), (QStringList{"exclude_archived", "limit", "types"}));
    EXPECT_EQ(listing[0].item("exclude_archived"), "false");
    EXPECT_EQ(listing[0].item("limit"), "200");
    EXPECT_EQ(listing[0].item("types"), "public_channel,private_channel,im,mpim");
    EXPECT_EQ(listing[1].queryNames(), (QStringList{"exclude_archived", "limit", "types", "cursor"}));
    EXPECT_EQ(listing[1].item("cursor"), "dXNl+cjo=/x"); // arrives as sent, '+' included
    const auto people = slack.requestsTo("/api/users.list");
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].queryNames(), QStringList{"limit"});
    EXPECT_EQ(people[1].item("cursor"), "p2");
    for (const auto& r : slack.requests)
        EXPECT_EQ(r.authorization, "Bearer xoxp-test") << r.path.toStdString();
}

TEST_F(SlackAPIClientTest, ListingFailures)
{
    struct Case {
        const char* name;
        QList<Answer> conversations;
        QList<Answer> users;
        QString error;
    };
    const QByteArray noMetadata = R"({"ok":true,"channels":[{"id":"C1","name":"general"}]})";
    const Case cases[] = {
        // The member list is always read, and its failure fails the listing.
        {"users.list fails", {{200, noMetadata, {}}}, {{500, "oops", {}}}, "Slack: request failed 500"},
        {"refused with a code", {{200, R"({"ok":false,"error":"invalid_auth"})", {}}}, {}, "Slack: invalid auth"},
        {"refused without a code", {{200, R"({"ok":false})", {}}}, {}, "Slack: unknown error"},
        {"members refused", {{200, noMetadata, {}}}, {{200, R"({"ok":false,"error":"missing_scope"})", {}}},
         "Slack: missing scope"},
        {"not found", {{404, "", {}}}, {}, "Slack: request failed 404"},
    };
    for (const Case& c : cases) {
        FakeSlackServer fresh;
        fresh.script("/api/conversations.list", c.conversations);
        fresh.script("/api/users.list", c.users);
        SlackAPIClient::Options options;
        options.base = fresh.apiBase();
        const auto result = SlackAPIClient("t", options).listChannels();
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(described(result.failure()), c.error) << c.name;
        ASSERT_NE(result.failure().slack(), nullptr) << c.name;
    }

    slack.script("/api/conversations.list", {{200, "<html>", {}}});
    const auto garbled = client().listChannels();
    ASSERT_FALSE(garbled.ok());
    ASSERT_NE(garbled.failure().platform(), nullptr);
    EXPECT_EQ(garbled.failure().platform()->domain, SlackPlatformError::Domain::decoding);
}

TEST_F(SlackAPIClientTest, RateLimitedCallsWaitAndRetryTwice)
{
    const QByteArray files = R"({"ok":true,"files":[{"id":"F1"}]})";
    slack.script("/api/files.list", {FakeSlackServer::rateLimited("2.5"), FakeSlackServer::rateLimited(), {200, files, {}}});
    const auto listed = client().listFiles("C1", std::nullopt);
    ASSERT_TRUE(listed.ok()) << described(listed.failure()).toStdString();
    EXPECT_EQ(listed->size(), 1);
    EXPECT_EQ(waits, (QList<double>{2.5, 1}));
    EXPECT_EQ(slack.requestsTo("/api/files.list").size(), 3);

    waits.clear();
    slack.script("/api/files.list",
                 {FakeSlackServer::rateLimited("120"), FakeSlackServer::rateLimited("0"), FakeSlackServer::rateLimited("1")});
    const auto limited = client().listFiles("C1", std::nullopt);
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(described(limited.failure()), "Slack: request failed 429");
    EXPECT_EQ(waits, (QList<double>{60, 1}));

    // A wait that is cancelled ends the call with the cancellation.
    waitSucceeds = false;
    slack.script("/api/files.list", {FakeSlackServer::rateLimited("3")});
    const auto cancelled = client().listFiles("C1", std::nullopt);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.failure().isCancellation());
}

TEST(SlackAPIClient, RetryAfterIsClampedAndReadStrictly)
{
    const std::pair<std::optional<QByteArray>, double> cases[] = {
        {QByteArray("120"), 60}, {QByteArray("0"), 1},   {QByteArray("-5"), 1},
        {QByteArray("2.5"), 2.5}, {std::nullopt, 1},     {QByteArray("Wed, 21 Oct 2015 07:28:00 GMT"), 1},
        {QByteArray(" 2"), 1},   {QByteArray(""), 1},    {QByteArray("nan"), 1},
        {QByteArray("30"), 30},
    };
    for (const auto& [header, seconds] : cases)
        EXPECT_DOUBLE_EQ(SlackAPIClient::retryWait(header), seconds) << header.value_or("<absent>").constData();
}

TEST_F(SlackAPIClientTest, FilesArePagedWithinTheDateRange)
{
    struct Case {
        const char* name;
        QList<Answer> pages;
        int requests;
        int files;
    };
    auto page = [](const char* id, std::optional<int> pages) {
        QJsonObject o{{"ok", true}, {"files", id ? QJsonArray{QJsonObject{{"id", id}}} : QJsonArray{}}};
        if (pages)
            o.insert("paging", QJsonObject{{"pages", *pages}});
        return FakeSlackServer::json(o);
    };
    const Case cases[] = {
        {"three pages", {page("F1", 3), page("F2", 3), page("F3", 3), page("F4", 3)}, 3, 3},
        {"no paging", {page("F1", std::nullopt), page("F2", 3)}, 1, 1},
        {"an empty page stops", {page("F1", 5), page(nullptr, 5), page("F3", 5)}, 2, 1},
    };
    const SlackDateRange range{QDateTime::fromMSecsSinceEpoch(100900, Qt::UTC),
                               QDateTime::fromMSecsSinceEpoch(200000, Qt::UTC)};
    for (const Case& c : cases) {
        FakeSlackServer fresh;
        fresh.script("/api/files.list", c.pages);
        SlackAPIClient::Options options;
        options.base = fresh.apiBase();
        const auto files = SlackAPIClient("t", options).listFiles("C 1", range);
        ASSERT_TRUE(files.ok()) << c.name;
        EXPECT_EQ(files->size(), c.files) << c.name;
        const auto sent = fresh.requestsTo("/api/files.list");
        ASSERT_EQ(sent.size(), c.requests) << c.name;
        for (int i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].queryNames(),
                      (QStringList{"channel", "count", "page", "show_files_hidden_by_limit", "ts_from", "ts_to"}))
                << c.name;
            EXPECT_EQ(sent[i].item("channel"), "C 1");
            EXPECT_EQ(sent[i].item("count"), "100");
            EXPECT_EQ(sent[i].item("page"), QString::number(i + 1));
            EXPECT_EQ(sent[i].item("show_files_hidden_by_limit"), "true");
            EXPECT_EQ(sent[i].item("ts_from"), "100");
            EXPECT_EQ(sent[i].item("ts_to"), "199");
        }
    }
    // Without a range, no bounds (and a base without its final slash still
    // takes the method name after it).
    slack.script("/api/files.list", {page("F1", std::nullopt)});
    SlackAPIClient::Options noSlash;
    noSlash.base = slack.url("/api");
    ASSERT_TRUE(SlackAPIClient("t", noSlash).listFiles("C1", std::nullopt).ok());
    EXPECT_EQ(slack.requests.last().queryNames(), (QStringList{"channel", "count", "page", "show_files_hidden_by_limit"}));
}

TEST_F(SlackAPIClientTest, DownloadReplacesTheDestinationOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath("Files/general/F1--a.pdf");
    SlackRemoteFile file{"F1", "a.pdf", 5, 0, slack.url("/files/a.pdf").toString()};

    // Missing folders are made; the bytes are the answer's.
    slack.script("/files/a.pdf", {{200, "first", {}}, {403, "denied", {}}});
    ASSERT_TRUE(client().download(file, dest).ok());
    EXPECT_EQ(readAll(dest), "first");
    EXPECT_EQ(slack.requests.last().authorization, "Bearer xoxp-test");

    // A refused download leaves what was there, and no temporary file.
    const auto refused = client().download(file, dest);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(described(refused.failure()), "Slack: file download failed");
    EXPECT_EQ(readAll(dest), "first");
    EXPECT_EQ(QDir(dir.filePath("Files/general")).entryList(QDir::Files | QDir::Hidden), QStringList{"F1--a.pdf"});

    // An answer cut short is a network failure, not a shorter file.
    slack.script("/files/a.pdf", {{200, "partial", {}, 1000}});
    const auto cut = client().download(file, dest);
    ASSERT_FALSE(cut.ok());
    ASSERT_NE(cut.failure().platform(), nullptr);
    EXPECT_EQ(cut.failure().platform()->domain, SlackPlatformError::Domain::network);
    EXPECT_EQ(readAll(dest), "first");
    EXPECT_EQ(QDir(dir.filePath("Files/general")).entryList(QDir::Files | QDir::Hidden), QStringList{"F1--a.pdf"});

    slack.script("/files/a.pdf", {{200, "second version", {}}});
    ASSERT_TRUE(client().download(file, dest).ok());
    EXPECT_EQ(readAll(dest), "second version");

    // A refusal before any folder exists makes none.
    slack.script("/files/b.pdf", {{500, "", {}}});
    SlackRemoteFile other{"F2", "b.pdf", 0, 0, slack.url("/files/b.pdf").toString()};
    EXPECT_FALSE(client().download(other, dir.filePath("New/b.pdf")).ok());
    EXPECT_FALSE(QFile::exists(dir.filePath("New")));
}

TEST_F(SlackAPIClientTest, FileWithoutAnAddressSendsNothing)
{
    QTemporaryDir dir;
    for (const std::optional<QString>& url : {std::optional<QString>(), std::optional<QString>("not a url"),
                                              std::optional<QString>("file:///etc/hostname")}) {
        const auto result = client().download(SlackRemoteFile{"F1", "a", 0, 0, url}, dir.filePath("a"));
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(described(result.failure()) == "Slack: file has no download"
                    || described(result.failure()) == "Slack: file download failed")
            << described(result.failure()).toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("a")));
    }
    EXPECT_TRUE(slack.requests.isEmpty());
    EXPECT_EQ(described(client().download(SlackRemoteFile{"F1", "a", 0, 0, std::nullopt}, dir.filePath("a")).failure()),
              "Slack: file has no download");
}

TEST_F(SlackAPIClientTest, TokenGoesOnlyToSlackAndNeverAcrossARedirect)
{
    const SlackAPIClient c = client();
    const std::pair<const char*, bool> cases[] = {
        {"https://files.slack.com/files-pri/T1-F1/a.pdf", true},
        {"https://slack.com/api/files.list", true},
        {"https://acme.enterprise.slack.com/x", true},
        {"http://files.slack.com/a.pdf", false},       // not encrypted
        {"https://slack.com.evil.example/a", false},
        {"https://evilslack.com/a", false},
        {"https://user@files.slack.com/a", false},
        {"https://example.com/a.pdf", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(c.tokenAllowed(QUrl(url)), allowed) << url;
    EXPECT_TRUE(c.tokenAllowed(slack.url("/files/x")));
    QUrl otherPort = slack.origin();
    otherPort.setPort(slack.origin().port() + 1);
    EXPECT_FALSE(c.tokenAllowed(otherPort));

    // A redirect to another host is followed without the token; one that
    // stays on the host keeps it.
    FakeSlackServer elsewhere;
    QTemporaryDir dir;
    slack.script("/files/moved.pdf", {FakeSlackServer::redirect(slack.url("/files/here.pdf"))});
    slack.script("/files/here.pdf", {FakeSlackServer::redirect(elsewhere.url("/cdn/moved.pdf"))});
    elsewhere.script("/cdn/moved.pdf", {{200, "bytes from the cdn", {}}});
    const auto result = client().download(SlackRemoteFile{"F1", "m", 0, 0, slack.url("/files/moved.pdf").toString()},
                                          dir.filePath("m.pdf"));
    ASSERT_TRUE(result.ok()) << described(result.failure()).toStdString();
    EXPECT_EQ(readAll(dir.filePath("m.pdf")), "bytes from the cdn");
    ASSERT_EQ(slack.requests.size(), 2);
    EXPECT_EQ(slack.requests[1].authorization, "Bearer xoxp-test");
    ASSERT_EQ(elsewhere.requests.size(), 1);
    EXPECT_EQ(elsewhere.requests[0].authorization, "");

    // A file address off Slack's hosts gets no token at all.
    elsewhere.script("/direct.pdf", {{200, "x", {}}});
    ASSERT_TRUE(client().download(SlackRemoteFile{"F2", "d", 0, 0, elsewhere.url("/direct.pdf").toString()},
                                  dir.filePath("d.pdf")).ok());
    EXPECT_EQ(elsewhere.requests.last().authorization, "");
}

TEST_F(SlackAPIClientTest, NetworkFailurePassesThrough)
{
    QUrl closed = slack.apiBase();
    {
        FakeSlackServer gone;
        closed = gone.apiBase();
    }
    SlackAPIClient::Options options;
    options.base = closed;
    const auto result = SlackAPIClient("t", options).listChannels();
    ASSERT_FALSE(result.ok());
    ASSERT_NE(result.failure().platform(), nullptr);
    EXPECT_EQ(result.failure().platform()->domain, SlackPlatformError::Domain::network);
    EXPECT_FALSE(described(result.failure()).isEmpty());

    // A base off the loopback interface is never used: the token stays home.
    SlackAPIClient::Options away;
    away.base = QUrl("http://example.com/api/");
    EXPECT_FALSE(SlackAPIClient("t", away).tokenAllowed(QUrl("http://example.com/api/auth.test")));
}
