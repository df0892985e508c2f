#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/Review/ExternalInspectionTool.h"

namespace quiverbed {
namespace ExternalInspectionToolTests {

using Tool = ExternalInspectionTool;

TEST(ExternalInspectionTool, CasesTitlesAndRawValues) {
    const std::vector<std::pair<Tool, std::string>> expected = {
        {Tool::pageSpeed, "PageSpeed Insights"},
        {Tool::gtmetrix, "GTmetrix"},
        {Tool::richResults, "Google Rich Results Test"},
        {Tool::schemaValidator, "Schema.org Validator"},
        {Tool::htmlValidator, "W3C HTML Validator"},
        {Tool::cssValidator, "W3C CSS Validator"},
        {Tool::agentReadiness, "IsItAgentReady Content Profile"},
        {Tool::builtWith, "View on BuiltWith"},
    };
    const auto cases = allCases<Tool>();
    ASSERT_EQ(cases.size(), expected.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], expected[i].first);
        EXPECT_EQ(title(cases[i]), expected[i].second);
        EXPECT_EQ(fromString<Tool>(toString(cases[i])), cases[i]);
    }
    EXPECT_EQ(toString(Tool::htmlValidator), "htmlValidator");
    EXPECT_EQ(fromString<Tool>("PageSpeed"), std::nullopt);
    EXPECT_EQ(fromString<Tool>("pagespeed"), std::nullopt);
    EXPECT_EQ(fromString<Tool>("builtwith"), std::nullopt);
}

// Every row: a page address and whether it may be handed to an outside service.
struct GateCase {
    std::string page;
    std::optional<std::string> expected;
};

TEST(ExternalInspectionTool, GateAcceptsOnlyPublicHTTPPages) {
    const std::vector<GateCase> cases = {
        // The host table of the decisions.
        {"http://127.1/", std::nullopt},
        {"http://010.1.1.1/", std::nullopt},
        {"http://100.64.0.1/", std::nullopt},
        {"http://[::ffff:10.0.0.1]/", std::nullopt},
        {"http://[ff02::1]/", "http://[ff02::1]/"},
        {"http://intranet/", std::nullopt},
        {"http://localhost./", std::nullopt},
        {"https://example.com/a?b=c", "https://example.com/a?b=c"},
        // Schemes, hosts and credentials.
        {"ftp://example.com/", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://user@example.com/", std::nullopt},
        {"https://user:secret@example.com/", std::nullopt},
        {"https://:secret@example.com/", std::nullopt},
        {"https://example.com./", std::nullopt},
        {"HTTPS://Example.COM/Path#section", "https://Example.COM/Path"},
        {"not a url at all", std::nullopt},
        // Local names.
        {"http://localhost/", std::nullopt},
        {"http://LOCALHOST:8080/", std::nullopt},
        {"http://local/", std::nullopt},
        {"http://printer.local/", std::nullopt},
        {"http://app.test/", std::nullopt},
        {"http://svc.internal/", std::nullopt},
        {"http://a.localhost/", std::nullopt},
        {"http://example.notlocal/", "http://example.notlocal/"},
        {"http://localhost.example.com/", "http://localhost.example.com/"},
        {"http://loc%61lhost/", std::nullopt},
        // Numeric hosts.
        {"http://2130706433/", std::nullopt},
        {"http://1.2.3.4.5/", std::nullopt},
        {"http://01.2.3.4/", std::nullopt},
        {"http://0x7f.0.0.1/", std::nullopt},
        {"http://0x7f000001/", std::nullopt},
        {"http://www.2024/", std::nullopt},
        {"http://%31%32%37.0.0.1/", std::nullopt},
        {"http://203.0.113.5/", "http://203.0.113.5/"},
        {"http://100.63.0.1/", "http://100.63.0.1/"},
        {"http://100.128.0.1/", "http://100.128.0.1/"},
        {"http://172.31.255.255/", std::nullopt},
        {"http://172.32.0.1/", "http://172.32.0.1/"},
        {"http://172.15.0.1/", "http://172.15.0.1/"},
        {"http://169.254.0.1/", std::nullopt},
        {"http://192.168.0.1/", std::nullopt},
        {"http://10.255.0.1/", std::nullopt},
        {"http://0.0.0.0/", std::nullopt},
        {"http://224.0.0.1/", std::nullopt},
        {"http://255.255.255.255/", std::nullopt},
        {"http://8.8.8.8:8080/dns", "http://8.8.8.8:8080/dns"},
        // IPv6 literals.
        {"http://[::1]/", std::nullopt},
        {"http://[::]/", std::nullopt},
        {"http://[fe80::1]/", std::nullopt},
        {"http://[febf::1]/", std::nullopt},
        {"http://[fec0::1]/", "http://[fec0::1]/"},
        {"http://[fd00::1]/", std::nullopt},
        {"http://[fc00::1]/", std::nullopt},
        {"http://[2001:db8::1]/", "http://[2001:db8::1]/"},
        {"http://[::ffff:8.8.8.8]/", "http://[::ffff:8.8.8.8]/"},
        {"http://[::ffff:127.0.0.1]/", std::nullopt},
        {"http://[::2]/", "http://[::2]/"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(inspectablePageURL(row.page), row.expected) << row.page;
    }
}

TEST(ExternalInspectionTool, ServiceAddresses) {
    const std::string page = "HTTPS://Example.com:8443/a/b?q=1&r=x/y#frag";
    const std::vector<std::pair<Tool, std::string>> expected = {
        {Tool::pageSpeed,
         "https://pagespeed.web.dev/analysis?url=https%3A%2F%2FExample.com%3A8443%2Fa%2Fb%3Fq%3D1%26r%3Dx%2Fy"},
        {Tool::gtmetrix, "https://gtmetrix.com/"},
        {Tool::richResults,
         "https://search.google.com/test/"
         "rich-results?url=https%3A%2F%2FExample.com%3A8443%2Fa%2Fb%3Fq%3D1%26r%3Dx%2Fy"},
        {Tool::schemaValidator,
         "https://validator.schema.org/?url=https%3A%2F%2FExample.com%3A8443%2Fa%2Fb%3Fq%3D1%26r%3Dx%2Fy"},
        {Tool::htmlValidator,
         "https://validator.w3.org/nu/?doc=https%3A%2F%2FExample.com%3A8443%2Fa%2Fb%3Fq%3D1%26r%3Dx%2Fy"},
        {Tool::cssValidator,
         "https://jigsaw.w3.org/css-validator/"
         "validator?uri=https%3A%2F%2FExample.com%3A8443%2Fa%2Fb%3Fq%3D1%26r%3Dx%2Fy"},
        {Tool::agentReadiness, "https://isitagentready.com/Example.com?profile=content"},
        {Tool::builtWith, "https://builtwith.com/https://Example.com:8443"},
    };
    for (const auto& [tool, address] : expected) {
        EXPECT_EQ(url(tool, page), address) << toString(tool);
    }
}

TEST(ExternalInspectionTool, ServiceAddressesEncodeWhatThePageCarries) {
    // Non-ASCII text goes as UTF-8 bytes, and an escape already in the page is escaped once more.
    EXPECT_EQ(url(Tool::pageSpeed, "https://example.com/caf%C3%A9 x"),
              "https://pagespeed.web.dev/analysis?url=https%3A%2F%2Fexample.com%2Fcaf%25C3%25A9%2520x");
    EXPECT_EQ(url(Tool::builtWith, "http://example.com/path?q#f"), "https://builtwith.com/http://example.com");
    EXPECT_EQ(url(Tool::agentReadiness, "https://example.com:8080/path?q=1"),
              "https://isitagentready.com/example.com?profile=content");
    EXPECT_EQ(url(Tool::agentReadiness, "https://[2001:db8::1]/"),
              "https://isitagentready.com/2001:db8::1?profile=content");
}

TEST(ExternalInspectionTool, EveryToolRefusesAPageThatFailsTheGate) {
    for (const char* page :
         {"http://localhost/", "http://192.168.1.1/", "file:///etc/passwd", "https://u:p@example.com/"}) {
        for (Tool tool : allCases<Tool>()) {
            EXPECT_EQ(url(tool, page), std::nullopt) << toString(tool) << " " << page;
        }
    }
}

}  // namespace ExternalInspectionToolTests
}  // namespace quiverbed
