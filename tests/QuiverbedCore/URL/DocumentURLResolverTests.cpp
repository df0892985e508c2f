/*
 * Checks how a reference found in a document is turned into an absolute URL and sorted into a
 * kind. Two layers are covered: the static resolvedURL, which combines two texts, and a resolver
 * object, which is built from the document URL and an optional base href, settles its effective
 * base once and then resolves any number of references. The first tables state results outright.
 * The later tests run many references against several documents and compare the resolver with a
 * slower route made of the public functions, so a change to one route shows up as a disagreement.
 */
#include "QuiverbedCore/URL/DocumentURLResolver.h"

#include <gtest/gtest.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/URLComponents.h"

#include <optional>
#include <string>
#include <vector>

#include "GeneratedURLReferences.h"

namespace quiverbed {
namespace DocumentURLResolverTests {

using std::nullopt;
using Kind = ResolvedReference::Kind;

struct ReferenceCase {
    std::string reference;
    bool asResource;
    // Empty in the tables for script actions and invalid references; the other kinds carry a URL.
    std::optional<std::string> url;
    Kind kind;
};

// The expected value repeats the reference exactly as given, so white space that is trimmed for
// resolving still has to be present in the recorded reference.
void expectResolves(const DocumentURLResolver& resolver, const std::vector<ReferenceCase>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE("reference \"" + row.reference + "\"" + (row.asResource ? " as resource" : ""));
        EXPECT_EQ(resolver.resolve(row.reference, row.asResource),
                  (ResolvedReference{row.reference, row.url, row.kind}));
    }
}

class DocumentWithQueryAndFragment : public ::testing::Test {
protected:
    // The capitals are deliberate: scheme and host have to reach the result as written, while the
    // scheme is still recognised as HTTP.
    DocumentURLResolver resolver{"HTTPS://Example.COM/a/b/c?q=1#f", nullopt};
};

// White space is trimmed at the ends only, so "\tg\t" resolves like g, but a tab inside
// "java\tscript:x" makes the reference invalid. An empty reference keeps the document's query and
// drops its fragment; a bare "?" replaces the query with an empty one. Climbing above the root
// stays at the root.
TEST_F(DocumentWithQueryAndFragment, ResolvesPageReferences) {
    // The resource flag turns only HTTP results from navigation into resource; a data URL stays a
    // non-HTTP action and a script stays a script action.
    expectResolves(resolver, {
        {"", false, "HTTPS://Example.COM/a/b/c?q=1", Kind::documentNavigation},
        {"", true, "HTTPS://Example.COM/a/b/c?q=1", Kind::resource},
        {"#x", false, "HTTPS://Example.COM/a/b/c?q=1#x", Kind::documentNavigation},
        {"#", false, "HTTPS://Example.COM/a/b/c?q=1#", Kind::documentNavigation},
        {"?", false, "HTTPS://Example.COM/a/b/c?", Kind::documentNavigation},
        {"//Other.org/p", false, "HTTPS://Other.org/p", Kind::documentNavigation},
        {"//Other.org/p", true, "HTTPS://Other.org/p", Kind::resource},
        {"../../../g", false, "HTTPS://Example.COM/g", Kind::documentNavigation},
        {".", false, "HTTPS://Example.COM/a/b/", Kind::documentNavigation},
        {"..", false, "HTTPS://Example.COM/a/", Kind::documentNavigation},
        {"./d/./../e/.", false, "HTTPS://Example.COM/a/b/e/", Kind::documentNavigation},
        {"  JavaScript:x", false, nullopt, Kind::scriptAction},
        {"javascript:void(0)", true, nullopt, Kind::scriptAction},
        {"java\tscript:x", false, nullopt, Kind::invalid},
        {"mailto:", false, "mailto:", Kind::nonHTTPAction},
        {"MAILTO:a@b.c?subject=Hi", false, "MAILTO:a@b.c?subject=Hi", Kind::nonHTTPAction},
        {"tel:+1-555-0100", false, "tel:+1-555-0100", Kind::nonHTTPAction},
        {"data:text/plain,hi there", true, "data:text/plain,hi%20there", Kind::nonHTTPAction},
        {"https:///x", false, nullopt, Kind::invalid},
        {"https:///x", true, nullopt, Kind::invalid},
        {"http:g", false, nullopt, Kind::invalid},
        {"/café", false, "HTTPS://Example.COM/caf%C3%A9", Kind::documentNavigation},
        {"a b", false, "HTTPS://Example.COM/a/b/a%20b", Kind::documentNavigation},
        {"http://[2001:db8::1]:8080/x", false, "http://[2001:db8::1]:8080/x", Kind::documentNavigation},
        {" \n\r\n  ", false, "HTTPS://Example.COM/a/b/c?q=1", Kind::documentNavigation},
        {"\tg\t", false, "HTTPS://Example.COM/a/b/g", Kind::documentNavigation},
        {"g\x7Fh", false, nullopt, Kind::invalid},
        {"g\u0085h", false, "HTTPS://Example.COM/a/b/g%C2%85h", Kind::documentNavigation},
        // U+00A0 is not HTML whitespace: it stays and gets escaped.
        {"\u00A0g", false, "HTTPS://Example.COM/a/b/%C2%A0g", Kind::documentNavigation},
        {"http://[::1", false, nullopt, Kind::invalid},
        {"http://a:port/", false, nullopt, Kind::invalid},
    });
}

// RFC 3986 section 5.4, normal and abnormal examples, strict resolution.
TEST(DocumentURLResolverRFC3986, ReferenceResolutionExamples) {
    const std::string base = "http://a/b/c/d;p?q";
    // A relative path replaces the last segment of the base, here d;p, before dot segments are
    // removed: "../g" becomes /b/c/../g and then /b/g. Dots in a query or fragment are left alone.
    // Under strict resolution "http:g" keeps its own scheme and borrows nothing from the base.
    const std::vector<std::pair<std::string, std::string>> examples = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : examples) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(DocumentURLResolver::resolvedURL(reference, base), expected);
    }
}

TEST(DocumentURLResolverResolvedURL, KeepsTextAsWritten) {
    struct Row {
        std::string base;
        std::string reference;
        std::optional<std::string> expected;
    };
    // Valid escapes keep their spelling and a stray percent sign becomes %25, so "%7e%zz" gives
    // "%7e%25zz". Brackets are escaped in a path or query but stay in a bracketed host. For ".//b"
    // on "x:/", removing the dot would leave a path starting with two slashes, so "/." is put in
    // front of it.
    const std::vector<Row> rows = {
        {"https://Example.COM", "", "https://Example.COM"},
        {"https://Example.COM", "?a", "https://Example.COM?a"},
        {"https://Example.COM", "g", "https://Example.COM/g"},
        {"HTTP://127.000.0.1:080/x", "y", "HTTP://127.000.0.1:080/y"},
        {"http://u:p@a/x", "y", "http://u:p@a/y"},
        {"http://a/", "http://a//b", "http://a//b"},
        {"http://a/", "//B//c/../d", "http://B//d"},
        {"http://a/", "%7e%zz", "http://a/%7e%25zz"},
        {"http://a/", "a\\b", "http://a/a%5Cb"},
        {"http://a/", "p[1]?q[]#a#b", "http://a/p%5B1%5D?q%5B%5D#a%23b"},
        {"http://a/", "//[v7.x]/", "http://[v7.x]/"},
        {"http://a/", "//caf\xC3\xA9.fr", "http://caf%C3%A9.fr"},
        // The base is prepared the same way as the reference.
        {"http://a/caf\xC3\xA9 x/", "g", "http://a/caf%C3%A9%20x/g"},
        {"http://a/p#f", "#a#b", "http://a/p#a%23b"},
        // Dot segments only go for the paths the reference contributes.
        {"x:/a/./b/../c", "#f", "x:/a/./b/../c#f"},
        {"x:/a/./b/../c", "?q", "x:/a/./b/../c?q"},
        {"x:/a/./b/../c", "d", "x:/a/d"},
        {"http://a/b", "HTTP://B/./c/../d", "HTTP://B/d"},
        // Paths without an authority.
        {"about:blank", "#top", "about:blank#top"},
        {"about:blank", "x", "about:x"},
        {"x:a/b", "..", "x:/"},
        {"x:/a/b", "..", "x:/"},
        {"x:", "a", "x:a"},
        {"x:/", ".//b", "x:/.//b"},  // "x://b" would name a host
        {"x:/a", "x:/.//b", "x:/.//b"},
        {"file:///x", "y", "file:///y"},
        {"file:///x", "//", "file://"},
        {"mailto:a@b", "c", "mailto:c"},
        // A base without a scheme resolves nothing but the empty reference.
        {"/relative/path#f", "", "/relative/path"},
        {"/relative/path", "g", nullopt},
        {"/relative/path", "http://a/", nullopt},
        // An unparseable base gives nothing at all.
        {"http://[::1/x#f", "", nullopt},
        {"http://[::1/x", "g", nullopt},
        {"http://[::1/x", "https://b/", nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base + " + " + row.reference);
        EXPECT_EQ(DocumentURLResolver::resolvedURL(row.reference, row.base), row.expected);
    }
}

TEST(DocumentURLResolverResolvedURL, ManyDotSegments) {
    std::string climb;
    // Each round enters x, leaves it and climbs one level more, so the path reaches the root early
    // and then stays there. With 300000 segments, recursion for each segment or a fresh scan of
    // the whole path would be felt.
    for (int i = 0; i < 100000; ++i) climb += "x/../../";
    EXPECT_EQ(DocumentURLResolver::resolvedURL(climb + "g", "http://a/b/c/d"), "http://a/g");
}

TEST(DocumentURLResolverBase, BaseHrefIsTrimmedResolvedAndCheckedForHTTP) {
    struct Row {
        // No value means the document has no base href, which differs from an empty one: without
        // it the document URL is kept with its fragment, while an empty one is resolved like any
        // reference and loses "#frag".
        std::optional<std::string> baseHref;
        std::string effectiveBaseURL;
        bool rejected;
    };
    const std::string finalURL = "https://Example.COM/a/b?q#frag";
    // A base is accepted only if it resolves to an HTTP URL with a host. Otherwise the resolver
    // falls back to the whole document URL and reports the rejection, as for "http:sub/", which
    // has its own scheme but no host.
    const std::vector<Row> rows = {
        {nullopt, finalURL, false},
        {"", "https://Example.COM/a/b?q", false},
        {" \t\n", "https://Example.COM/a/b?q", false},
        {"/sub/", "https://Example.COM/sub/", false},
        {"  HTTP://Other.ORG/x/#b  ", "HTTP://Other.ORG/x/#b", false},
        {"mailto:x", finalURL, true},
        {"javascript:alert(1)", finalURL, true},
        {"http://[::1", finalURL, true},
        {"https://other.org/\x01x/", finalURL, true},
        {"https:///x", finalURL, true},
        {"http:sub/", finalURL, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.baseHref.value_or("(none)"));
        DocumentURLResolver resolver(finalURL, row.baseHref);
        EXPECT_EQ(resolver.finalURL(), finalURL);
        EXPECT_EQ(resolver.effectiveBaseURL(), row.effectiveBaseURL);
        EXPECT_EQ(resolver.baseWasRejected(), row.rejected);
    }
}

TEST(DocumentURLResolverBase, ReferencesResolveAgainstTheAcceptedBase) {
    DocumentURLResolver resolver("https://example.com/a/b", "/sub/#x");
    expectResolves(resolver, {
        {"g", false, "https://example.com/sub/g", Kind::documentNavigation},
        {"", false, "https://example.com/sub/", Kind::documentNavigation},
        {"#y", false, "https://example.com/sub/#y", Kind::documentNavigation},
    });
}

TEST(DocumentURLResolverBase, NonHTTPDocument) {
    // Even an empty base href is rejected: the document URL itself is not HTTP.
    DocumentURLResolver resolver("file:///home/a.html#top", "");
    EXPECT_TRUE(resolver.baseWasRejected());
    EXPECT_EQ(resolver.effectiveBaseURL(), "file:///home/a.html#top");
    // The kind follows the resolved URL and not the document, so an absolute https reference
    // counts as navigation even from a file.
    expectResolves(resolver, {
        {"b.html", false, "file:///home/b.html", Kind::nonHTTPAction},
        {"", false, "file:///home/a.html", Kind::nonHTTPAction},
        {"https://x.org/", false, "https://x.org/", Kind::documentNavigation},
    });
}

TEST(DocumentURLResolverBase, UnparseableDocumentURLResolvesNothing) {
    // An absolute reference would not need the base, yet it too is invalid here, and the valid
    // base href does not rescue the document.
    DocumentURLResolver resolver("http://[::1/doc", "https://example.com/");
    EXPECT_TRUE(resolver.baseWasRejected());
    EXPECT_EQ(resolver.effectiveBaseURL(), "http://[::1/doc");
    expectResolves(resolver, {
        {"", false, nullopt, Kind::invalid},
        {"g", false, nullopt, Kind::invalid},
        {"https://example.com/", false, nullopt, Kind::invalid},
    });
}

TEST(DocumentURLResolverBase, SchemelessDocumentURL) {
    // The empty reference needs nothing composed and returns the document URL. For "g" there is no
    // scheme to give the result, so it has no URL.
    DocumentURLResolver resolver("/only/a/path", nullopt);
    expectResolves(resolver, {
        {"", false, "/only/a/path", Kind::nonHTTPAction},
        {"g", false, nullopt, Kind::invalid},
    });
}

// The resolver keeps its base parsed and classifies from the components it composed; the plain way resolves
// the text against the base text and parses the result again. Both must give the same reference.
ResolvedReference resolvedThePlainWay(const DocumentURLResolver& resolver, const std::string& reference,
                                      bool asResource) {
    // Starts out invalid and without a URL, so the paths that set nothing need no handling of
    // their own.
    ResolvedReference plain{reference, nullopt, Kind::invalid};
    // Trimmed only for resolving; the recorded reference above keeps its white space.
    auto url = DocumentURLResolver::resolvedURL(trimHTMLWhitespace(reference), resolver.effectiveBaseURL());
    auto components = url ? parseURLComponents(*url) : nullopt;
    if (!components) return plain;
    const std::string scheme = toASCIILowercase(components->scheme);
    if (scheme == "javascript") {
        // The URL stays unset for scripts, although one was resolved.
        plain.kind = Kind::scriptAction;
    } else if (DocumentURLResolver::isHTTPURL(*url)) {
        plain.kind = asResource ? Kind::resource : Kind::documentNavigation;
        plain.url = url;
    } else if (scheme != "http" && scheme != "https") {
        // Reached only for other schemes. An http or https URL without a host, such as "http:g",
        // fits none of the branches and stays invalid.
        plain.kind = Kind::nonHTTPAction;
        plain.url = url;
    }
    return plain;
}

// Document URLs (with their base href) and references that probe the corners of resolution.
const std::vector<std::pair<std::string, std::optional<std::string>>> kDocuments = {
    {"https://Example.COM/a/b/c?q=1#f", nullopt},
    {"https://example.com/a/b", "//Other.ORG/base/dir/?bq#bf"},
    {"https://bücher.example/caf\xC3\xA9 x/p?q r#f g", nullopt},
    {"http://u:p@[2001:db8::1]:8080/x/", nullopt},
    {"file:///home/a.html#top", ""},
    {"x:/a/./b/../c", nullopt},
    {"about:blank", nullopt},
    {"/only/a/path#f", nullopt},
    {"http://[::1/doc", nullopt},
    {"https:///nohost", nullopt},
};
// No results are listed, since the tests below only compare two routes. Many entries are near
// misses: ":x" has an empty scheme and "1a:b" one that starts with a digit, so neither begins with
// a valid scheme, while "//@h" has empty user information and "///x" an empty host.
const std::vector<std::string> kReferences = {
    "", "  \n\t ", "g", "./g", "g/", "/g", "../../../../g", "g/../../..", "..//..//g", "./d/./../e/.", ".", "..",
    "?y", "?", "#s", "#", "#a#b", "g?y#s", "g?y/./x#s/../x", "//g", "//Other.org", "//u:p@h:81/p", "//@h",
    "//[::1]/x", "//[::1", "//[v7.x]/", "//a:port/", "///x", "https:///x", "http:g", "HTTP://B/./c/../d",
    "//bücher.example/p", "http://xn--bcher-kva.example/", "//caf\xC3\xA9.fr", "%7e%zz", "%41%",
    "/%2e%2e/x", "a b", " a b ", "/caf\xC3\xA9", "?q=\xC3\xA9 \xE2\x82\xAC", "\xC2\xA0g", "g\xC2\x85h",
    "a\\b", "\\\\evil.com\\p", "/\\evil.com", "p[1]?q[]#f[2]", "\"<>^`{|}", "g\th", "g\x7Fh",
    "java\tscript:x", "  JavaScript:alert(1)", "javascript:", "JAVASCRIPT://x", "data:text/plain,hi there",
    "data:image/png;base64,iVBOR=", "mailto:a@b.c?subject=Hi", "MAILTO:", "tel:+1-555-0100", "x:", "a:b",
    ":x", "1a:b", "ht tp://x", "\xC3\xA9:x", "x:/.//b", ".//b", "//", "?#", "http://a//b", "g;x=1/../y",
};
// The written references above and many generated ones.
std::vector<std::string> probedReferences() {
    std::vector<std::string> references = kReferences;
    for (auto& reference : testing::generatedURLReferences(3000)) references.push_back(std::move(reference));
    return references;
}

TEST(DocumentURLResolverResolve, AgreesWithResolvingTheTextAndParsingTheResult) {
    // Built once and shared by the ten documents, since each reference is tried against each of
    // them.
    const auto references = probedReferences();
    for (const auto& [finalURL, baseHref] : kDocuments) {
        const DocumentURLResolver resolver(finalURL, baseHref);
        for (const auto& reference : references) {
            for (bool asResource : {false, true}) {
                SCOPED_TRACE(finalURL + " + \"" + reference + "\"" + (asResource ? " as resource" : ""));
                // An assertion rather than an expectation: it leaves the test at the first
                // disagreement, where one fault could otherwise print thousands of failures.
                ASSERT_EQ(resolver.resolve(reference, asResource), resolvedThePlainWay(resolver, reference, asResource));
            }
        }
    }
}

// Callers read the components instead of parsing the URL again, so they must be the components of that URL.
TEST(DocumentURLResolverResolve, HandsBackTheComponentsOfTheURLItRecords) {
    const auto references = probedReferences();
    for (const auto& [finalURL, baseHref] : kDocuments) {
        const DocumentURLResolver resolver(finalURL, baseHref);
        for (const auto& reference : references) {
            SCOPED_TRACE(finalURL + " + \"" + reference + "\"");
            // The flag stays false here because it affects the kind and not the URL or its
            // components.
            const auto resolution = resolver.resolveWithComponents(reference, false);
            ASSERT_EQ(resolution.reference, resolver.resolve(reference, false));
            const auto& url = resolution.reference.url;
            // Without a URL, as for scripts and invalid references, there must be no components
            // either.
            ASSERT_EQ(resolution.components, url ? parsePreparedURLComponents(percentEncodeURLText(*url)) : nullopt);
        }
    }
}

TEST(DocumentURLResolverPredicates, IsHTTPURL) {
    const std::vector<std::pair<std::string, bool>> rows = {
        {"HTTPS://x", true},   {"HtTp://a:80/", true},   {"http://[::1]/", true}, {"file:///x", false},
        {"https:///x", false}, {"http://", false},       {"http:a", false},       {"httpx://a", false},
        {"//a/b", false},      {"", false},              {"http://[::1", false},
    };
    for (const auto& [url, expected] : rows) {
        SCOPED_TRACE(url);
        EXPECT_EQ(DocumentURLResolver::isHTTPURL(url), expected);
    }
}

TEST(DocumentURLResolverPredicates, ContainsControlCharacter) {
    // Control characters here are those below the space, tab included, and 7F. U+0085 and U+009F
    // do not count, which fits the earlier table, where "g\x7Fh" is invalid but U+0085 is merely
    // escaped. The NUL row gives its length so that the text does not end at the NUL.
    const std::vector<std::pair<std::string, bool>> rows = {
        {"", false},
        {"a\x7F", true},
        {"a\u0085", false},
        {"\u009F", false},
        {std::string("a\0b", 3), true},
        {"\x1F", true},
        {" ", false},
        {"\t", true},
        {"\xFF\xFE", false},  // ill-formed UTF-8 reads as U+FFFD
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DocumentURLResolver::containsControlCharacter(text), expected);
    }
}

}  // namespace DocumentURLResolverTests
}  // namespace quiverbed
