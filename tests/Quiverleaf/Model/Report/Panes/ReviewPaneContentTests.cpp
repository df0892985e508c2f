#include "Quiverleaf/Model/Report/Panes/ReviewPaneContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"

namespace quiverleaf {
namespace ReviewPaneContentTests {

using quiverbed::ReviewIssue;
using Priority = ReviewIssue::Priority;

ReviewIssue issue(std::string id, Priority priority, std::string title, std::string observation = "observed",
                  std::string recommendation = "change it") {
    ReviewIssue value;
    value.id = std::move(id);
    value.priority = priority;
    value.category = "Category text";
    value.title = std::move(title);
    value.observation = std::move(observation);
    value.whyItMatters = "Why it matters";
    value.recommendation = std::move(recommendation);
    value.validation = "Validation text";
    return value;
}

std::vector<std::string> shownIDs(const ReviewPaneContent& content) {
    std::vector<std::string> ids;
    for (const auto* shown : content.shownIssues) ids.push_back(shown->id);
    return ids;
}

const std::vector<ReviewIssue> kIssues = {
    issue("a", Priority::high, "Page blocked", "The page says noindex", "Remove noindex"),
    issue("b", Priority::medium, "Title missing", "No title element", "Add a title"),
    issue("c", Priority::review, "Long description", "Meta description is long", "Shorten it"),
    issue("d", Priority::review, "Heading order", "H3 follows H1", "Use H2"),
};

TEST(ReviewPaneContent, FiltersByTheFindTextAndAlwaysCountsEveryIssue) {
    struct Case {
        const char* name;
        std::string findText;
        std::vector<std::string> shown;
        bool noMatch;
    };
    const std::vector<Case> cases = {
        {"empty keeps all", "", {"a", "b", "c", "d"}, false},
        {"title, any case", "TITLE MISSING", {"b"}, false},
        {"observation", "noindex", {"a"}, false},
        {"recommendation", "shorten", {"c"}, false},
        {"across the joining space", "missing No title", {"b"}, false},
        {"one space matches every issue", " ", {"a", "b", "c", "d"}, false},
        {"a trailing space is kept", "Shorten it ", {}, true},
        {"category alone does not match", "Category text", {}, true},
        {"why it matters alone does not match", "Why it matters", {}, true},
        {"validation alone does not match", "Validation text", {}, true},
        {"nothing matches", "zebra", {}, true},
    };
    for (const auto& entry : cases) {
        const auto content = ReviewPaneContent::make(kIssues, entry.findText, false);
        EXPECT_EQ(shownIDs(content), entry.shown) << entry.name;
        EXPECT_EQ(content.showsNoMatch, entry.noMatch) << entry.name;
        EXPECT_FALSE(content.showsNoIssues) << entry.name;
        EXPECT_EQ(content.tiles, (std::vector<CountTile>{{2, "Needs attention"}, {2, "Worth reviewing"}}))
            << entry.name;
    }
}

TEST(ReviewPaneContent, TilesAndEmptyStateFollowTheIssues) {
    const auto none = ReviewPaneContent::make({}, "anything", false);
    EXPECT_TRUE(none.showsNoIssues);
    EXPECT_FALSE(none.showsNoMatch);
    EXPECT_TRUE(none.tiles.empty());

    const std::vector<ReviewIssue> reviewOnly = {issue("x", Priority::review, "X"), issue("y", Priority::review, "Y")};
    EXPECT_EQ(ReviewPaneContent::make(reviewOnly, "", false).tiles,
              (std::vector<CountTile>{{0, "Needs attention"}, {2, "Worth reviewing"}}));
}

TEST(ReviewPaneContent, CopyButtonLabelTakesTheFirstConditionThatHolds) {
    struct Case {
        bool hasIssues;
        bool promptCopied;
        SymbolLabel label;
    };
    const std::vector<Case> cases = {
        {true, true, {"Prompt copied", Symbol::checkmark}},
        {false, true, {"Prompt copied", Symbol::checkmark}},
        {true, false, {"Copy fix prompt", Symbol::copy}},
        {false, false, {"Copy review prompt", Symbol::copy}},
    };
    for (const auto& entry : cases) {
        const auto content =
            ReviewPaneContent::make(entry.hasIssues ? kIssues : std::vector<ReviewIssue>{}, "", entry.promptCopied);
        EXPECT_EQ(content.copyButton, entry.label) << entry.hasIssues << entry.promptCopied;
    }
}

TEST(ReviewCardContent, PriorityChoosesSymbolTintAndBadge) {
    struct Case {
        Priority priority;
        ReviewPriorityPresentation presentation;
    };
    const std::vector<Case> cases = {
        {Priority::high, {Symbol::attention, SymbolTint::orange, "Confirm first"}},
        {Priority::medium, {Symbol::attention, SymbolTint::secondary, "Improve"}},
        {Priority::review, {Symbol::information, SymbolTint::secondary, "Review"}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ReviewCardContent::make(issue("i", entry.priority, "T")).priority, entry.presentation)
            << quiverbed::toString(entry.priority);
    }
}

TEST(ReviewCardContent, TextsIntentNoteVerifyLineAndEvidence) {
    auto intended = issue("policy.noindex", Priority::review, "Noindex");
    intended.requiresIntentConfirmation = true;
    intended.validation = "";
    const auto content = ReviewCardContent::make(intended);
    EXPECT_TRUE(content.showsIntentNote);
    EXPECT_EQ(content.verifyLine, "Verify: ");
    EXPECT_EQ(content.title, "Noindex");
    EXPECT_EQ(content.whyItMatters, "Why it matters");
    EXPECT_EQ(content.evidence, (ReaderSelection{ReaderSelection::Review{"policy.noindex"}}));

    const auto plain = ReviewCardContent::make(issue("b", Priority::high, "T"));
    EXPECT_FALSE(plain.showsIntentNote);
    EXPECT_EQ(plain.verifyLine, "Verify: Validation text");
}

}  // namespace ReviewPaneContentTests
}  // namespace quiverleaf
