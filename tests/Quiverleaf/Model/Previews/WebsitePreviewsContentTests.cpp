/*
 * Checks what the search result, the message preview, the metadata table and the spoken texts say
 * about a page. The WebsitePreviewsContentTest cases build a snapshot, hand it to
 * WebsitePreviewsContent::make with an optional parsed document and optional prepared metadata,
 * then ask the content for one of its views, passing a snapshot in again. Expected values are the
 * exact texts, so a changed wording, order or fallback fails here. The language test swaps the
 * shared L10n environment and must put it back before it ends.
 */
#include "Quiverleaf/Model/Previews/WebsitePreviewsContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Support/AnalysedPage.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/MessageCatalogFiles.h"

namespace quiverleaf {
namespace WebsitePreviewsContentTests {

using quiverbed::MetadataOccurrence;
using testing::AnalysedPage;
using Origin = quiverbed::ResponseProvenance::Origin;
using Kind = MetadataOccurrence::Kind;

// Without a URL the occurrence counts as one that was never resolved, which differs from a
// reference that was tried and has no URL; DetailRows uses both.
MetadataOccurrence occurrence(Kind kind, std::string value, std::optional<quiverbed::ResolvedReference> url = {}) {
    MetadataOccurrence entry;
    entry.kind = kind;
    entry.value = std::move(value);
    entry.resolvedURL = std::move(url);
    return entry;
}

// The origin defaults to http because previews withhold the favicon and thumbnail for a
// localFixture page; a test about that has to pass the origin itself.
PageSnapshot snapshotAt(std::string finalURL, std::vector<MetadataOccurrence> metadata = {},
                        Origin origin = Origin::http) {
    PageSnapshot snapshot;
    snapshot.provenance.origin = origin;
    snapshot.provenance.finalURL = std::move(finalURL);
    snapshot.metadata = std::move(metadata);
    return snapshot;
}

// Fills missingRequiredFields in the order title, type, URL, image, which is the order the
// "Missing Open Graph fields" row is compared in. There is no parameter for the type, so og:type
// is listed every time: a test that sets preview.type afterwards must also correct the list.
OpenGraphPreview openGraph(std::optional<std::string> title, std::optional<AbsoluteURL> url,
                           std::optional<AbsoluteURL> imageURL = std::nullopt) {
    OpenGraphPreview preview;
    preview.title = std::move(title);
    preview.url = std::move(url);
    preview.imageURL = std::move(imageURL);
    if (!preview.title) preview.missingRequiredFields.push_back("og:title");
    preview.missingRequiredFields.push_back("og:type");
    if (!preview.url) preview.missingRequiredFields.push_back("og:url");
    if (!preview.imageURL) preview.missingRequiredFields.push_back("og:image");
    return preview;
}

TEST(SearchDisplayURLTest, HostThenDecodedSegments) {
    struct Row {
        const char* url;
        std::string line;
    };
    // For "/a%2Fb/%2541" the first decoding gives "/a/b/%41", the split gives a, b and %41, and
    // the second decoding turns %41 into A. Empty segments, the query and the fragment leave no
    // trace in the line. %FF decodes to a byte that is no valid UTF-8, so the segment stays as
    // written, and a URL without a host is shown whole.
    const std::vector<Row> rows = {
        {"https://example.com", "example.com"},
        {"https://example.com/", "example.com"},
        {"https://example.com/a//b/?q=1#top", "example.com › a › b"},
        {"https://example.com/caf%C3%A9/two%20words", "example.com › café › two words"},
        // The path is decoded before it is split, and each segment once more.
        {"https://example.com/a%2Fb/%2541", "example.com › a › b › A"},
        {"https://example.com/100%25/x", "example.com › 100% › x"},  // the second decoding of "100%" fails: kept
        {"https://example.com/%FF", "example.com › %FF"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(searchDisplayURL(row.url), row.line) << row.url;
    }
}

// An empty value is passed over for the next occurrence of the same kind, so "Second" wins. Two
// spaces are not empty and are kept, which means a test for emptiness must not trim first.
TEST(WebsitePreviewsContentTest, TitleAndDescriptionSkipEmptyValuesButKeepBlankOnes) {
    const auto snapshot = snapshotAt("https://example.com/", {occurrence(Kind::title, ""),
                                                               occurrence(Kind::title, "Second"),
                                                               occurrence(Kind::description, "  ")});
    const auto content = WebsitePreviewsContent::make(snapshot, nullptr, std::nullopt);
    EXPECT_EQ(content.htmlTitle, "Second");
    EXPECT_EQ(content.metaDescription, "  ");
    // With no occurrence at all, the search result supplies the fallback text. The snapshot given
    // to searchResult is built anew here, so the outcome rests on its contents and not on it being
    // the same object as the one given to make.
    const auto none = WebsitePreviewsContent::make(snapshotAt("https://example.com/"), nullptr, std::nullopt);
    EXPECT_EQ(none.searchResult(snapshotAt("https://example.com/")).title, "No HTML title declared");
    EXPECT_EQ(none.searchResult(snapshotAt("https://example.com/")).description, "No meta description declared");
}

// The result shows the texts as running text; the values keep the page's white space for the metadata table.
TEST(WebsitePreviewsContentTest, TheSearchResultShowsTitleAndDescriptionWithoutTheSourcesWhiteSpace) {
    // Runs of white space inside the text shrink to one space as well: "stops\n\t  and" becomes
    // "stops and". The no-break space and the em space in the third case show that trimming only
    // ASCII white space would not do. A text of nothing but white space ends as "" and not as the
    // "No ... declared" text, since a value was declared.
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"\n      Eleven stops and a cycle lane.", "Eleven stops and a cycle lane."},
        {"  Eleven stops\n\t  and a cycle lane.  \n", "Eleven stops and a cycle lane."},
        {"\u00a0\u2003Eleven stops", "Eleven stops"},
        {"Already plain", "Already plain"},
        {" \n ", ""},
    };
    for (const auto& c : cases) {
        // One value serves as both title and description, so the two are held to the same
        // clean-up.
        const auto snapshot = snapshotAt("https://example.com/", {occurrence(Kind::title, c.value),
                                                                  occurrence(Kind::description, c.value)});
        const auto content = WebsitePreviewsContent::make(snapshot, nullptr, std::nullopt);
        const auto result = content.searchResult(snapshot);
        EXPECT_EQ(result.description, c.shown) << c.value;
        EXPECT_EQ(result.title, c.shown) << c.value;
        // Collapsing must happen when the result is made, not when the content is: the stored
        // value still has its line breaks and indentation.
        EXPECT_EQ(content.metaDescription, c.value);
    }
}

// Three stages are compared on one page: prepared metadata is taken as it is, without it the
// metadata is derived from the document, and with neither there is none.
TEST(WebsitePreviewsContentTest, PreparedMetadataWinsOverTheDocument) {
    AnalysedPage page(R"(<head><link rel="icon" href="/from-document.png"><meta property="og:title" content="Doc">
                         </head>)");
    // This icon differs from the one the document declares, so the comparison below can tell which
    // source was used.
    const PagePresentationMetadata prepared("https://example.com/prepared.ico", std::nullopt);
    EXPECT_EQ(WebsitePreviewsContent::make(page.snapshot, &page.document, prepared).effectiveMetadata, prepared);
    const auto derived = WebsitePreviewsContent::make(page.snapshot, &page.document, std::nullopt).effectiveMetadata;
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->faviconURL, "https://example.com/from-document.png");
    // The snapshot comes from the same page, yet it is not enough to derive metadata from; that
    // takes the parsed document.
    EXPECT_FALSE(WebsitePreviewsContent::make(page.snapshot, nullptr, std::nullopt).effectiveMetadata);
}

TEST(WebsitePreviewsContentTest, SiteLabelAndFavicon) {
    // The helper leaves the site name unset. Setting it changes the label only, while the display
    // URL goes on using the host.
    OpenGraphPreview named = openGraph("T", std::nullopt);
    named.siteName = "Example Site";
    const PagePresentationMetadata withSiteName("https://example.com/icon.png", named);
    const auto http = snapshotAt("https://www.example.com/path");
    auto search = WebsitePreviewsContent::make(http, nullptr, withSiteName).searchResult(http);
    EXPECT_EQ(search.siteLabel, "Example Site");
    EXPECT_EQ(search.displayURL, "www.example.com › path") << "the URL line keeps the host";
    EXPECT_EQ(search.faviconURL, "https://example.com/icon.png");

    // URL and metadata equal those of the http case and only the origin differs, so the missing
    // favicon can come from nothing but the origin.
    const auto local = snapshotAt("https://www.example.com/path", {}, Origin::localFixture);
    EXPECT_FALSE(WebsitePreviewsContent::make(local, nullptr, withSiteName).searchResult(local).faviconURL);

    // A file URL has no host to use as a label, so the label falls back to "Document" and the URL
    // line shows the address unsplit.
    const auto hostless = snapshotAt("file:///tmp/page.html");
    search = WebsitePreviewsContent::make(hostless, nullptr, std::nullopt).searchResult(hostless);
    EXPECT_EQ(search.siteLabel, "Document");
    EXPECT_EQ(search.displayURL, "file:///tmp/page.html");
    EXPECT_FALSE(search.faviconURL);
}

TEST(WebsitePreviewsContentTest, MessagePreviewFallbacksAndNotes) {
    const std::string noOpenGraph = "No Open Graph metadata detected in this HTML.";
    const std::string htmlTitleNote = "Uses the supplied HTML title; no Open Graph title was declared.";
    const std::string pageURLNote = "Uses the inspected page URL; no Open Graph URL was declared.";
    struct Row {
        const char* name;
        std::optional<OpenGraphPreview> openGraph;
        // Whether the snapshot declares an HTML title, the first fallback when Open Graph gives
        // none.
        bool htmlTitle;
        std::string title;
        std::string host;
        std::vector<std::string> notes;
    };
    // The title is taken from Open Graph, then from the HTML title, then from the fallback text.
    // The title note appears only where the HTML title was really used, so the second row, which
    // has neither title, lacks it. The host follows the Open Graph URL and otherwise the inspected
    // page, and the URL note marks the latter. The notes are compared in order: missing Open Graph
    // first, then title, then URL.
    const std::vector<Row> rows = {
        {"no Open Graph, HTML title", std::nullopt, true, "Page title", "www.example.com",
         {noOpenGraph, htmlTitleNote, pageURLNote}},
        {"no Open Graph, no title", std::nullopt, false, "No Open Graph title declared", "www.example.com",
         {noOpenGraph, pageURLNote}},
        {"title and URL elsewhere", openGraph("OG title", "https://share.example.org/x"), true, "OG title",
         "share.example.org", {}},
        {"Open Graph without title", openGraph(std::nullopt, "https://share.example.org/x"), true, "Page title",
         "share.example.org", {htmlTitleNote}},
        {"Open Graph title without URL", openGraph("OG title", std::nullopt), false, "OG title", "www.example.com",
         {pageURLNote}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row declares a meta description; without one, the check below that no description
        // is shown would have nothing to catch.
        std::vector<MetadataOccurrence> metadata = {occurrence(Kind::description, "Meta only")};
        if (row.htmlTitle) metadata.push_back(occurrence(Kind::title, "Page title"));
        const auto snapshot = snapshotAt("https://www.example.com/a", metadata);
        std::optional<PagePresentationMetadata> prepared;
        // Rows without Open Graph pass no prepared metadata, and as the document is null too,
        // nothing can be derived in its place.
        if (row.openGraph) prepared = PagePresentationMetadata(std::nullopt, row.openGraph);
        const auto preview = WebsitePreviewsContent::make(snapshot, nullptr, prepared).messagePreview(snapshot);
        EXPECT_EQ(preview.title, row.title);
        EXPECT_EQ(preview.host, row.host);
        EXPECT_EQ(preview.notes, row.notes);
        EXPECT_FALSE(preview.description) << "the meta description is never shown here";
        EXPECT_EQ(preview.inspectedURL, "https://www.example.com/a");
    }
}

TEST(WebsitePreviewsContentTest, SharingImageOfALocalFileOpensButIsNotRequested) {
    // The image lies on another host than the page, and the viewer request must carry its URL
    // unchanged.
    auto graph = openGraph("OG title", "https://example.com/", "https://cdn.example/share.jpg");
    graph.description = "Shared";
    const PagePresentationMetadata metadata("https://example.com/favicon.ico", graph);
    // Both rounds use the same URL and metadata. Only the thumbnail and the favicon, which a
    // preview would load by itself, depend on the origin; the viewer request is there for both.
    for (auto origin : {Origin::http, Origin::localFixture}) {
        const auto snapshot = snapshotAt("https://example.com/", {}, origin);
        const auto preview = WebsitePreviewsContent::make(snapshot, nullptr, metadata).messagePreview(snapshot);
        const bool local = origin == Origin::localFixture;
        EXPECT_EQ(preview.thumbnailURL.has_value(), !local);
        EXPECT_EQ(preview.faviconURL.has_value(), !local);
        // An ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(preview.viewerRequest);
        EXPECT_EQ(preview.viewerRequest->url, "https://cdn.example/share.jpg");
        // The graph has no image text, so the request carries the fallback text, whereas the
        // missing caption stays unset.
        EXPECT_EQ(preview.viewerRequest->alt, "No Open Graph image alternative text declared");
        EXPECT_EQ(preview.viewerRequest->title, "OG title");
        EXPECT_EQ(preview.viewerRequest->description, "Shared");
        EXPECT_FALSE(preview.viewerRequest->caption);
        EXPECT_EQ(preview.description, "Shared");
    }
}

TEST(WebsitePreviewsContentTest, DetailRows) {
    using Rows = std::vector<DetailRow>;
    // Its original text differs from the value "x y" of the occurrence that holds it below. The
    // expected row therefore shows that a canonical without a URL falls back to the occurrence's
    // value, not to the reference's original.
    quiverbed::ResolvedReference unresolved;
    unresolved.original = "not a url";
    quiverbed::ResolvedReference resolved;
    resolved.original = "/canonical";
    resolved.url = "https://example.com/canonical";
    // Of the two canonicals only the first gets a row, and that row shows the resolved URL instead
    // of the declared "/canonical".
    const auto snapshot = snapshotAt("https://example.com/", {occurrence(Kind::title, "Title"),
                                                               occurrence(Kind::canonical, "/canonical", resolved),
                                                               occurrence(Kind::canonical, "/second")});
    EXPECT_EQ(WebsitePreviewsContent::make(snapshot, nullptr, std::nullopt).metadataTable(snapshot),
              (Rows{{"HTML title", "Title"},
                    {"Meta description", "No meta description declared"},
                    {"Canonical URL", "https://example.com/canonical"}}))
        << "no Open Graph: no Open Graph rows, not even the missing fields";

    const auto unresolvedSnapshot = snapshotAt("https://example.com/", {occurrence(Kind::canonical, "x y", unresolved)});
    // Four fields are missing here, and the last row joins them with ", ". Title and description
    // keep their rows when Open Graph is present, with a fallback text if need be; the URL, type,
    // site name and image rows are left out when unset.
    OpenGraphPreview onlyDescription = openGraph(std::nullopt, std::nullopt);
    onlyDescription.description = "Described";
    EXPECT_EQ(WebsitePreviewsContent::make(unresolvedSnapshot, nullptr,
                                           PagePresentationMetadata(std::nullopt, onlyDescription))
                  .metadataTable(unresolvedSnapshot),
              (Rows{{"HTML title", "No HTML title declared"},
                    {"Meta description", "No meta description declared"},
                    {"Canonical URL", "x y"},
                    {"Open Graph title", "No Open Graph title declared"},
                    {"Open Graph description", "Described"},
                    {"Missing Open Graph fields", "og:title, og:type, og:url, og:image"}}));

    OpenGraphPreview complete = openGraph("T", "https://example.com/", "https://example.com/i.png");
    complete.type = "website";
    complete.siteName = "Site";
    complete.imageAlt = "Alt";
    // The helper listed og:type before the type was set above. An empty list leaves out the row
    // for missing fields.
    complete.missingRequiredFields.clear();
    // Without a canonical occurrence the table has no canonical row, unlike the HTML title and
    // meta description, which appear with their fallback texts.
    const auto plain = snapshotAt("https://example.com/");
    EXPECT_EQ(WebsitePreviewsContent::make(plain, nullptr, PagePresentationMetadata(std::nullopt, complete))
                  .metadataTable(plain),
              (Rows{{"HTML title", "No HTML title declared"},
                    {"Meta description", "No meta description declared"},
                    {"Open Graph title", "T"},
                    {"Open Graph description", "No Open Graph description declared"},
                    {"Site name", "Site"},
                    {"Open Graph URL", "https://example.com/"},
                    {"Open Graph type", "website"},
                    {"Sharing image URL", "https://example.com/i.png"},
                    {"Image alternative text", "Alt"}}));
}

TEST(WebsitePreviewsContentTest, FallbackTextsFollowTheInterfaceLanguage) {
    testing::TemporaryLocaleFolder locales;
    // Only the two texts this search result falls back to and the test compares are translated.
    locales.addLocalization("de", {{"No meta description declared", "Keine Meta-Beschreibung angegeben"},
                                   {"Document", "Dokument"}});
    testing::MemorySettingsStore defaults;
    defaults.setString(kInterfaceLanguageKey, "de");
    // The environment points at a local of this test, so it must not stay set once the test
    // returns. The list it supplies is empty, which leaves the stored key as the source of "de".
    L10n::setEnvironment(L10n::Environment{&defaults, locales.bundle(), [] { return std::vector<std::string>{}; }});
    // This address has no host, which brings out the translatable "Document" label.
    const auto snapshot = snapshotAt("about:blank");
    const auto search = WebsitePreviewsContent::make(snapshot, nullptr, std::nullopt).searchResult(snapshot);
    // The result already holds its texts as strings, so the German expectations still apply after
    // the reset.
    L10n::setEnvironment(std::nullopt);
    EXPECT_EQ(search.description, "Keine Meta-Beschreibung angegeben");
    EXPECT_EQ(search.siteLabel, "Dokument");
}

// Where the keys stop on a preview, a screen reader reads it under its heading, in the order it is drawn.
TEST(WebsitePreviewsSpokenText, ReadsEachPreviewUnderItsHeading) {
    MessagePreviewContent message;
    message.title = "Tomatoes";
    message.host = "example.com";
    message.inspectedURL = "https://example.com/tomatoes";
    MessagePreviewContent described = message;
    // The copy above is taken before this line, so message itself stays without a description and
    // both cases can be told apart.
    described.description = "All about them.";
    // Parts are joined with ". " in the order heading, image text, title, description, host, page
    // URL. A part that is empty or unset adds no separator, so "" for the image text leads
    // straight from the heading to the title. "All about them." already ends in a full stop and
    // gets no second one. The search result's unset favicon is not spoken.
    const struct {
        const char* name;
        std::string spoken;
        std::string expected;
    } cases[] = {
        {"a search result",
         spokenSearchResult("Google-style search result",
                            {"Example", "example.com \u203A tomatoes", std::nullopt, "Tomatoes", "All of them"}),
         "Google-style search result. Example. example.com \u203A tomatoes. Tomatoes. All of them"},
        {"a message preview without an image",
         spokenMessagePreview("Message link preview", message, "No sharing image declared"),
         "Message link preview. No sharing image declared. Tomatoes. example.com. https://example.com/tomatoes"},
        {"a message preview with an image and a description",
         spokenMessagePreview("Message link preview", described, ""),
         "Message link preview. Tomatoes. All about them. example.com. https://example.com/tomatoes"},
    };
    for (const auto& testCase : cases) EXPECT_EQ(testCase.spoken, testCase.expected) << testCase.name;
}

}  // namespace WebsitePreviewsContentTests
}  // namespace quiverleaf
