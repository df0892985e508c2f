#include "Quiverleaf/Model/Report/Panes/ExternalToolLinksContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/PaneSnapshots.h"

namespace quiverleaf {
namespace ExternalToolLinksContentTests {

using quiverbed::ExternalInspectionTool;
using Origin = quiverbed::ResponseProvenance::Origin;

const char* kRefusal = "External checks are available for public website URLs, not local files or private addresses.";
const char* kPageNote = "Opens in your browser and shares the page URL with the selected service.";
const char* kDomainNote = "Opens in your browser and shares the domain with the selected service.";

TEST(ExternalToolLinksContent, EachToolsAddressForAPublicPage) {
    const auto snapshot = testing::snapshotAt("HTTPS://www.example.com/a?q=1#part");
    struct Case {
        ExternalInspectionTool tool;
        std::string title;
        std::string url;
    };
    const std::vector<Case> cases = {
        {ExternalInspectionTool::pageSpeed, "PageSpeed Insights",
         "https://pagespeed.web.dev/analysis?url=https%3A%2F%2Fwww.example.com%2Fa%3Fq%3D1"},
        {ExternalInspectionTool::gtmetrix, "GTmetrix", "https://gtmetrix.com/"},
        {ExternalInspectionTool::richResults, "Google Rich Results Test",
         "https://search.google.com/test/rich-results?url=https%3A%2F%2Fwww.example.com%2Fa%3Fq%3D1"},
        {ExternalInspectionTool::schemaValidator, "Schema.org Validator",
         "https://validator.schema.org/?url=https%3A%2F%2Fwww.example.com%2Fa%3Fq%3D1"},
        {ExternalInspectionTool::htmlValidator, "W3C HTML Validator",
         "https://validator.w3.org/nu/?doc=https%3A%2F%2Fwww.example.com%2Fa%3Fq%3D1"},
        {ExternalInspectionTool::cssValidator, "W3C CSS Validator",
         "https://jigsaw.w3.org/css-validator/validator?uri=https%3A%2F%2Fwww.example.com%2Fa%3Fq%3D1"},
        {ExternalInspectionTool::agentReadiness, "IsItAgentReady Content Profile",
         "https://isitagentready.com/www.example.com?profile=content"},
        {ExternalInspectionTool::builtWith, "View on BuiltWith",
         "https://builtwith.com/https://www.example.com"},
    };
    for (const auto& entry : cases) {
        const auto content = ExternalToolLinksContent::make(snapshot, {entry.tool});
        ASSERT_EQ(content.buttons.size(), 1U) << entry.title;
        EXPECT_EQ(content.buttons[0].tool, entry.tool) << entry.title;
        EXPECT_EQ(content.buttons[0].title, entry.title);
        EXPECT_EQ(content.buttons[0].url, entry.url) << entry.title;
    }
}

TEST(ExternalToolLinksContent, NothingIsOfferedForALocalOrPrivatePage) {
    struct Case {
        const char* name;
        std::string finalURL;
        Origin origin;
    };
    const std::vector<Case> cases = {
        {"local HTML file", "https://example.com/page", Origin::localFixture},
        {"localhost", "http://localhost:8080/", Origin::http},
        {"private IPv4", "http://192.168.1.20/admin", Origin::http},
        {"loopback IPv6", "http://[::1]/", Origin::webKitDOM},
        {"credentials", "https://user:secret@example.com/", Origin::http},
        {"single label", "http://intranet/", Origin::http},
        {"not HTTP", "ftp://example.com/file", Origin::http},
    };
    for (const auto& entry : cases) {
        const auto content = ExternalToolLinksContent::make(
            testing::snapshotAt(entry.finalURL, entry.origin),
            {ExternalInspectionTool::pageSpeed, ExternalInspectionTool::gtmetrix});
        EXPECT_FALSE(content.pageURL) << entry.name;
        EXPECT_TRUE(content.buttons.empty()) << entry.name;
        EXPECT_FALSE(content.offersCopy) << entry.name;
        EXPECT_EQ(content.note, kRefusal) << entry.name;
    }
}

TEST(ExternalToolLinksContent, NoteAndCopyButtonFollowTheGroupsTools) {
    const auto snapshot = testing::snapshotAt("https://example.com/page#section");
    struct Case {
        const char* name;
        std::vector<ExternalInspectionTool> tools;
        std::string note;
        bool offersCopy;
        std::size_t buttons;
    };
    const std::vector<Case> cases = {
        {"agent readiness alone", ExternalToolGroups::agentReadiness().tools, kDomainNote, false, 1},
        {"agent readiness with another",
         {ExternalInspectionTool::agentReadiness, ExternalInspectionTool::pageSpeed}, kPageNote, false, 2},
        {"performance", ExternalToolGroups::performance().tools, kPageNote, true, 2},
        {"markup validation", ExternalToolGroups::markupValidation().tools, kPageNote, false, 2},
        {"structured data", ExternalToolGroups::structuredData().tools, kPageNote, false, 2},
        {"no tools", {}, kPageNote, false, 0},
    };
    for (const auto& entry : cases) {
        const auto content = ExternalToolLinksContent::make(snapshot, entry.tools);
        EXPECT_EQ(content.pageURL, "https://example.com/page") << entry.name;
        EXPECT_EQ(content.note, entry.note) << entry.name;
        EXPECT_EQ(content.offersCopy, entry.offersCopy) << entry.name;
        EXPECT_EQ(content.buttons.size(), entry.buttons) << entry.name;
    }
}

TEST(ExternalToolLinksContent, CopyLabelComparesTheCopiedURLWithThisPage) {
    const auto content =
        ExternalToolLinksContent::make(testing::snapshotAt("https://example.com/page#top"),
                                       ExternalToolGroups::performance().tools);
    EXPECT_EQ(content.copyButton(std::nullopt), (SymbolLabel{"Copy page URL for GTmetrix", Symbol::copy}));
    EXPECT_EQ(content.copyButton("https://example.com/page"), (SymbolLabel{"Page URL copied", Symbol::checkmark}));
    EXPECT_EQ(content.copyButton("https://example.com/other"),
              (SymbolLabel{"Copy page URL for GTmetrix", Symbol::copy}));
}

}  // namespace ExternalToolLinksContentTests
}  // namespace quiverleaf
