#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyField.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quiverleaf {
namespace PageSpeedKeyFieldTests {

const std::string kKeyringError = "The PageSpeed API key could not be accessed in this computer’s keyring.";
const std::string kSaved = "API key saved in keyring.";
const std::string kRemoved = "API key removed.";

std::exception_ptr keyringFailure() { return std::make_exception_ptr(PageSpeedKeyStore::KeyError()); }

// A field whose loads and saves wait until the test answers them.
struct KeyFieldHarness {
    std::vector<std::function<void(PageSpeedKeyOutcome)>> loads;
    std::vector<std::pair<std::string, std::function<void(std::exception_ptr)>>> saves;
    std::unique_ptr<PageSpeedKeyField> field = std::make_unique<PageSpeedKeyField>(
        [this](auto done) { loads.push_back(std::move(done)); },
        [this](std::string key, auto done) { saves.emplace_back(std::move(key), std::move(done)); });
};

TEST(PageSpeedKeyFieldTest, StartsEmptyWithoutAMessage) {
    KeyFieldHarness harness;
    const auto& field = *harness.field;
    EXPECT_EQ(field.pageSpeedKey(), "");
    EXPECT_EQ(field.keyMessage(), std::nullopt);
    EXPECT_FALSE(field.savingKey());
    EXPECT_FALSE(field.keyDraftEdited());
}

TEST(PageSpeedKeyFieldTest, SavingShowsWhatTheStoreDidAndKeepsTheDraftAsTyped) {
    struct Case {
        std::string typed;
        std::exception_ptr failure;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"AIza-key", nullptr, kSaved},
        {"  AIza-key \n", nullptr, kSaved},
        {"", nullptr, kRemoved},
        {" \n\t ", nullptr, kRemoved},
        {"AIza-key", keyringFailure(), kKeyringError},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.typed);
        KeyFieldHarness harness;
        auto& field = *harness.field;
        field.edit(example.typed);
        field.saveKey();
        EXPECT_TRUE(field.savingKey());
        field.saveKey();
        ASSERT_EQ(harness.saves.size(), 1u) << "a second press while saving starts nothing";
        EXPECT_EQ(harness.saves[0].first, example.typed) << "the store trims, not the field";
        harness.saves[0].second(example.failure);
        EXPECT_FALSE(field.savingKey());
        EXPECT_EQ(field.keyMessage(), example.message);
        EXPECT_EQ(field.pageSpeedKey(), example.typed);
    }
}

TEST(PageSpeedKeyFieldTest, TheLoadedKeyFillsTheFieldUnlessTheUserTypedOrLeft) {
    struct Case {
        std::string name;
        PageSpeedKeyOutcome outcome;
        std::function<void(PageSpeedKeyField&)> beforeAnswer;
        std::string key;
        std::optional<std::string> message;
    };
    const auto nothing = [](PageSpeedKeyField&) {};
    const std::vector<Case> cases = {
        {"saved key", std::optional<std::string>("AIza-key"), nothing, "AIza-key", kSaved},
        {"no key", std::optional<std::string>(), nothing, "", std::nullopt},
        {"keyring failure", keyringFailure(), nothing, "", kKeyringError},
        {"typed first", std::optional<std::string>("AIza-key"), [](auto& field) { field.edit("mine"); }, "mine",
         std::nullopt},
        {"typed first, then failure", keyringFailure(), [](auto& field) { field.edit("mine"); }, "mine",
         std::nullopt},
        {"window closed", std::optional<std::string>("AIza-key"), [](auto& field) { field.cancelLoad(); }, "",
         std::nullopt},
        {"window closed, then failure", keyringFailure(), [](auto& field) { field.cancelLoad(); }, "",
         std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        KeyFieldHarness harness;
        auto& field = *harness.field;
        field.loadSavedKey();
        ASSERT_EQ(harness.loads.size(), 1u);
        example.beforeAnswer(field);
        harness.loads[0](example.outcome);
        EXPECT_EQ(field.pageSpeedKey(), example.key);
        EXPECT_EQ(field.keyMessage(), example.message);
    }
}

TEST(PageSpeedKeyFieldTest, LoadingWithoutAKeyKeepsTheLastMessage) {
    KeyFieldHarness harness;
    auto& field = *harness.field;
    field.saveKey();
    harness.saves[0].second(nullptr);
    field.loadSavedKey();
    harness.loads[0](std::optional<std::string>());
    EXPECT_EQ(field.keyMessage(), kRemoved);
}

TEST(PageSpeedKeyFieldTest, AnswersAfterTheFieldIsGoneAreDropped) {
    KeyFieldHarness harness;
    harness.field->edit("AIza-key");
    harness.field->loadSavedKey();
    harness.field->saveKey();
    harness.field.reset();
    harness.loads[0](std::optional<std::string>("stored"));
    harness.saves[0].second(nullptr);
    SUCCEED() << "nothing touched the destroyed field";
}

}  // namespace PageSpeedKeyFieldTests
} // namespace quiverleaf
