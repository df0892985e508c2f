#include "QuiverbedCore/Net/HTTPFetcher.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stop_token>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "QuiverbedCore/Net/BodyDecoding.h"
#include "QuiverbedCore/Net/MediaType.h"
#include "QuiverbedCore/Net/RequestHeaders.h"
#include "QuiverbedCore/Net/ResponseHead.h"
#include "Support/LocalHTTPServer.h"
#include "Support/WaitUntil.h"

namespace quiverbed {
namespace HTTPFetcherTests {

using testing::LocalHTTPServer;
using testing::Script;
using Kind = HTTPFetchError::Kind;
using namespace std::chrono_literals;

const RequestProfile kProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}};
const std::set<std::string> kHTML{"text/html"};

HTTPFetcher makeFetcher(FetchLimits limits = {2.0, 1000, 3}, std::set<std::string> types = kHTML,
                        RequestProfile profile = kProfile) {
    return HTTPFetcher{limits, std::move(profile), std::move(types)};
}

using Attempt = std::variant<FetchResult, HTTPFetchError>;

Attempt attempt(const HTTPFetcher& fetcher, const std::string& url, std::stop_token stop = {}) {
    try {
        return fetcher.fetch(url, std::move(stop));
    } catch (const HTTPFetchError& error) {
        return error;
    }
}

// By value: callers hold on to the result of a temporary attempt.
HTTPFetchError errorOf(const Attempt& outcome) {
    if (const auto* error = std::get_if<HTTPFetchError>(&outcome)) return *error;
    ADD_FAILURE() << "the fetch succeeded";
    return HTTPFetchError(HTTPFetchError::InvalidResponse{});
}

FetchResult resultOf(const Attempt& outcome) {
    if (const auto* result = std::get_if<FetchResult>(&outcome)) return *result;
    ADD_FAILURE() << "the fetch failed: " << std::get<HTTPFetchError>(outcome).message();
    return {};
}

// The bytes a size or transport failure retained, or the body an encoding or type failure kept.
Bytes bytesOf(const HTTPFetchError& error) {
    return std::visit(
        [](const auto& payload) -> Bytes {
            if constexpr (requires { payload.retainedPrefix; }) {
                return payload.retainedPrefix;
            } else if constexpr (requires { payload.body; }) {
                return payload.body;
            } else {
                return {};
            }
        },
        error.value());
}

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::vector<std::string> headerNames(const std::vector<HTTPHeader>& headers) {
    std::vector<std::string> names;
    for (const auto& header : headers) names.push_back(header.name);
    return names;
}

std::string chunked(const std::string& body, std::size_t chunkSize, const std::string& trailer = "") {
    std::string text;
    for (std::size_t i = 0; i < body.size(); i += chunkSize) {
        auto chunk = body.substr(i, chunkSize);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        text += size + chunk + "\r\n";
    }
    return text + "0\r\n" + trailer + "\r\n";
}

// A gzip member holding `count` copies of `byte`, deflated with fixed codes as one literal followed by
// back-references of 258 bytes at distance 1, so a few bytes inflate to a great many.
std::string gzipOfRepeatedByte(unsigned char byte, std::size_t count) {
    std::string out = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    auto putBits = [&](std::uint32_t value, int bits) {
        bitBuffer |= value << bitCount;
        bitCount += bits;
        while (bitCount >= 8) {
            out.push_back(static_cast<char>(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    auto putCode = [&](std::uint32_t code, int bits) {  // Huffman codes go most significant bit first
        std::uint32_t reversed = 0;
        for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
        putBits(reversed, bits);
    };
    auto putLiteral = [&](unsigned char value) {
        if (value < 144) {
            putCode(0x30 + value, 8);
        } else {
            putCode(0x190 + (value - 144), 9);
        }
    };
    putBits(1, 1);  // final block
    putBits(1, 2);  // fixed Huffman codes
    std::size_t left = count;
    if (left > 0) {
        putLiteral(byte);
        --left;
    }
    for (; left >= 258; left -= 258) {
        putCode(0xC5, 8);  // length 258
        putCode(0, 5);     // distance 1
    }
    for (; left > 0; --left) putLiteral(byte);
    putCode(0, 7);  // end of block
    if (bitCount > 0) putBits(0, 8 - bitCount);

    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    auto putWord = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    putWord(crc);
    putWord(static_cast<std::uint32_t>(count));
    return out;
}

class HTTPFetcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The local server must be reached directly, whatever proxy the environment names.
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
    }

    LocalHTTPServer server;
};

// --- Checks before anything is sent --------------------------------------------------------------------

TEST(HTTPFetcherChecks, RejectsURLsOutsideHTTPOrWithCredentials) {
    for (const char* url :
         {"https://user@example.com/", "https://user:secret@example.com/", "https://@example.com/", "https:///path",
          "ftp://example.com/file", "mailto:someone@example.com", "not a url", "", "//example.com/"}) {
        SCOPED_TRACE(url);
        try {
            makeFetcher().fetch(url);
            ADD_FAILURE() << "accepted";
        } catch (const HTTPFetchError& error) {
            EXPECT_EQ(error.kind(), Kind::invalidURL);
            EXPECT_EQ(error.message(), "Enter an HTTP or HTTPS URL without credentials.");
            EXPECT_EQ(error.provenance(), nullptr);
        }
    }
}

TEST(HTTPFetcherChecks, RejectsInvalidLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (FetchLimits limits : {FetchLimits{0, 10, 1}, FetchLimits{-1, 10, 1}, FetchLimits{nan, 10, 1},
                               FetchLimits{infinity, 10, 1}, FetchLimits{1, 0, 1}, FetchLimits{1, 10, -1}}) {
        SCOPED_TRACE(::testing::Message()
                     << limits.timeout << " " << limits.maximumBytes << " " << limits.maximumRedirects);
        try {
            makeFetcher(limits).fetch("https://example.com/");
            ADD_FAILURE() << "accepted";
        } catch (const HTTPFetchError& error) {
            EXPECT_EQ(error.kind(), Kind::invalidLimits);
            EXPECT_EQ(error.message(), "The request limits are invalid.");
        }
    }
}

TEST(HTTPFetcherChecks, RejectsUnsafeProfiles) {
    const std::vector<RequestProfile> unsafe = {
        {"p", "", {}},
        {"p", "Quiverleaf\t0.1", {}},
        {"p", "Quiverleaf/0.1", {{"Cookie", "a=b"}}},
        {"p", "Quiverleaf/0.1", {{"X-Other", "1"}}},
        {"p", "Quiverleaf/0.1", {{"Accept-Language", "en\nX-Injected: 1"}}},
        {"p", "Quiverleaf/0.1", {{" accept", "text/html"}}},
    };
    for (const auto& profile : unsafe) {
        SCOPED_TRACE(profile.userAgent + (profile.additionalHeaders.empty() ? "" : profile.additionalHeaders[0].name));
        try {
            makeFetcher({1, 10, 1}, kHTML, profile).fetch("https://example.com/");
            ADD_FAILURE() << "accepted";
        } catch (const HTTPFetchError& error) {
            EXPECT_EQ(error.kind(), Kind::unsafeRequestProfile);
            EXPECT_EQ(error.message(), "This request profile contains an unsupported or unsafe header.");
        }
    }
}

// A request that passes every check reaches the cancellation check, so a stopped token tells valid from invalid
// without any network activity.
TEST(HTTPFetcherChecks, ValidRequestsInAStoppedTaskEndInCancellation) {
    std::stop_source stopped;
    stopped.request_stop();
    const std::vector<std::pair<std::string, HTTPFetcher>> valid = {
        {"HTTPS://example.com/", makeFetcher()},
        {"http://example.com:8080/a?b#c", makeFetcher({1e300, 1, 0})},
        {"https://example.com/",
         makeFetcher({1, 1, 0}, {}, {"p", "UA", {{"ACCEPT", "text/plain"}, {"accept-language", "en"}}})},
    };
    for (const auto& [url, fetcher] : valid) {
        SCOPED_TRACE(url);
        EXPECT_THROW(fetcher.fetch(url, stopped.get_token()), CancellationError);
    }
    // The checks come first: an invalid URL keeps its own error in a stopped task.
    EXPECT_THROW(
        {
            try {
                makeFetcher().fetch("ftp://example.com/", stopped.get_token());
            } catch (const HTTPFetchError& error) {
                EXPECT_EQ(error.kind(), Kind::invalidURL);
                throw;
            }
        },
        HTTPFetchError);
}

// --- Pure parts of reading a response ------------------------------------------------------------------

TEST(HTTPResponseParsing, StatusLines) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.0 404 Not Found", 404},
        {"HTTP/2 301", 301},
        {"HTTP/1.1 500 ", 500},
        {"HTTP/1.1 20 OK", std::nullopt},
        {"HTTP/1.1 2000", std::nullopt},
        {"HTTP/ 200 OK", std::nullopt},
        {"http/1.1 200 OK", std::nullopt},
        {"ICY 200 OK", std::nullopt},
        {"HTTP/1.1  200 OK", std::nullopt},
        {"HTTP/1.1 2x0 OK", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, status] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(parseStatusLine(line), status);
    }
}

TEST(HTTPResponseParsing, MediaTypes) {
    struct Case {
        std::string value;
        std::optional<MediaType> expected;
    };
    const std::vector<Case> cases = {
        {"text/html", MediaType{"text/html", std::nullopt}},
        {"TEXT/HTML; CHARSET=UTF-8", MediaType{"text/html", "UTF-8"}},
        {" text/html ;charset = utf-8", MediaType{"text/html", std::nullopt}},  // no blanks around "="
        {"text/html; charset=\"iso-8859-1\"", MediaType{"text/html", "iso-8859-1"}},
        {"text/html; charset=\"a;b\\\"c\"; x=y", MediaType{"text/html", "a;b\"c"}},
        {"text/html; foo; charset=latin1; charset=utf-8", MediaType{"text/html", "latin1"}},
        {"text/html; charset=", MediaType{"text/html", std::nullopt}},
        {"text/html; charset=\"unterminated", MediaType{"text/html", "unterminated"}},
        {"application/xhtml+xml;charset=utf-8", MediaType{"application/xhtml+xml", "utf-8"}},
        {"text", std::nullopt},
        {"text/", std::nullopt},
        {"/html", std::nullopt},
        {"text/ht ml", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseMediaType(c.value), c.expected);
    }
}

TEST(HTTPResponseParsing, HeadReaderKeepsEveryLineAndReadsLatin1) {
    ResponseHeadReader reader;
    EXPECT_FALSE(reader.consume("garbage before the status line\r\n"));
    EXPECT_FALSE(reader.consume("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(reader.consume("Set-Cookie: a=1\r\n"));
    EXPECT_FALSE(reader.consume("Set-Cookie: b=2\r\n"));
    EXPECT_FALSE(reader.consume("X-Folded: one\r\n"));
    EXPECT_FALSE(reader.consume("   two\r\n"));
    EXPECT_FALSE(reader.consume("X-Latin: \xE9t\xE9 \r\n"));
    EXPECT_FALSE(reader.consume("no colon here\r\n"));
    EXPECT_FALSE(reader.consume(": empty name\r\n"));
    EXPECT_FALSE(reader.consume("X-Empty:\r\n"));
    EXPECT_TRUE(reader.consume("\r\n"));
    EXPECT_EQ(reader.status, 200);
    EXPECT_EQ(reader.headers, (std::vector<HTTPHeader>{{"Set-Cookie", "a=1"},
                                                       {"Set-Cookie", "b=2"},
                                                       {"X-Folded", "one two"},
                                                       {"X-Latin", "\xC3\xA9t\xC3\xA9"},
                                                       {"X-Empty", ""}}));
}

TEST(HTTPResponseParsing, HeadersSortByLowerCasedNameStably) {
    std::vector<HTTPHeader> headers{{"X-B", "1"}, {"content-type", "text/html"}, {"Age", "2"}, {"x-b", "3"}};
    sortHeaders(headers);
    EXPECT_EQ(headers,
              (std::vector<HTTPHeader>{{"Age", "2"}, {"content-type", "text/html"}, {"X-B", "1"}, {"x-b", "3"}}));
}

TEST(HTTPResponseParsing, DeclaredLength) {
    using H = std::vector<HTTPHeader>;
    EXPECT_EQ(declaredContentLength(H{{"Content-Length", "42"}}), 42);
    EXPECT_EQ(declaredContentLength(H{{"content-length", " 0 "}}), 0);
    EXPECT_EQ(declaredContentLength(H{{"Content-Length", "99999999999999999999999"}}),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(declaredContentLength(H{{"Content-Length", "-1"}}), std::nullopt);
    EXPECT_EQ(declaredContentLength(H{{"Content-Length", "12"}, {"Transfer-Encoding", "chunked"}}), std::nullopt);
    EXPECT_EQ(declaredContentLength(H{}), std::nullopt);
}

TEST(HTTPResponseParsing, EncodingTableAndStrictDecoders) {
    struct Case {
        std::optional<std::string> declared;
        std::optional<std::string> recorded;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, "utf-8"},
                                           {"utf-8", "utf-8"},
                                           {"utf8", "utf-8"},
                                           {"iso-8859-1", "iso-8859-1"},
                                           {"latin1", "iso-8859-1"},
                                           {"latin-1", "iso-8859-1"},
                                           {"us-ascii", "us-ascii"},
                                           {"ascii", "us-ascii"},
                                           {"windows-1252", std::nullopt},
                                           {"utf-16", std::nullopt},
                                           {"UTF-8", std::nullopt}}) {  // callers lower-case first
        SCOPED_TRACE(c.declared.value_or("(none)"));
        EXPECT_EQ(recordedEncodingName(c.declared), c.recorded);
    }
    EXPECT_EQ(decodeBody("caf\xC3\xA9", "utf-8"), "caf\xC3\xA9");
    EXPECT_EQ(decodeBody("\xEF\xBB\xBF<p>", "utf-8"), "<p>");
    EXPECT_EQ(decodeBody("caf\xE9", "utf-8"), std::nullopt);
    EXPECT_EQ(decodeBody("\xED\xA0\x80", "utf-8"), std::nullopt);  // a surrogate
    EXPECT_EQ(decodeBody("caf\xE9\xFF", "iso-8859-1"), "caf\xC3\xA9\xC3\xBF");
    EXPECT_EQ(decodeBody("plain", "us-ascii"), "plain");
    EXPECT_EQ(decodeBody("caf\xC3\xA9", "us-ascii"), std::nullopt);
    EXPECT_EQ(decodeBody(std::string("a\0b", 3), "utf-8"), std::string("a\0b", 3));
}

TEST(HTTPResponseParsing, RequestHeaders) {
    EXPECT_EQ(acceptHeaderValue({"text/html", "application/xhtml+xml"}), "application/xhtml+xml, text/html");
    EXPECT_EQ(acceptHeaderValue({}), "");
    RequestProfile profile{
        "p", "UA/1", {{"accept-language", "en"}, {"ACCEPT", "text/plain"}, {"Accept-Language", "de"}}};
    EXPECT_EQ(requestHeaders(kHTML, profile),
              (std::vector<HTTPHeader>{{"ACCEPT", "text/plain"}, {"User-Agent", "UA/1"}, {"Accept-Language", "de"}}));
}

// --- Responses -----------------------------------------------------------------------------------------

struct ResponseCase {
    std::string name;
    Script script;
    std::optional<Kind> error;  // absent: success
    std::optional<std::int64_t> status;
    std::string message;        // checked when not empty
    std::size_t byteCount;      // the source bytes, or the bytes the error kept
    std::string text = {};      // success only: the decoded text
    std::string encoding = {};  // success only
    std::function<void(const ResponseProvenance&)> extra = nullptr;
};

TEST_F(HTTPFetcherTest, ResponsesEndInTheRightOutcome) {
    const std::string kilobyte(1000, 'a');
    const std::string head200 = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    const std::vector<ResponseCase> cases = {
        {"utf-8", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, "<p>caf\xC3\xA9</p>"), std::nullopt,
         200, "", 12, "<p>caf\xC3\xA9</p>", "utf-8"},
        {"upper-case type and charset", Script::response(200, {"Content-Type: TEXT/HTML; CHARSET=UTF-8"}, "<p>x</p>"),
         std::nullopt, 200, "", 8, "<p>x</p>", "utf-8"},
        {"latin-1", Script::response(200, {"Content-Type: text/html; charset=Latin1"}, "caf\xE9"), std::nullopt, 200,
         "", 4, "caf\xC3\xA9", "iso-8859-1"},
        {"us-ascii", Script::response(200, {"Content-Type: text/html; charset=US-ASCII"}, "plain"), std::nullopt, 200,
         "", 5, "plain", "us-ascii"},
        {"byte order mark", Script::response(200, {"Content-Type: text/html"}, "\xEF\xBB\xBF<p>"), std::nullopt, 200,
         "", 6, "<p>", "utf-8"},
        {"500 is a response", Script::response(500, {"Content-Type: text/html"}, "oops"), std::nullopt, 500, "", 4,
         "oops", "utf-8"},
        {"404 is a response", Script::response(404, {"Content-Type: text/html"}, "gone"), std::nullopt, 404, "", 4,
         "gone", "utf-8"},
        {"300 is not followed", Script::response(300, {"Location: /elsewhere", "Content-Type: text/html"}, "pick"),
         std::nullopt, 300, "", 4, "pick", "utf-8"},
        {"302 without Location is final", Script::response(302, {"Content-Type: text/html"}, "stay"), std::nullopt, 302,
         "", 4, "stay", "utf-8"},
        {"interim response skipped",
         Script::raw("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" + head200 + "Content-Length: 2\r\n\r\nok"),
         std::nullopt, 200, "", 2, "ok", "utf-8",
         [](const ResponseProvenance& p) { EXPECT_FALSE(headerValue(p.headers, "link")); }},
        {"body of exactly the limit, declared", Script::response(200, {"Content-Type: text/html"}, kilobyte),
         std::nullopt, 200, "", 1000, kilobyte, "utf-8"},
        {"body of exactly the limit, undeclared", Script::raw(head200 + "\r\n" + kilobyte), std::nullopt, 200, "", 1000,
         kilobyte, "utf-8"},
        {"chunked with a trailer",
         Script::raw(head200 + "Transfer-Encoding: chunked\r\n\r\n" + chunked("abcdef", 4, "X-Trailer: 1\r\n")),
         std::nullopt, 200, "", 6, "abcdef", "utf-8",
         [](const ResponseProvenance& p) { EXPECT_FALSE(headerValue(p.headers, "x-trailer")); }},
        {"windows-1252", Script::response(200, {"Content-Type: text/html; charset=windows-1252"}, "x"),
         Kind::unsupportedEncoding, 200, "The declared character encoding is unsupported: windows-1252.", 1},
        {"invalid utf-8 without charset", Script::response(200, {"Content-Type: text/html"}, "caf\xE9"),
         Kind::invalidEncoding, 200, "The response could not be decoded as utf-8.", 4},
        {"non-ascii under ascii", Script::response(200, {"Content-Type: text/html; charset=ASCII"}, "caf\xC3\xA9"),
         Kind::invalidEncoding, 200, "The response could not be decoded as ascii.", 5},
        {"image", Script::response(200, {"Content-Type: image/png; name=x"}, "\x89PNG"), Kind::unsupportedContentType,
         200, "Unsupported response type: image/png; name=x.", 4, "", "",
         [](const ResponseProvenance& p) { EXPECT_EQ(p.contentType, "image/png; name=x"); }},
        {"missing content type", Script::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"),
         Kind::unsupportedContentType, 200, "Unsupported response type: missing Content-Type.", 2},
        {"declared length over the limit", Script::response(200, {"Content-Type: text/html"}, kilobyte + "b"),
         Kind::responseTooLarge, 200,
         "The response exceeded the size limit. A bounded prefix was retained as error evidence.", 0},
        {"undeclared body over the limit", Script::raw(head200 + "\r\n" + kilobyte + kilobyte), Kind::responseTooLarge,
         200, "", 1000},
        {"chunked body over the limit",
         Script::raw(head200 + "Transfer-Encoding: chunked\r\n\r\n" + chunked(kilobyte + "bcd", 300)),
         Kind::responseTooLarge, 200, "", 1000},
        {"closed mid-body", Script::raw(head200 + "Content-Length: 100\r\n\r\n0123456789"), Kind::transportFailure, 200,
         "", 10},
        {"malformed status line", Script::raw("HTCPCP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nhi"),
         Kind::transportFailure, std::nullopt, "", 0},
        {"no response at all", Script::raw(""), Kind::transportFailure, std::nullopt, "", 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = "/case/" + std::to_string(i);
        server.route(path, c.script);
        auto outcome = attempt(makeFetcher(), server.url(path));
        const ResponseProvenance* provenance = nullptr;
        if (!c.error) {
            ASSERT_TRUE(std::holds_alternative<FetchResult>(outcome)) << std::get<HTTPFetchError>(outcome).message();
            const auto& result = std::get<FetchResult>(outcome);
            provenance = &result.provenance;
            EXPECT_EQ(result.source.bytes.size(), c.byteCount);
            EXPECT_EQ(result.source.decodedHTML, c.text);
            EXPECT_EQ(result.source.encoding, c.encoding);
            EXPECT_EQ(result.source.completeness, SourceCapture::Completeness::complete);
        } else {
            ASSERT_TRUE(std::holds_alternative<HTTPFetchError>(outcome));
            const auto& error = std::get<HTTPFetchError>(outcome);
            EXPECT_EQ(error.kind(), *c.error) << error.message();
            if (!c.message.empty()) {
                EXPECT_EQ(error.message(), c.message);
            }
            EXPECT_EQ(bytesOf(error).size(), c.byteCount);
            provenance = error.provenance();
        }
        ASSERT_NE(provenance, nullptr);
        EXPECT_EQ(provenance->origin, ResponseProvenance::Origin::http);
        EXPECT_EQ(provenance->requestedURL, server.url(path));
        EXPECT_EQ(provenance->finalURL, server.url(path));
        EXPECT_EQ(provenance->profile, kProfile);
        EXPECT_EQ(provenance->status, c.status);
        EXPECT_EQ(provenance->headers.empty(), !c.status.has_value());
        EXPECT_FALSE(provenance->rendering);
        if (c.extra) c.extra(*provenance);
    }
}

TEST_F(HTTPFetcherTest, TransportFailureMessageCarriesTheTransportText) {
    server.route("/cut", Script::raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 50\r\n\r\nabc"));
    const auto& error = errorOf(attempt(makeFetcher(), server.url("/cut")));
    const auto* failure = std::get_if<HTTPFetchError::TransportFailure>(&error.value());
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->description.empty());
    EXPECT_EQ(error.message(), "The request failed: " + failure->description);
    EXPECT_EQ(failure->retainedPrefix, bytes("abc"));
}

TEST_F(HTTPFetcherTest, ResponseHeadersAreListedOnePerLineSortedByName) {
    server.route("/h", Script::raw("HTTP/1.1 200 OK\r\nX-B: 1\r\ncontent-type: text/html\r\nAge: 2\r\nx-b: 3\r\n"
                                   "X-Latin: caf\xE9\r\nContent-Length: 2\r\n\r\nok"));
    const auto& result = resultOf(attempt(makeFetcher(), server.url("/h")));
    EXPECT_EQ(result.provenance.headers, (std::vector<HTTPHeader>{{"Age", "2"},
                                                                  {"Content-Length", "2"},
                                                                  {"content-type", "text/html"},
                                                                  {"X-B", "1"},
                                                                  {"x-b", "3"},
                                                                  {"X-Latin", "caf\xC3\xA9"}}));
    EXPECT_EQ(result.provenance.contentType, "text/html");
}

TEST_F(HTTPFetcherTest, FetchedAtIsTheArrivalOfTheFinalResponse) {
    server.route("/slow", Script{}.then(Script::head(200, {"Content-Type: text/html"}, 2) + "ok", 300ms));
    const auto start = std::chrono::system_clock::now();
    const auto& result = resultOf(attempt(makeFetcher(), server.url("/slow")));
    EXPECT_GE(result.provenance.fetchedAt, start + 250ms);

    // A failure at a redirect keeps the creation time, which comes before the server has the request; the
    // redirect's own arrival would come 300 ms after it.
    std::atomic<std::chrono::system_clock::time_point> asked{};
    server.fallback([&](const testing::RecordedRequest& request) -> std::optional<Script> {
        if (request.target != "/slow-redirect") return std::nullopt;
        asked = std::chrono::system_clock::now();
        return Script{}.then(Script::redirect(302, "ftp://x/").steps[0].bytes, 300ms);
    });
    const auto& error = errorOf(attempt(makeFetcher(), server.url("/slow-redirect")));
    EXPECT_EQ(error.kind(), Kind::unsafeRedirect);
    ASSERT_NE(error.provenance(), nullptr);
    EXPECT_LE(error.provenance()->fetchedAt, asked.load());
    EXPECT_EQ(error.provenance()->status, 302);
    server.fallback({});
}

// --- Requests ------------------------------------------------------------------------------------------

TEST_F(HTTPFetcherTest, RequestsCarryTheComputedHeadersAndNoCookies) {
    server.route("/start", Script::response(302, {"Location: /page", "Set-Cookie: session=1; Path=/"}, ""));
    server.route("/page", Script::response(200, {"Content-Type: text/html", "Set-Cookie: other=2"}, "ok"));
    resultOf(attempt(makeFetcher({2, 1000, 3}, {"text/html", "application/xhtml+xml"}), server.url("/start")));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.target);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headerValues("Accept"), std::vector<std::string>{"application/xhtml+xml, text/html"});
        EXPECT_EQ(request.headerValues("User-Agent"), std::vector<std::string>{"Quiverleaf/0.1"});
        EXPECT_TRUE(request.headerValues("Cookie").empty());
        EXPECT_TRUE(request.headerValues("Authorization").empty());
    }
}

TEST_F(HTTPFetcherTest, ProfileHeadersReplaceTheComputedAcceptAndAnEmptySetSendsAnEmptyAccept) {
    server.route("/p", Script::response(200, {"Content-Type: text/plain"}, "ok"));
    RequestProfile profile{"p", "Quiverleaf/0.1", {{"accept", "text/plain"}, {"Accept-Language", "en"}}};
    resultOf(attempt(makeFetcher({2, 1000, 0}, {"text/plain"}, profile), server.url("/p")));

    const auto& error = errorOf(attempt(makeFetcher({2, 1000, 0}, {}), server.url("/p")));
    EXPECT_EQ(error.kind(), Kind::unsupportedContentType);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headerValues("Accept"), std::vector<std::string>{"text/plain"});
    EXPECT_EQ(requests[0].headerValues("Accept-Language"), std::vector<std::string>{"en"});
    EXPECT_EQ(requests[1].headerValues("Accept"), std::vector<std::string>{""});
}

// --- Redirects -----------------------------------------------------------------------------------------

class HTTPFetcherRedirectTest : public HTTPFetcherTest {
protected:
    static constexpr int kStatuses[] = {301, 302, 303, 307, 308};

    // "/hop/N" redirects to "/hop/N-1"; "/hop/0" is the page.
    void SetUp() override {
        server.fallback([](const testing::RecordedRequest& request) -> std::optional<Script> {
            if (!request.target.starts_with("/hop/")) return std::nullopt;
            int n = std::stoi(request.target.substr(5));
            if (n == 0) return Script::response(200, {"Content-Type: text/html"}, "landed");
            return Script::response(kStatuses[n % 5],
                                    {"Location: /hop/" + std::to_string(n - 1), "X-Hop: " + std::to_string(n),
                                     "Content-Type: text/html; charset=utf-8"},
                                    "moved");
        });
    }
};

TEST_F(HTTPFetcherRedirectTest, ChainAtTheLimitIsFollowedAndRecorded) {
    const auto& result = resultOf(attempt(makeFetcher({2, 1000, 3}), server.url("/hop/3")));
    EXPECT_EQ(result.provenance.requestedURL, server.url("/hop/3"));
    EXPECT_EQ(result.provenance.finalURL, server.url("/hop/0"));
    EXPECT_EQ(result.provenance.status, 200);
    ASSERT_EQ(result.provenance.redirects.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& hop = result.provenance.redirects[i];
        EXPECT_EQ(hop.from, server.url("/hop/" + std::to_string(3 - i)));
        EXPECT_EQ(hop.to, server.url("/hop/" + std::to_string(2 - i)));
        EXPECT_EQ(hop.status, kStatuses[(3 - i) % 5]);
        EXPECT_EQ(headerNames(hop.headers),
                  (std::vector<std::string>{"Connection", "Content-Length", "Content-Type", "Location", "X-Hop"}));
    }
    EXPECT_EQ(result.source.decodedHTML, "landed");
}

TEST_F(HTTPFetcherRedirectTest, OneRedirectPastTheLimitFails) {
    struct Case {
        std::int64_t maximumRedirects;
        int start;
    };
    for (auto c : {Case{3, 4}, Case{0, 1}, Case{10, 11}}) {
        SCOPED_TRACE(c.maximumRedirects);
        const auto& error =
            errorOf(attempt(makeFetcher({5, 1000, c.maximumRedirects}), server.url("/hop/" + std::to_string(c.start))));
        EXPECT_EQ(error.kind(), Kind::redirectLimit);
        EXPECT_EQ(error.message(), "The response exceeded the redirect limit.");
        ASSERT_NE(error.provenance(), nullptr);
        const auto& provenance = *error.provenance();
        EXPECT_EQ(std::ssize(provenance.redirects), c.maximumRedirects);
        // The refused redirect response is the one on record.
        EXPECT_EQ(provenance.finalURL, server.url("/hop/1"));
        EXPECT_EQ(provenance.status, kStatuses[1]);
        EXPECT_EQ(provenance.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(headerValue(provenance.headers, "x-hop"), "1");
    }
}

TEST_F(HTTPFetcherTest, RedirectLoopEndsAtTheLimit) {
    server.route("/loop", Script::redirect(302, "/loop"));
    server.route("/self", Script::redirect(307, ""));
    for (const char* path : {"/loop", "/self"}) {
        SCOPED_TRACE(path);
        const auto& error = errorOf(attempt(makeFetcher({2, 1000, 5}), server.url(path)));
        EXPECT_EQ(error.kind(), Kind::redirectLimit);
        ASSERT_NE(error.provenance(), nullptr);
        EXPECT_EQ(error.provenance()->redirects.size(), 5u);
    }
}

TEST_F(HTTPFetcherTest, UnsafeRedirectDestinations) {
    const std::string port = std::to_string(server.port());
    const std::vector<std::string> locations = {
        "ftp://127.0.0.1/file", "http://user@127.0.0.1:" + port + "/x", "http://user:secret@127.0.0.1:" + port + "/x",
        "http:///no-host",      "mailto:someone@example.com",           "/control\x01character",
        "javascript:alert(1)",
    };
    for (std::size_t i = 0; i < locations.size(); ++i) {
        SCOPED_TRACE(locations[i]);
        const std::string path = "/unsafe/" + std::to_string(i);
        server.route(path, Script::redirect(301, locations[i]));
        // Also when the redirect limit is reached at the same redirect.
        for (std::int64_t maximumRedirects : {3, 0}) {
            const auto& error = errorOf(attempt(makeFetcher({2, 1000, maximumRedirects}), server.url(path)));
            EXPECT_EQ(error.kind(), Kind::unsafeRedirect);
            EXPECT_EQ(error.message(), "The redirect destination is unsupported or contains credentials.");
            ASSERT_NE(error.provenance(), nullptr);
            EXPECT_TRUE(error.provenance()->redirects.empty());
            EXPECT_EQ(error.provenance()->status, 301);
            EXPECT_EQ(error.provenance()->finalURL, server.url(path));
        }
    }
    EXPECT_EQ(server.requests().size(), 2 * locations.size());
}

TEST_F(HTTPFetcherTest, LocationWithSpacesIsFollowedPercentEncoded) {
    server.route("/spaces", Script::redirect(302, "/a b?c d"));
    server.route("/a%20b?c%20d", Script::response(200, {"Content-Type: text/html"}, "ok"));
    const auto& result = resultOf(attempt(makeFetcher(), server.url("/spaces")));
    ASSERT_EQ(result.provenance.redirects.size(), 1u);
    EXPECT_EQ(result.provenance.redirects[0].to, server.url("/a%20b?c%20d"));
    EXPECT_EQ(result.provenance.finalURL, server.url("/a%20b?c%20d"));
}

TEST_F(HTTPFetcherTest, RedirectThenTransportFailureKeepsTheHopWithoutStatus) {
    server.route("/to-cut", Script::redirect(302, "/cut"));
    server.route("/cut", Script::raw("HTTP/1.1 200"));
    const auto& error = errorOf(attempt(makeFetcher(), server.url("/to-cut")));
    EXPECT_EQ(error.kind(), Kind::transportFailure);
    ASSERT_NE(error.provenance(), nullptr);
    EXPECT_EQ(error.provenance()->redirects.size(), 1u);
    EXPECT_EQ(error.provenance()->finalURL, server.url("/cut"));
    EXPECT_EQ(error.provenance()->status, std::nullopt);
    EXPECT_TRUE(error.provenance()->headers.empty());
}

// --- Transport failures, time and cancellation ---------------------------------------------------------

int closedPort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

TEST_F(HTTPFetcherTest, ClosedPortIsATransportFailureBeforeAnyResponse) {
    auto start = std::chrono::system_clock::now();
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    const auto& error = errorOf(attempt(makeFetcher(), url));
    auto end = std::chrono::system_clock::now();
    EXPECT_EQ(error.kind(), Kind::transportFailure);
    EXPECT_TRUE(error.message().starts_with("The request failed: ")) << error.message();
    ASSERT_NE(error.provenance(), nullptr);
    const auto& provenance = *error.provenance();
    EXPECT_EQ(provenance.status, std::nullopt);
    EXPECT_TRUE(provenance.headers.empty());
    EXPECT_EQ(provenance.contentType, std::nullopt);
    EXPECT_EQ(provenance.finalURL, url);
    EXPECT_GE(provenance.fetchedAt, start);
    EXPECT_LE(provenance.fetchedAt, end);
    EXPECT_TRUE(bytesOf(error).empty());
}

TEST_F(HTTPFetcherTest, TrickleIsEndedByTheTimeout) {
    // Ten seconds of body: only the timeout ends the transfer before all of it has come.
    Script trickle = Script::raw(Script::head(200, {"Content-Type: text/html"}, 100));
    trickle.trickle(std::string(100, 'x'), 100ms);
    server.route("/trickle", trickle);
    const auto& error = errorOf(attempt(makeFetcher({0.5, 1000, 0}), server.url("/trickle")));
    EXPECT_EQ(error.kind(), Kind::transportFailure);
    ASSERT_NE(error.provenance(), nullptr);
    EXPECT_EQ(error.provenance()->status, 200);
    EXPECT_GT(bytesOf(error).size(), 0u);
    EXPECT_LT(bytesOf(error).size(), 100u);
}

TEST_F(HTTPFetcherTest, TimeoutCoversEveryRedirectHop) {
    // Each hop answers well within the timeout, but together they take far longer: twenty hops of 250 ms each
    // against a timeout of one second, which at most four fit into.
    server.fallback([](const testing::RecordedRequest& request) -> std::optional<Script> {
        if (!request.target.starts_with("/slow/")) return std::nullopt;
        int n = std::stoi(request.target.substr(6));
        return Script{}.then(Script::redirect(302, "/slow/" + std::to_string(n + 1)).steps[0].bytes, 250ms);
    });
    const auto& error = errorOf(attempt(makeFetcher({1.0, 1000, 20}), server.url("/slow/0")));
    EXPECT_EQ(error.kind(), Kind::transportFailure);
    ASSERT_NE(error.provenance(), nullptr);
    EXPECT_GE(error.provenance()->redirects.size(), 1u);
    EXPECT_LE(error.provenance()->redirects.size(), 4u);
}

TEST_F(HTTPFetcherTest, StopEndsAStalledTransferPromptly) {
    server.route("/stall", Script::raw(Script::head(200, {"Content-Type: text/html"}, 100) + "partial").hold());
    std::stop_source stop;
    // The stop comes while the transfer stalls. Did it not reach the transfer, the timeout would end it with a
    // transport failure.
    std::jthread stopper([&] {
        testing::waitUntil([&] { return !server.requests().empty(); });
        stop.request_stop();
    });
    EXPECT_THROW(makeFetcher({30, 1000, 0}).fetch(server.url("/stall"), stop.get_token()), CancellationError);
}

TEST_F(HTTPFetcherTest, StopBeforeTheCallSendsNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(makeFetcher().fetch(server.url("/anything"), stop.get_token()), CancellationError);
    // The server takes connections in the order they came: once a later fetch is answered, an earlier
    // connection would have been taken too.
    server.route("/later", Script::response(200, {"Content-Type: text/html"}, "<p>later</p>"));
    makeFetcher().fetch(server.url("/later"));
    EXPECT_EQ(server.connectionCount(), 1u);
}

// --- Hostile servers -----------------------------------------------------------------------------------

TEST_F(HTTPFetcherTest, CompressedBodyCountsDecodedBytes) {
    const std::string bomb = gzipOfRepeatedByte('a', 20'000'000);
    ASSERT_LT(bomb.size(), 200'000u);
    // Declared as its compressed size, under the limit; undeclared, sent until the connection closes.
    server.route("/bomb", Script::response(200, {"Content-Type: text/html", "Content-Encoding: gzip"}, bomb));
    server.route(
        "/bomb-undeclared",
        Script::raw(Script::head(200, {"Content-Type: text/html", "Content-Encoding: gzip"}, std::nullopt) + bomb));
    for (const char* path : {"/bomb", "/bomb-undeclared"}) {
        SCOPED_TRACE(path);
        const auto& error = errorOf(attempt(makeFetcher({5, 200'000, 0}), server.url(path)));
        EXPECT_EQ(error.kind(), Kind::responseTooLarge);
        EXPECT_EQ(bytesOf(error), Bytes(200'000, 'a'));
    }

    server.route("/small", Script::response(200, {"Content-Type: text/html", "Content-Encoding: gzip"},
                                            gzipOfRepeatedByte('b', 5000)));
    const auto& result = resultOf(attempt(makeFetcher({5, 5000, 0}), server.url("/small")));
    EXPECT_EQ(result.source.decodedHTML, std::string(5000, 'b'));
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    auto encodings = requests.back().header("Accept-Encoding");
    ASSERT_TRUE(encodings);
    EXPECT_NE(encodings->find("gzip"), std::string::npos);
}

TEST_F(HTTPFetcherTest, ManyResponseHeadersAreKept) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n";
    for (int i = 0; i < 10'000; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
    server.route("/many", Script::raw(head + "\r\nok"));
    const auto& result = resultOf(attempt(makeFetcher(), server.url("/many")));
    EXPECT_EQ(result.provenance.headers.size(), 10'002u);
}

TEST_F(HTTPFetcherTest, HeaderLinesPastTheTransportsBoundAreTooLarge) {
    const std::string huge(1 << 20, 'h');
    const std::string head200 = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one 1 MiB field line", head200 + "X-Huge: " + huge + "\r\nContent-Length: 2\r\n\r\nok"},
        {"a 1 MiB status line", "HTTP/1.1 200 " + huge + "\r\nContent-Type: text/html\r\n\r\nok"},
        {"a 1 MiB interim head", "HTTP/1.1 103 Early Hints\r\nLink: " + huge + "\r\n\r\n" + head200 +
                                     "Content-Length: 2\r\n\r\nok"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const std::string path = "/huge/" + std::to_string(i);
        server.route(path, Script::raw(cases[i].second));
        const auto& error = errorOf(attempt(makeFetcher(), server.url(path)));
        EXPECT_EQ(error.kind(), Kind::responseTooLarge) << error.message();
        EXPECT_EQ(error.message(),
                  "The response exceeded the size limit. A bounded prefix was retained as error evidence.");
        ASSERT_NE(error.provenance(), nullptr);
        EXPECT_LE(bytesOf(error).size(), 1000u);
    }
}

}  // namespace HTTPFetcherTests
}  // namespace quiverbed
