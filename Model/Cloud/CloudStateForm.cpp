// The add-connection form as the sheet reads it: the open form's provider
// with its fields.
#include "Model/Cloud/CloudState.h"

#include <QVariantList>

// Gives an empty map when no type is chosen or CloudMount does not know it, so the sheet can tell
// "no form" from a form without touching a key.
QVariantMap CloudState::cloudAddProvider() const
{
    if (cloudAddProviderType().isEmpty())
        return {};
    const std::optional<CloudMount::Provider> provider = CloudMount::provider(cloudAddProviderType());
    if (!provider)
        return {};
    // The fields keep the order of the provider's own list, and a provider with none still gets an
    // empty "fields" list.
    QVariantList fields;
    for (const CloudMount::Field& f : provider->fields)
        fields << QVariantMap{
            {QStringLiteral("key"), f.key},
            {QStringLiteral("label"), f.label},
            {QStringLiteral("secret"), f.secret},
            {QStringLiteral("placeholder"), f.placeholder},
        };
    return {
        {QStringLiteral("type"), provider->type},
        {QStringLiteral("name"), provider->name},
        {QStringLiteral("symbol"), provider->symbol},
        {QStringLiteral("oauth"), provider->oauth},
        {QStringLiteral("fields"), fields},
    };
}
