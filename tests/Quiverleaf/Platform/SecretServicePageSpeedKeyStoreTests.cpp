#include "Quiverleaf/Platform/SecretServicePageSpeedKeyStore.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"

namespace quiverleaf {
namespace SecretServicePageSpeedKeyStoreTests {

const std::string kTestService = "org.quiverleaf.Quiverleaf.tests.pagespeed";

// Only a private keyring is written to: CTest starts one for these tests (Support/RunWithKeyring.sh).
class SecretServicePageSpeedKeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QUIVERLEAF_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of RunWithKeyring.sh";
        store.write("");
    }
    void TearDown() override {
        if (std::getenv("QUIVERLEAF_TEST_KEYRING")) store.write("");
    }

    // Writes raw bytes under the store's attributes, as another program could.
    void storeRawBytes(const std::string& bytes) {
        const SecretSchema schema = {
            "org.freedesktop.Secret.Generic",
            SECRET_SCHEMA_NONE,
            {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
        GError* error = nullptr;
        secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "raw", value, nullptr, &error,
                                          "service", kTestService.c_str(), "account", "api-key", nullptr);
        secret_value_unref(value);
        ASSERT_EQ(error, nullptr) << error->message;
    }

    SecretServicePageSpeedKeyStore store{kTestService};
};

TEST_F(SecretServicePageSpeedKeyStoreTest, SavesReadsReplacesAndRemovesTheKey) {
    EXPECT_EQ(store.read(), std::nullopt) << "no key saved is no failure";

    struct Step {
        std::string typed;
        std::optional<std::string> readBack;
    };
    const std::vector<Step> steps = {
        {" abc \n", "abc"},
        {"\tsecond-key", "second-key"},
        {" \n ", std::nullopt},
        {"", std::nullopt},  // removing a key that is not there
        {"again", "again"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        store.write(step.typed);
        EXPECT_EQ(store.read(), step.readBack);
    }
}

TEST_F(SecretServicePageSpeedKeyStoreTest, StoredValuesAreReadBackAsTheyAre) {
    struct Case {
        std::string bytes;
        std::optional<std::string> read;  // none: the read fails
    };
    const std::vector<Case> cases = {
        {"", ""},
        {" spaced ", " spaced "},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        storeRawBytes(c.bytes);
        if (c.read) {
            EXPECT_EQ(store.read(), c.read);
        } else {
            try {
                store.read();
                ADD_FAILURE() << "a value that is not text was read";
            } catch (const PageSpeedKeyStore::KeyError& error) {
                EXPECT_EQ(error.description(),
                          "The PageSpeed API key could not be accessed in this computer’s keyring.");
            }
        }
    }
}

// What quitting does to a store whose calls may wait on a prompt: every call after it fails at once.
TEST_F(SecretServicePageSpeedKeyStoreTest, CancelledCallsFailWithTheKeyringError) {
    store.write("kept");
    SecretServicePageSpeedKeyStore quitting{kTestService};
    quitting.cancelCalls();
    EXPECT_THROW(quitting.read(), PageSpeedKeyStore::KeyError);
    EXPECT_THROW(quitting.write("other"), PageSpeedKeyStore::KeyError);
    EXPECT_THROW(quitting.write(""), PageSpeedKeyStore::KeyError);
    EXPECT_EQ(store.read(), "kept") << "a cancelled call changes nothing";
}

TEST_F(SecretServicePageSpeedKeyStoreTest, LoadAndSaveAnswerOnTheMainLoop) {
    auto scheduler = std::make_shared<MainLoopScheduler>();
    auto shared = std::make_shared<SecretServicePageSpeedKeyStore>(kTestService);
    WorkerPool pool;
    auto keyring = pool.lane({.running = 1});
    std::optional<std::exception_ptr> saved;
    savePageSpeedKey(shared, keyring, scheduler, " key\n", [&](std::exception_ptr failure) { saved = failure; });
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return saved.has_value(); }));
    EXPECT_EQ(*saved, nullptr);

    std::optional<PageSpeedKeyOutcome> loaded;
    loadPageSpeedKey(shared, keyring, scheduler, [&](PageSpeedKeyOutcome outcome) { loaded = std::move(outcome); });
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(std::get<std::optional<std::string>>(*loaded), "key");
}

}  // namespace SecretServicePageSpeedKeyStoreTests
}  // namespace quiverleaf
