#include "platform/secret_service_key.h"

#include <cstdlib>
#include <libsecret/secret.h>

namespace zandrel::platform {

namespace {

const SecretSchema *keySchema()
{
    static const SecretSchema schema = {
        "org.example.zandrel.SecretKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char *kPurpose = "stored passwords";

bool hasSessionBus()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

} // namespace

KeyringAnswer lookupKeyringKey(std::string &encodedKey)
{
    if (!hasSessionBus())
        return KeyringAnswer::Unavailable;
    GError *error = nullptr;
    gchar *found = secret_password_lookup_sync(keySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return KeyringAnswer::Unavailable;
    }
    if (found == nullptr)
        return KeyringAnswer::Missing;
    encodedKey = found;
    secret_password_free(found);
    return KeyringAnswer::Found;
}

bool storeKeyringKey(const std::string &encodedKey)
{
    if (!hasSessionBus())
        return false;
    GError *error = nullptr;
    const gboolean stored =
        secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "Zandrel: key of stored passwords",
                                   encodedKey.c_str(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error != nullptr)
        g_error_free(error);
    return stored == TRUE;
}

bool clearKeyringKey()
{
    if (!hasSessionBus())
        return false;
    GError *error = nullptr;
    const gboolean cleared =
        secret_password_clear_sync(keySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error != nullptr)
        g_error_free(error);
    return cleared == TRUE;
}

} // namespace zandrel::platform
