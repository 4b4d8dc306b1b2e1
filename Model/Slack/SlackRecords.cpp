#include "Model/Slack/SlackRecords.h"

#include "Model/Slack/SlackText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// Reads one answer with Slack's strict types; the first problem is kept with
// the path of the key that caused it.
class Reader {
public:
    bool failed() const { return !m_problem.isEmpty(); }
    SlackFailure failure() const
    {
        return SlackFailure::decoding(QStringLiteral("Slack's answer could not be read: ") + m_problem);
    }

    void fail(const QString& path, const char* what)
    {
        if (m_problem.isEmpty())
            m_problem = path + QLatin1Char(' ') + QLatin1String(what) + QLatin1Char('.');
    }

    // The value under `key`, or nothing when absent or null.
    static std::optional<QJsonValue> present(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return v;
    }

    std::optional<QString> text(const QJsonObject& o, const char* key, const QString& path)
    {
        const auto v = present(o, key);
        if (!v)
            return std::nullopt;
        if (!v->isString()) {
            fail(path + QLatin1String(key), "is not a text");
            return std::nullopt;
        }
        return v->toString();
    }
    QString requiredText(const QJsonObject& o, const char* key, const QString& path)
    {
        if (!present(o, key))
            fail(path + QLatin1String(key), "is missing");
        return text(o, key, path).value_or(QString());
    }
    std::optional<bool> flag(const QJsonObject& o, const char* key, const QString& path)
    {
        const auto v = present(o, key);
        if (!v)
            return std::nullopt;
        if (!v->isBool()) {
            fail(path + QLatin1String(key), "is not true or false");
            return std::nullopt;
        }
        return v->toBool();
    }
    std::optional<double> number(const QJsonObject& o, const char* key, const QString& path)
    {
        const auto v = present(o, key);
        if (!v)
            return std::nullopt;
        if (!v->isDouble()) {
            fail(path + QLatin1String(key), "is not a number");
            return std::nullopt;
        }
        return v->toDouble();
    }
    std::optional<qint64> whole(const QJsonObject& o, const char* key, const QString& path)
    {
        const auto v = present(o, key);
        if (!v)
            return std::nullopt;
        const double d = v->toDouble();
        if (!v->isDouble() || d != std::floor(d) || std::fabs(d) > 9.2e18) {
            fail(path + QLatin1String(key), "is not a whole number");
            return std::nullopt;
        }
        return v->toInteger(qint64(d));
    }
    std::optional<QJsonObject> object(const QJsonObject& o, const char* key, const QString& path)
    {
        const auto v = present(o, key);
        if (!v)
            return std::nullopt;
        if (!v->isObject()) {
            fail(path + QLatin1String(key), "is not an object");
            return std::nullopt;
        }
        return v->toObject();
    }
    // The required list of an accepted answer.
    QJsonArray list(const QJsonObject& o, const char* key)
    {
        const auto v = present(o, key);
        if (!v) {
            fail(QLatin1String(key), "is missing");
            return {};
        }
        if (!v->isArray()) {
            fail(QLatin1String(key), "is not a list");
            return {};
        }
        return v->toArray();
    }
    std::optional<QJsonObject> entry(const QJsonValue& v, const QString& path)
    {
        if (!v.isObject()) {
            fail(path, "is not an object");
            return std::nullopt;
        }
        return v.toObject();
    }

    // The top-level object with `ok` and `error` read into the answer.
    template <class Answer>
    std::optional<QJsonObject> head(const QByteArray& json, Answer& answer)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            m_problem = QStringLiteral("it is not JSON (") + error.errorString() + QStringLiteral(").");
            return std::nullopt;
        }
        if (!doc.isObject()) {
            m_problem = QStringLiteral("it is not a JSON object.");
            return std::nullopt;
        }
        const QJsonObject o = doc.object();
        if (!present(o, "ok"))
            fail(QStringLiteral("ok"), "is missing");
        answer.ok = flag(o, "ok", {}).value_or(false);
        answer.error = text(o, "error", {});
        if (failed())
            return std::nullopt;
        return o;
    }

    std::optional<QString> cursor(const QJsonObject& o)
    {
        if (const auto meta = object(o, "response_metadata", {}))
            return text(*meta, "next_cursor", QStringLiteral("response_metadata."));
        return std::nullopt;
    }

private:
    QString m_problem;
};

QString indexed(const char* list, qsizetype i)
{
    return QStringLiteral("%1[%2].").arg(QLatin1String(list)).arg(i);
}

std::optional<QString> trimmed(const std::optional<QString>& t)
{
    return t ? nilIfEmpty(*t) : std::nullopt;
}

} // namespace

QString slackConversationKindText(SlackConversationKind kind)
{
    switch (kind) {
    case SlackConversationKind::publicChannel: return QStringLiteral("publicChannel");
    case SlackConversationKind::privateChannel: return QStringLiteral("privateChannel");
    case SlackConversationKind::directMessage: return QStringLiteral("directMessage");
    case SlackConversationKind::groupDirectMessage: return QStringLiteral("groupDirectMessage");
    }
    return {};
}

std::optional<SlackConversationKind> slackConversationKindFromText(const QString& text)
{
    for (SlackConversationKind k :
         {SlackConversationKind::publicChannel, SlackConversationKind::privateChannel,
          SlackConversationKind::directMessage, SlackConversationKind::groupDirectMessage})
        if (slackConversationKindText(k) == text)
            return k;
    return std::nullopt;
}

QJsonObject SlackChannel::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("isPrivate"), isPrivate},
            {QStringLiteral("isArchived"), isArchived},
            {QStringLiteral("kind"), slackConversationKindText(kind)}};
}

std::optional<SlackChannel> SlackChannel::fromJson(const QJsonObject& o)
{
    const QJsonValue id = o.value(QLatin1String("id")), name = o.value(QLatin1String("name")),
                     priv = o.value(QLatin1String("isPrivate")), archived = o.value(QLatin1String("isArchived")),
                     kind = o.value(QLatin1String("kind"));
    if (!id.isString() || !name.isString() || !priv.isBool() || !archived.isBool() || !kind.isString())
        return std::nullopt;
    const auto k = slackConversationKindFromText(kind.toString());
    if (!k)
        return std::nullopt;
    return SlackChannel{id.toString(), name.toString(), priv.toBool(), archived.toBool(), *k};
}

SlackResult<ChannelListResponse> ChannelListResponse::decode(const QByteArray& json)
{
    Reader r;
    ChannelListResponse answer;
    const auto o = r.head(json, answer);
    if (!o)
        return r.failure();
    if (!answer.ok)
        return answer; // a refusal carries no list
    const QJsonArray list = r.list(*o, "channels");
    for (qsizetype i = 0; i < list.size() && !r.failed(); ++i) {
        const QString path = indexed("channels", i);
        const auto c = r.entry(list.at(i), path.chopped(1));
        if (!c)
            break;
        Channel ch;
        ch.id = r.requiredText(*c, "id", path);
        ch.name = r.text(*c, "name", path);
        ch.isPrivate = r.flag(*c, "is_private", path);
        ch.isIM = r.flag(*c, "is_im", path);
        ch.isMPIM = r.flag(*c, "is_mpim", path);
        ch.isArchived = r.flag(*c, "is_archived", path);
        ch.user = r.text(*c, "user", path);
        if (const auto purpose = r.object(*c, "purpose", path))
            ch.purpose = r.text(*purpose, "value", path + QStringLiteral("purpose."));
        answer.channels << ch;
    }
    answer.nextCursor = r.cursor(*o);
    if (r.failed())
        return r.failure();
    return answer;
}

QString UserListResponse::Member::displayName() const
{
    for (const std::optional<QString>& candidate : {profileDisplayName, profileRealName, realName, name})
        if (const auto t = trimmed(candidate))
            return *t;
    return QStringLiteral("Slack user");
}

SlackResult<UserListResponse> UserListResponse::decode(const QByteArray& json)
{
    Reader r;
    UserListResponse answer;
    const auto o = r.head(json, answer);
    if (!o)
        return r.failure();
    if (!answer.ok)
        return answer;
    const QJsonArray list = r.list(*o, "members");
    for (qsizetype i = 0; i < list.size() && !r.failed(); ++i) {
        const QString path = indexed("members", i);
        const auto m = r.entry(list.at(i), path.chopped(1));
        if (!m)
            break;
        Member member;
        member.id = r.requiredText(*m, "id", path);
        member.name = r.text(*m, "name", path);
        member.realName = r.text(*m, "real_name", path);
        if (const auto profile = r.object(*m, "profile", path)) {
            member.profileDisplayName = r.text(*profile, "display_name", path + QStringLiteral("profile."));
            member.profileRealName = r.text(*profile, "real_name", path + QStringLiteral("profile."));
        }
        answer.members << member;
    }
    answer.nextCursor = r.cursor(*o);
    if (r.failed())
        return r.failure();
    return answer;
}

SlackResult<FileListResponse> FileListResponse::decode(const QByteArray& json)
{
    Reader r;
    FileListResponse answer;
    const auto o = r.head(json, answer);
    if (!o)
        return r.failure();
    if (!answer.ok)
        return answer;
    const QJsonArray list = r.list(*o, "files");
    for (qsizetype i = 0; i < list.size() && !r.failed(); ++i) {
        const QString path = indexed("files", i);
        const auto f = r.entry(list.at(i), path.chopped(1));
        if (!f)
            break;
        SlackRemoteFile file;
        file.id = r.requiredText(*f, "id", path);
        const auto name = trimmed(r.text(*f, "name", path));
        const auto title = trimmed(r.text(*f, "title", path));
        file.name = name ? *name : title ? *title : QStringLiteral("Slack file ") + file.id;
        file.size = r.whole(*f, "size", path).value_or(0);
        const auto timestamp = r.number(*f, "timestamp", path);
        const auto created = r.number(*f, "created", path);
        file.timestamp = timestamp ? *timestamp : created.value_or(0);
        const auto download = trimmed(r.text(*f, "url_private_download", path));
        const auto privateURL = trimmed(r.text(*f, "url_private", path));
        file.downloadURL = download ? download : privateURL;
        answer.files << file;
    }
    if (const auto paging = r.object(*o, "paging", {})) {
        if (!Reader::present(*paging, "pages"))
            r.fail(QStringLiteral("paging.pages"), "is missing");
        answer.pages = r.whole(*paging, "pages", QStringLiteral("paging."));
    }
    if (r.failed())
        return r.failure();
    return answer;
}

namespace SlackNaming {

QString groupDMName(const ChannelListResponse::Channel& c)
{
    if (c.purpose) {
        // Split once at a colon, dropping empty pieces; the last piece, trimmed.
        QStringList pieces;
        const QString value = *c.purpose;
        qsizetype start = 0;
        while (start < value.size() && value.at(start) == QLatin1Char(':') && pieces.isEmpty())
            ++start; // a colon at the very start makes no piece
        const qsizetype colon = value.indexOf(QLatin1Char(':'), start);
        if (colon < 0) {
            pieces << value.mid(start);
        } else {
            pieces << value.mid(start, colon - start) << value.mid(colon + 1);
        }
        pieces.removeAll(QString());
        if (!pieces.isEmpty()) {
            const QString name = pieces.last().trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    QString name = c.name.value_or(QString());
    name.remove(QStringLiteral("mpdm-"));
    name.replace(QStringLiteral("--"), QStringLiteral(", "));
    if (!name.isEmpty())
        return name;
    return QStringLiteral("Group direct message");
}

SlackChannel channel(const ChannelListResponse::Channel& c, const QHash<QString, QString>& people)
{
    SlackChannel out;
    out.id = c.id;
    out.isArchived = c.isArchived.value_or(false);
    if (c.isIM.value_or(false)) {
        out.kind = SlackConversationKind::directMessage;
        out.isPrivate = true;
        const auto person = c.user ? people.constFind(*c.user) : people.cend();
        out.name = person != people.cend() ? *person : QStringLiteral("Direct message");
    } else if (c.isMPIM.value_or(false)) {
        out.kind = SlackConversationKind::groupDirectMessage;
        out.isPrivate = true;
        out.name = groupDMName(c);
    } else if (c.isPrivate.value_or(false)) {
        out.kind = SlackConversationKind::privateChannel;
        out.isPrivate = true;
        out.name = c.name.value_or(QStringLiteral("Private channel"));
    } else {
        out.kind = SlackConversationKind::publicChannel;
        out.isPrivate = false;
        out.name = c.name.value_or(QStringLiteral("Channel"));
    }
    return out;
}

} // namespace SlackNaming
