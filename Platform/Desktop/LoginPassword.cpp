#include "Platform/Desktop/LoginPassword.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
}

struct Answers {
    const QByteArray* user = nullptr;
    const QByteArray* password = nullptr;
};

void dropReplies(pam_response* replies, int count)
{
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp) {
            explicit_bzero(replies[i].resp, std::strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
}

// Answers every hidden prompt with the password and a visible one (a module
// asking for the login name) with the user; messages need no answer.
int converse(int count, const pam_message** messages, pam_response** replies, void* data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !replies)
        return PAM_CONV_ERR;
    const auto* answers = static_cast<const Answers*>(data);
    auto* out = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!out)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char* text = nullptr;
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            text = answers->password->constData();
            break;
        case PAM_PROMPT_ECHO_ON:
            text = answers->user->constData();
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            continue;
        default:
            dropReplies(out, count);
            return PAM_CONV_ERR;
        }
        out[i].resp = strdup(text);
        if (!out[i].resp) {
            dropReplies(out, count);
            return PAM_BUF_ERR;
        }
    }
    *replies = out;
    return PAM_SUCCESS;
}

bool pamCheck(const QString& service, const QString& user, const QByteArray& password)
{
    const QByteArray serviceName = service.toLocal8Bit();
    const QByteArray userName = user.toLocal8Bit();
    Answers answers{&userName, &password};
    const pam_conv conversation{&converse, &answers};
    pam_handle_t* handle = nullptr;
    if (pam_start(serviceName.constData(), userName.constData(), &conversation, &handle) != PAM_SUCCESS)
        return false;
    int result = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (result == PAM_SUCCESS)
        result = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

LoginPassword::LoginPassword(Pam pam, QString pamFolder) : m_pam(std::move(pam)), m_pamFolder(std::move(pamFolder)) {}

bool LoginPassword::check(const QString& password) const
{
    // PAM takes C strings: a password with a NUL in it would be checked as
    // its part before the NUL.
    if (password.isEmpty() || password.contains(QChar(0)) || !m_pam || onMainThread())
        return false;
    const QString user = currentUser();
    if (user.isEmpty())
        return false;
    QByteArray bytes = password.toUtf8();
    const bool ok = m_pam(service(), user, bytes);
    wipe(bytes);
    return ok;
}

QString LoginPassword::service() const
{
    return QFileInfo::exists(m_pamFolder + QStringLiteral("/korvane")) ? QStringLiteral("korvane")
                                                                      : QStringLiteral("login");
}

QString LoginPassword::currentUser()
{
    // The password database's entry of the real user, never $USER, which
    // anything that started us may have set.
    // Checks run on worker threads: the reentrant lookup.
    passwd entry{};
    passwd* found = nullptr;
    QByteArray buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

LoginPassword::Pam LoginPassword::systemPam()
{
    return &pamCheck;
}
