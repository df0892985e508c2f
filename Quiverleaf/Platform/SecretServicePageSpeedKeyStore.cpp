#include "Quiverleaf/Platform/SecretServicePageSpeedKeyStore.h"

#include <libsecret/secret.h>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {
namespace {

// The generic-password form other keyring clients use too: a service and an account name.
const SecretSchema kSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr const char* kItemLabel = "Quiverleaf PageSpeed API key";

// The keyring's error says nothing the user can act on, and never leaves the store.
void throwOnError(GError* error) {
    if (!error) return;
    g_error_free(error);
    throw PageSpeedKeyStore::KeyError();
}

}  // namespace

SecretServicePageSpeedKeyStore::SecretServicePageSpeedKeyStore(std::string service)
    : service_(std::move(service)), cancellable_(g_cancellable_new()) {}

SecretServicePageSpeedKeyStore::~SecretServicePageSpeedKeyStore() { g_object_unref(cancellable_); }

void SecretServicePageSpeedKeyStore::cancelCalls() const { g_cancellable_cancel(cancellable_); }

std::optional<std::string> SecretServicePageSpeedKeyStore::read() const {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(&kSchema, cancellable_, &error, "service", service_.c_str(),
                                                            "account", kAccount.data(), nullptr);
    throwOnError(error);
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string key(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    if (!quiverbed::isValidUTF8(key)) throw KeyError();
    return key;
}

void SecretServicePageSpeedKeyStore::write(std::string_view typed) const {
    const std::string key = trimmedPageSpeedKey(typed);
    GError* error = nullptr;
    if (key.empty()) {
        // Removing a key that is not there is no failure.
        secret_password_clear_sync(&kSchema, cancellable_, &error, "service", service_.c_str(), "account",
                                   kAccount.data(), nullptr);
        throwOnError(error);
        return;
    }
    // Storing under the same attributes replaces the value of an existing item.
    secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, kItemLabel, key.c_str(), cancellable_, &error,
                               "service", service_.c_str(), "account", kAccount.data(), nullptr);
    throwOnError(error);
}

}  // namespace quiverleaf
