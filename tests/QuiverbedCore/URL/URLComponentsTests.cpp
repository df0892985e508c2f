/*
 * Holds the URL parser to three promises: a text is split into components exactly as written,
 * composing the components gives the text back, and malformed references yield nullopt. Separate
 * rows pin what percentEncodeURLText escapes and that its output is stable. The last test uses
 * uriparser as the judge of parsePreparedURLComponents, first on chosen rows, then on generated
 * texts. The two parsers differ in strictness: parseURLComponents keeps a space in a path, while
 * parsePreparedURLComponents must refuse "x:/a b".
 */
#include "QuiverbedCore/URL/URLComponents.h"

#include <gtest/gtest.h>
#include <uriparser/Uri.h>

#include <optional>
#include <string>
#include <vector>

#include "GeneratedURLReferences.h"

namespace quiverbed {
namespace URLComponentsTests {

using std::nullopt;

struct ParseCase {
    std::string text;
    URLComponents expected;
};

// scheme, user, password, host, port, path, query, fragment
const std::vector<ParseCase> kParseCases = {
    {"https://user:pw@Example.COM:8080/a/b?q=1#f", {"https", "user", "pw", "Example.COM", "8080", "/a/b", "q=1", "f"}},
    {"mailto:a@b", {"mailto", nullopt, nullopt, nullopt, nullopt, "a@b", nullopt, nullopt}},
    {"https:///x", {"https", nullopt, nullopt, "", nullopt, "/x", nullopt, nullopt}},
    {"http://", {"http", nullopt, nullopt, "", nullopt, "", nullopt, nullopt}},
    {"a#", {"", nullopt, nullopt, nullopt, nullopt, "a", nullopt, ""}},
    {"http://a?", {"http", nullopt, nullopt, "a", nullopt, "", "", nullopt}},
    {"http://[2001:db8::1]:8080/x", {"http", nullopt, nullopt, "[2001:db8::1]", "8080", "/x", nullopt, nullopt}},
    {"http://[v7.a:b]/", {"http", nullopt, nullopt, "[v7.a:b]", nullopt, "/", nullopt, nullopt}},
    {"http://127.0.0.1/", {"http", nullopt, nullopt, "127.0.0.1", nullopt, "/", nullopt, nullopt}},
    {"http://a:/", {"http", nullopt, nullopt, "a", "", "/", nullopt, nullopt}},
    {"http://u@h", {"http", "u", nullopt, "h", nullopt, "", nullopt, nullopt}},
    {"http://:@h", {"http", "", "", "h", nullopt, "", nullopt, nullopt}},
    {"http://u:p:q@h", {"http", "u", "p:q", "h", nullopt, "", nullopt, nullopt}},
    {"http://a//b", {"http", nullopt, nullopt, "a", nullopt, "//b", nullopt, nullopt}},
    {"//h/p", {"", nullopt, nullopt, "h", nullopt, "/p", nullopt, nullopt}},
    {"/x?y", {"", nullopt, nullopt, nullopt, nullopt, "/x", "y", nullopt}},
    {"", {"", nullopt, nullopt, nullopt, nullopt, "", nullopt, nullopt}},
    {"x:?#", {"x", nullopt, nullopt, nullopt, nullopt, "", "", ""}},
    {"x:a:b", {"x", nullopt, nullopt, nullopt, nullopt, "a:b", nullopt, nullopt}},
    // Kept as written: escapes untouched, including one that is not valid, and characters that need escaping.
    {"HTTP://%41b.com/%7e?%zz#%", {"HTTP", nullopt, nullopt, "%41b.com", nullopt, "/%7e", "%zz", "%"}},
    {"http://a b/c d?é", {"http", nullopt, nullopt, "a b", nullopt, "/c d", "é", nullopt}},
    {"http://x@y@z/", {"http", "x@y", nullopt, "z", nullopt, "/", nullopt, nullopt}},
    {"x:/a?b?c#d#e?", {"x", nullopt, nullopt, nullopt, nullopt, "/a", "b?c", "d#e?"}},
    {"http://a/[1]?[2]", {"http", nullopt, nullopt, "a", nullopt, "/[1]", "[2]", nullopt}},
};

TEST(URLComponents, TakesApartAsWrittenAndComposesBack) {
    for (const auto& row : kParseCases) {
        SCOPED_TRACE(row.text);
        auto components = parseURLComponents(row.text);
        // Stops the test here on a failed parse, because the lines below dereference the optional.
        ASSERT_TRUE(components.has_value());
        EXPECT_EQ(*components, row.expected);
        EXPECT_EQ(composeURL(*components), row.text);
    }
}

// These must fail even in the lenient parser, which otherwise accepts unescaped characters. In "a
// b:c" the space rules out a scheme, and a relative path may not hold a colon in its first
// segment.
TEST(URLComponents, RejectsWhatIsNotAURIReference) {
    for (std::string text : {
             "http://[::1",       // unclosed IP literal
             "http://[zz]/",      // not an address
             "http://[::1]x/",    // junk after the literal
             "http://a]/",        // stray bracket in a host
             "http://a:b/",       // port not a number
             "http://a:1:2/",     // two ports
             "1http://x",         // a scheme starts with a letter
             ":x",                // empty scheme
             "ht tp://x",         // space in the scheme
             "é:x",               // non-ASCII scheme
             "a b:c",             // neither a scheme nor a relative path
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseURLComponents(text), nullopt);
    }
}

TEST(URLComponents, PercentEncodesOnlyWhatTheSyntaxForbids) {
    struct Row {
        std::string text;
        std::string encoded;
    };
    // A percent sign survives only before two hex digits, so "%zz" becomes "%25zz" while "%7e"
    // stays, lower case included. Brackets stay only around an IP literal. The last @ of the
    // authority ends the user part, so the earlier one in "a@b[c]@h" turns into %40, and a second
    // # inside the fragment into %23. The row with control characters passes its length, since a
    // plain literal would end at the NUL.
    const std::vector<Row> rows = {
        {"a b", "a%20b"},
        {"/café", "/caf%C3%A9"},
        {"%41%7e%zz%4%", "%41%7e%25zz%254%25"},
        {"/\"<>\\^`{|}", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {std::string("\x01\t\x7F\0", 4), "%01%09%7F%00"},
        {"/p[1]?q[]=1#f[2]#g", "/p%5B1%5D?q%5B%5D=1#f%5B2%5D%23g"},
        {"http://a@b[c]@h/", "http://a%40b%5Bc%5D@h/"},
        {"http://[2001:db8::1]:80/[x]", "http://[2001:db8::1]:80/%5Bx%5D"},
        {"http://caf\xC3\xA9.fr/", "http://caf%C3%A9.fr/"},
        // Everything RFC 3986 allows goes through untouched.
        {"HTTP://u:p@H:1/a-._~!$&'()*+,;=:@/?/?#/?:@", "HTTP://u:p@H:1/a-._~!$&'()*+,;=:@/?/?#/?:@"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(percentEncodeURLText(row.text), row.encoded);
        // Encoding twice must change nothing: "a%20b" may not grow into "a%2520b".
        EXPECT_EQ(percentEncodeURLText(row.encoded), row.encoded);
        // So a prepared text parses the same without being prepared again.
        EXPECT_EQ(parsePreparedURLComponents(row.encoded), parseURLComponents(row.encoded));
    }
}

// uriparser's own verdict on a text as it stands.
bool uriparserAccepts(const std::string& text) {
    // Only the verdict is used; the error position is received and not read. The end is passed as
    // a pointer, so the text's length decides where parsing stops.
    UriUriA uri;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriExA(&uri, text.c_str(), text.c_str() + text.size(), &errorPosition) != URI_SUCCESS) {
        return false;
    }
    // The single-URI call releases what it allocated when it fails, so only a successful parse
    // leaves members to free.
    uriFreeUriMembersA(&uri);
    return true;
}

// Common shapes are read off the grammar without the full parser; both must give one verdict.
TEST(URLComponents, ReadsTheGrammarAsTheFullParserDoes) {
    const std::vector<std::pair<std::string, bool>> rows = {
        {"https://example.com:8080/a/b;p=1?q=1&r=%C3%A9#f/?:@", true},
        {"/a/b/../c?x", true},
        {"../a:b", true},
        {"#f", true},
        {"mailto:a@b.c", true},
        {"a:b", true},
        {"", true},
        {"a:b/c:d", true},
        {"//1.2.3.4:0/", true},
        {"//256.1.1.1/", true},
        {"http://a:/", true},
        {"https:///x", true},
        {"//u@h/", true},
        {"//[::1]/", true},
        {"a%41b%c3%a9", true},
        {":x", false},
        {"1a:b", false},
        {"a+:x", true},
        {"a_b:x", false},
        {"%4", false},
        {"/%zz", false},
        {"#a#b", false},
        {"?q#f[1]", false},
        {"/a[1]", false},
        {"//a b/", false},
        {"//h:8a/", false},
        {"//h:1:2/", false},
        {"//h%/", false},
        {"x:/a b", false},
    };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text);
        // Checks the expected column against uriparser too, so a mismatch shows whether the row or
        // our parser is off.
        EXPECT_EQ(uriparserAccepts(text), valid);
        EXPECT_EQ(parsePreparedURLComponents(text).has_value(), valid);
    }
    // The generator is deterministic, so a failing text turns up again on the next run.
    for (const auto& reference : testing::generatedURLReferences(20000)) {
        // Each text is tried raw and encoded: escaping removes forbidden characters that would end
        // the parse early, which lets the second try reach deeper grammar rules.
        for (const std::string& text : {reference, percentEncodeURLText(reference)}) {
            SCOPED_TRACE(text);
            // Asserts instead of expecting, so one disagreement ends the test rather than flooding
            // the log from up to 40000 comparisons.
            ASSERT_EQ(parsePreparedURLComponents(text).has_value(), uriparserAccepts(text));
        }
    }
}

}  // namespace URLComponentsTests
}  // namespace quiverbed
