#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiverleaf {
namespace PublicURLTestTests {

bool accepted(const std::string& url) {
    try {
        LighthouseClient::validatePublicURL(url);
        return true;
    } catch (const LighthouseClientError& error) {
        EXPECT_EQ(error, LighthouseClientError(LighthouseClientError::UnsafeURL{}));
        EXPECT_STREQ(error.what(), "Enter a public HTTP or HTTPS website URL.");
        return false;
    }
}

TEST(PublicURLTest, AcceptsOnlyPublicWebsites) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const std::vector<Case> cases = {
        // Public hosts, in any case, with any port, path, query or fragment.
        {"https://example.com/", true},
        {"HTTP://EXAMPLE.COM/Path?q=a+b#top", true},
        {"https://example.com:8443/a b/é", true},
        {"https://www.example.co.uk", true},
        {"https://example.com./", true},
        // Scheme and credentials.
        {"ftp://example.com/", false},
        {"example.com/path", false},
        {"mailto:someone@example.com", false},
        {"https://user:secret@example.com/", false},
        {"https://user@example.com/", false},
        {"https://@example.com/", false},
        {"https:///path", false},
        {"not a url at all", false},
        // Local names.
        {"http://localhost/", false},
        {"http://LOCALHOST:8080/", false},
        {"http://localhost./", false},
        {"http://%6Cocalhost/", false},
        {"http://printer.local/", false},
        {"http://build.internal/", false},
        {"http://site.test/", false},
        {"http://site.invalid/", false},
        {"http://intranet/", false},
        {"http://[printer]/", false},
        {"http://../", false},
        // IPv4: loopback, private, link-local, carrier-grade, reserved and the special-purpose ranges.
        {"http://127.0.0.1/", false},
        {"http://0.0.0.0/", false},
        {"http://10.1.2.3/", false},
        {"http://172.20.0.1/", false},
        {"http://192.168.1.1/", false},
        {"http://169.254.1.1/", false},
        {"http://100.64.0.1/", false},
        {"http://192.0.5.1/", false},
        {"http://198.19.0.1/", false},
        {"http://198.51.100.7/", false},
        {"http://203.0.113.9/", false},
        {"http://224.0.0.1/", false},
        {"http://255.255.255.255/", false},
        {"http://172.32.0.1/", true},
        {"http://100.128.0.1/", true},
        {"http://192.1.0.1/", true},
        {"http://198.51.101.1/", true},
        {"http://203.0.114.1/", true},
        {"http://8.8.8.8/", true},
        // Numeric hosts that are not a dotted quad.
        {"http://127.1/", false},
        {"http://1.2.3.256/", false},
        {"http://1.2.3/", false},
        {"http://2130706433/", false},
        {"http://١٢٧.٠.٠.١/", false},
        {"http://½.5/", false},
        // Legacy spellings a resolver reads as loopback or private addresses: hexadecimal, octal, one integer.
        {"http://0x7f.0.0.1/", false},
        {"http://0x7f.1/", false},
        {"http://0X7F.1/", false},
        {"http://0x0a.0x00.0x00.0x01/", false},
        {"http://0x7f000001/", false},
        {"http://0177.0.0.1/", false},
        {"http://012.0.0.1/", false},
        {"http://167772161/", false},
        {"http://0x7f.0.0.1./", false},
        {"http://%30x7f.1/", false},
        {"http://www.0x1/", false},
        {"http://www.2024/", false},
        // Letters and digits that no resolver reads as a number stay names.
        {"http://0x7f.example/", true},
        {"http://example.0xg1/", true},
        {"http://1.2.3.example/", true},
        // IPv6.
        {"http://[::1]/", false},
        {"http://[::]/", false},
        {"http://[fe80::1]/", false},
        {"http://[fd00::1]/", false},
        {"http://[fc12:3456::1]/", false},
        {"http://[2001:db8::1]/", false},
        {"http://[::ffff:10.0.0.1]/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"http://[::ffff:8.8.8.8]/", true},
        {"http://[2001:4860:4860::8888]/", true},
        {"http://[ff02::1]/", true},
        {"http://[::10.0.0.1]/", true},
        {"http://[fec0::1]/", true},
        {"http://[2001:DB9::1]/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accepted(c.url), c.accepted) << c.url;
    }
}

}  // namespace PublicURLTestTests
}  // namespace quiverleaf
