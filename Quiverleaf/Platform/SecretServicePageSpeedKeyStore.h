// The PageSpeed key in the desktop keyring (the Secret Service, through libsecret): one item, found by its
// service and account attributes. Without a keyring the key is not kept anywhere else.
#pragma once

#include <string>
#include <string_view>

#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyStore.h"

typedef struct _GCancellable GCancellable;

namespace quiverleaf {

class SecretServicePageSpeedKeyStore final : public PageSpeedKeyStore {
public:
    // The application's id followed by ".pagespeed".
    static constexpr std::string_view kService = "org.quiverleaf.Quiverleaf.pagespeed";
    static constexpr std::string_view kAccount = "api-key";

    // Tests pass a service of their own so they never meet a real key.
    explicit SecretServicePageSpeedKeyStore(std::string service = std::string(kService));
    ~SecretServicePageSpeedKeyStore() override;
    SecretServicePageSpeedKeyStore(const SecretServicePageSpeedKeyStore&) = delete;
    SecretServicePageSpeedKeyStore& operator=(const SecretServicePageSpeedKeyStore&) = delete;

    std::optional<std::string> read() const override;
    void write(std::string_view key) const override;

    // Ends the calls waiting on the keyring now, an open prompt among them, and fails every later one with
    // KeyError. The application does so when it quits, so that its keyring worker is not held by a prompt nobody
    // will answer. Any thread.
    void cancelCalls() const;

private:
    std::string service_;
    GCancellable* cancellable_;
};

}  // namespace quiverleaf
