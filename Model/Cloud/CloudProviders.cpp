// The catalogue of the providers the add-connection form offers, in the
// form's order: five that connect by signing in through the browser (no
// fields), then six that connect with credentials.
#include "Model/Cloud/CloudMount.h"

namespace CloudMount {

namespace {

Provider browser(const char* type, const char* name, const char* symbol)
{
    return Provider{QString::fromUtf8(type), QString::fromUtf8(name), QString::fromUtf8(symbol), true, {}};
}

Provider withFields(const char* type, const char* name, const char* symbol, QList<Field> fields)
{
    return Provider{QString::fromUtf8(type), QString::fromUtf8(name), QString::fromUtf8(symbol), false, std::move(fields)};
}

Field plain(const char* key, const char* label, const char* placeholder = "")
{
    return Field{QString::fromUtf8(key), QString::fromUtf8(label), false, QString::fromUtf8(placeholder)};
}

Field secret(const char* key, const char* label)
{
    return Field{QString::fromUtf8(key), QString::fromUtf8(label), true, QString()};
}

} // namespace

const QList<Provider>& providers()
{
    static const QList<Provider> all{
        browser("drive", "Google Drive", "externaldrive.badge.icloud"),
        browser("dropbox", "Dropbox", "shippingbox.fill"),
        browser("onedrive", "OneDrive", "cloud.fill"),
        browser("box", "Box", "shippingbox"),
        browser("pcloud", "pCloud", "cloud.circle.fill"),
        withFields("mega", "Mega", "m.circle.fill",
                   {plain("user", "Email", "you@example.com"), secret("pass", "Password")}),
        withFields("s3", "Amazon S3", "externaldrive.connected.to.line.below",
                   {plain("provider", "Provider", "AWS"), plain("access_key_id", "Access Key ID"),
                    secret("secret_access_key", "Secret Access Key"), plain("region", "Region", "us-east-1")}),
        withFields("b2", "Backblaze B2", "flame.fill",
                   {plain("account", "Key ID"), secret("key", "Application Key")}),
        withFields("swift", "OpenStack Swift", "cube.box.fill",
                   {plain("user", "User"), secret("key", "API Key"),
                    plain("auth", "Auth URL", "https://auth.example.com/v3")}),
        withFields("webdav", "WebDAV", "network",
                   {plain("url", "Server URL", "https://dav.example.com/remote.php/webdav"), plain("user", "User"),
                    secret("pass", "Password")}),
        withFields("sftp", "FTP & SFTP", "rectangle.connected.to.line.below",
                   {plain("host", "Host", "files.example.com"), plain("user", "User"), secret("pass", "Password")}),
    };
    return all;
}

std::optional<Provider> provider(const QString& type)
{
    for (const Provider& p : providers())
        if (p.type == type)
            return p;
    return std::nullopt;
}

} // namespace CloudMount
