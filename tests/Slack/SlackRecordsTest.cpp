#include "Model/Slack/SlackRecords.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One files.list answer holding `file` (JSON text of one object).
SlackResult<FileListResponse> oneFile(const QByteArray& file)
{
    return FileListResponse::decode(R"({"ok":true,"files":[)" + file + "]}");
}

ChannelListResponse::Channel listed(const QByteArray& json)
{
    const auto answer = ChannelListResponse::decode(R"({"ok":true,"channels":[)" + json + "]}");
    EXPECT_TRUE(answer.ok()) << json.constData();
    return answer ? answer->channels.value(0) : ChannelListResponse::Channel{};
}

} // namespace

TEST(SlackRecords, FileFieldsFallBackInOrder)
{
    struct Case {
        QByteArray json;
        QString name;
        qint64 size;
        double timestamp;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {R"({"id":"F1","name":" a.pdf ","size":12,"timestamp":1700000000.5,"url_private_download":"https://files.slack.com/d","url_private":"https://files.slack.com/p"})",
         "a.pdf", 12, 1700000000.5, "https://files.slack.com/d"},
        {R"({"id":"F2","name":"   ","title":"Q3 report","created":1600000000,"url_private_download":"","url_private":" https://files.slack.com/p "})",
         "Q3 report", 0, 1600000000, "https://files.slack.com/p"},
        {R"({"id":"F12","url_private_download":" ","url_private":""})", "Slack file F12", 0, 0, std::nullopt},
        // Null counts as absent.
        {R"({"id":"F3","name":null,"title":"T","size":null,"timestamp":null,"created":5,"url_private":null})", "T",
         0, 5, std::nullopt},
        // A size beyond 32 bits stays exact.
        {R"({"id":"F4","name":"big","size":6000000000})", "big", 6000000000LL, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto answer = oneFile(c.json);
        ASSERT_TRUE(answer.ok()) << c.json.constData() << answer.failure().description().toStdString();
        ASSERT_EQ(answer->files.size(), 1);
        const SlackRemoteFile& f = answer->files.first();
        EXPECT_EQ(f.name, c.name) << c.json.constData();
        EXPECT_EQ(f.size, c.size) << c.json.constData();
        EXPECT_DOUBLE_EQ(f.timestamp, c.timestamp) << c.json.constData();
        EXPECT_EQ(f.downloadURL, c.url) << c.json.constData();
    }
}

TEST(SlackRecords, AnswersThatDoNotFitFailToDecode)
{
    const QByteArray bad[] = {
        "not json",
        "[]",
        R"({"files":[]})",                               // no ok
        R"({"ok":"true","files":[]})",                   // ok as text
        R"({"ok":true})",                                // accepted without its list
        R"({"ok":true,"files":{}})",                     // list of another type
        R"({"ok":true,"files":[{"name":"x"}]})",         // file without id
        R"({"ok":true,"files":[{"id":7}]})",             // id as number
        R"({"ok":true,"files":[{"id":"F","size":"12"}]})", // size as text
        R"({"ok":true,"files":[{"id":"F","size":1.5}]})",  // size not whole
        R"({"ok":true,"files":[{"id":"F","timestamp":"1"}]})",
        R"({"ok":true,"files":[{"id":"F","url_private":5}]})",
        R"({"ok":true,"files":[],"paging":{}})",          // paging without pages
        R"({"ok":true,"files":[],"paging":{"pages":"2"}})",
        R"({"ok":true,"files":["F1"]})",
    };
    for (const QByteArray& json : bad) {
        const auto answer = FileListResponse::decode(json);
        ASSERT_FALSE(answer.ok()) << json.constData();
        ASSERT_NE(answer.failure().platform(), nullptr);
        EXPECT_EQ(answer.failure().platform()->domain, SlackPlatformError::Domain::decoding);
    }
    EXPECT_FALSE(ChannelListResponse::decode(R"({"ok":true,"channels":[{"id":"C","is_im":"yes"}]})").ok());
    EXPECT_FALSE(ChannelListResponse::decode(R"({"ok":true,"channels":[{"id":"C","purpose":"x"}]})").ok());
    EXPECT_FALSE(ChannelListResponse::decode(R"({"ok":true,"channels":[],"response_metadata":{"next_cursor":3}})").ok());
    EXPECT_FALSE(UserListResponse::decode(R"({"ok":true,"members":[{"id":"U","profile":{"real_name":1}}]})").ok());
    EXPECT_FALSE(ChannelListResponse::decode(R"({"ok":true})").ok());
}

TEST(SlackRecords, RefusalsNeedNoListAndPagingIsRead)
{
    const auto refused = ChannelListResponse::decode(R"({"ok":false,"error":"invalid_auth"})");
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->error, "invalid_auth");
    // A refusal's other keys are not looked at.
    EXPECT_TRUE(UserListResponse::decode(R"({"ok":false,"members":"junk"})").ok());

    const auto paged = FileListResponse::decode(R"({"ok":true,"files":[],"paging":{"pages":2}})");
    ASSERT_TRUE(paged.ok());
    EXPECT_EQ(paged->pages, 2);
    EXPECT_EQ(FileListResponse::decode(R"({"ok":true,"files":[],"paging":null})")->pages, std::nullopt);

    const auto cursor = ChannelListResponse::decode(R"({"ok":true,"channels":[],"response_metadata":{"next_cursor":"abc"}})");
    EXPECT_EQ(cursor->nextCursor, "abc");
}

TEST(SlackRecords, ConversationKindsAndNames)
{
    const QHash<QString, QString> people{{"U1", "Ada"}};
    struct Case {
        QByteArray json;
        SlackConversationKind kind;
        bool isPrivate;
        bool isArchived;
        QString name;
    };
    using K = SlackConversationKind;
    const Case cases[] = {
        {R"({"id":"D1","is_im":true,"user":"U1"})", K::directMessage, true, false, "Ada"},
        {R"({"id":"D2","is_im":true,"user":"U9"})", K::directMessage, true, false, "Direct message"},
        {R"({"id":"D3","is_im":true,"is_private":true})", K::directMessage, true, false, "Direct message"},
        {R"({"id":"G1","is_mpim":true,"purpose":{"value":"Group messaging with: Ada and Bo"},"name":"mpdm-x-1"})",
         K::groupDirectMessage, true, false, "Ada and Bo"},
        {R"({"id":"G2","is_mpim":true,"name":"mpdm-ada--bo--cy-1"})", K::groupDirectMessage, true, false,
         "ada, bo, cy-1"},
        {R"({"id":"G3","is_mpim":true,"purpose":{"value":"  "}})", K::groupDirectMessage, true, false,
         "Group direct message"},
        {R"({"id":"G4","is_mpim":true,"purpose":{"value":":a:b "}})", K::groupDirectMessage, true, false, "b"},
        {R"({"id":"G5","is_mpim":true,"purpose":{"value":" Just us "}})", K::groupDirectMessage, true, false,
         "Just us"},
        {R"({"id":"P1","is_private":true})", K::privateChannel, true, false, "Private channel"},
        {R"({"id":"P2","is_private":true,"name":""})", K::privateChannel, true, false, ""},
        {R"({"id":"C1"})", K::publicChannel, false, false, "Channel"},
        {R"({"id":"C2","name":"general","is_archived":true,"is_private":false})", K::publicChannel, false, true,
         "general"},
    };
    for (const Case& c : cases) {
        const SlackChannel ch = SlackNaming::channel(listed(c.json), people);
        EXPECT_EQ(ch.kind, c.kind) << c.json.constData();
        EXPECT_EQ(ch.isPrivate, c.isPrivate) << c.json.constData();
        EXPECT_EQ(ch.isArchived, c.isArchived) << c.json.constData();
        EXPECT_EQ(ch.name, c.name) << c.json.constData();
    }
}

TEST(SlackRecords, MemberDisplayNameTakesTheFirstNonBlank)
{
    const auto answer = UserListResponse::decode(
        R"({"ok":true,"members":[
            {"id":"U1","name":"ada","real_name":"Ada Byron","profile":{"display_name":"","real_name":null}},
            {"id":"U2","name":"bo","profile":{"display_name":" Bo ","real_name":"Robert"}},
            {"id":"U3","name":"cy","profile":{"display_name":"\n","real_name":"Cy Young"}},
            {"id":"U4","name":" cat "},
            {"id":"U5"}]})");
    ASSERT_TRUE(answer.ok()) << answer.failure().description().toStdString();
    QStringList names;
    for (const auto& m : answer->members)
        names << m.displayName();
    EXPECT_EQ(names, (QStringList{"Ada Byron", "Bo", "Cy Young", "cat", "Slack user"}));
}

TEST(SlackRecords, ChannelReadsAndWritesItsJson)
{
    const SlackChannel c{"G1", "ada, bo", true, true, SlackConversationKind::groupDirectMessage};
    const QJsonObject o = c.toJson();
    EXPECT_EQ(o.value("kind").toString(), "groupDirectMessage");
    EXPECT_EQ(SlackChannel::fromJson(o), c);

    QJsonObject unknownKind = o;
    unknownKind["kind"] = "channel";
    EXPECT_EQ(SlackChannel::fromJson(unknownKind), std::nullopt);
    QJsonObject missing = o;
    missing.remove("isArchived");
    EXPECT_EQ(SlackChannel::fromJson(missing), std::nullopt);
    for (const char* text : {"publicChannel", "privateChannel", "directMessage", "groupDirectMessage"})
        EXPECT_EQ(slackConversationKindText(*slackConversationKindFromText(text)), text);
}
