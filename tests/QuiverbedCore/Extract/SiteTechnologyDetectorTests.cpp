/*
 * Runs SiteTechnologyDetector::detect on small HTML snippets, response headers and final
 * addresses, and compares the detections and limitation sentences it returns with exact expected
 * lists. Table cases share one parameterized test: a helper parses the snippet, builds the
 * provenance and calls the detector, and another turns the detections into readable text. Snippets
 * mark elements with a data-e attribute so that evidence pointing at a node can be checked by
 * label instead of by node ID. Separate tests at the end cover sorting across categories, origins
 * other than HTTP, truncated sources, repeatability with a JSON round trip, and a very large page.
 * Lists are compared in order, so the order of detections, signals and evidence is itself under
 * test.
 */
#include "QuiverbedCore/Extract/SiteTechnologyDetector.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace SiteTechnologyDetectorTests {

using Origin = ResponseProvenance::Origin;

// Default final address. Its scheme, host and implied port 443 set what counts as same-origin in
// the asset cases.
const std::string kPageURL = "https://example.com/page";

// This sentence and the next two are expected in each limitations list checked here, in this order
// and before any conditional one. The text is compared whole, so rewording it in the detector
// means rewording it here.
const std::string kHintsUnverified =
    "Technology hints can be copied, changed or hidden. They do not verify platform ownership, versions or a "
    "complete technology inventory.";
const std::string kIntermediaries =
    "Delivery services and Server headers can describe intermediaries; they do not establish the underlying hosting "
    "provider or origin server.";
const std::string kNoLookups =
    "No DNS checks, additional network requests, JavaScript execution or third-party technology lookup were "
    "performed. Missing signals leave technology unknown.";
// Expected fourth, after the fixed three, when the origin is webKitDOM or localFixture.
const std::string kNoHTTPResponse =
    "No original HTTP response was observed for this capture; supplied response headers were ignored.";
// Expected last, so it follows kNoHTTPResponse when both apply.
const std::string kTruncated = "Source capture is truncated; absent technology markers cannot establish absence.";

// Signal texts used by several cases are named here; one-off texts are written out in their case.
// They are compared character for character.
const std::string kWordPressAsset = "Same-origin script or stylesheet uses a WordPress asset directory.";
const std::string kNextAsset = "Same-origin script or stylesheet uses the Next.js static asset directory.";
const std::string kAstroAsset = "Same-origin script or stylesheet uses the Astro asset directory.";
const std::string kAstroIsland = "Active document contains an Astro island element.";
const std::string kAstroScoped = "Active document contains an Astro scoped-style attribute.";
const std::string kShopifySection = "Active document contains a Shopify section identifier and class.";
const std::string kSquarespaceLayout = "Active document uses Squarespace layout markup.";
const std::string kSquarespaceRuntime = "Active script uses Squarespace's site runtime.";
const std::string kSquarespaceStylesheet = "Active stylesheet uses Squarespace's versioned site styles.";

// Reports as "runtime". The runtimeFromOtherHost case keeps the /universal/scripts-compressed/
// directory but uses another host, and expects nothing.
const std::string kSquarespaceRuntimeScript =
    R"(<script data-e="runtime" src="https://assets.squarespace.com/universal/scripts-compressed/extract-css-runtime-2d6f.js"></script>)";
// Reports as "styles". The stylesheetNotNamedSiteCSS case stays on this host and under
// versioned-site-css but ends in other.css, and expects nothing.
const std::string kSquarespaceStylesheetLink =
    R"(<link data-e="styles" rel="stylesheet" href="https://static1.squarespace.com/static/versioned-site-css/64a1/12/5c5a/64a2/1489/site.css">)";

// Builds a generator meta element labelled "generator". The content goes in unescaped, so it must
// not contain a double quote. Cases that need another label or other attributes write the element
// out themselves.
std::string generator(const std::string& content) {
    return R"(<meta data-e="generator" name="generator" content=")" + content + R"(">)";
}

// A detection as the tests spell it: "category:name", its signals, and its evidence as labels: "header:<index>",
// "document", or for a node its "data-e" attribute (its element name without one).
struct Expected {
    // Category text, a colon and the detection name, for example "builder:WordPress".
    std::string key;
    // Order counts, and a signal found on several elements is expected once.
    std::vector<std::string> signals;
    // One label per evidence reference, in report order. Nothing is merged here, so duplicate
    // references would show up as repeated labels.
    std::vector<std::string> evidence;
    // Lets EXPECT_EQ compare whole vectors of Expected.
    bool operator==(const Expected&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as Expected. A failure then reads like: builder:Astro { "signal" } [ a b ]
void PrintTo(const Expected& expected, std::ostream* out) {
    *out << expected.key << " {";
    // Signals are quoted because they contain spaces; the labels below are short enough to go
    // without.
    for (const auto& signal : expected.signals) *out << " \"" << signal << "\"";
    *out << " } [";
    for (const auto& label : expected.evidence) *out << " " << label;
    *out << " ]";
}

// Turns a reference into a label. A reference that does not resolve gives descriptive text instead
// of stopping the test, so the comparison fails and the message says what was wrong.
std::string labelOf(const EvidenceReference& evidence, const ParsedDocument& document) {
    if (std::holds_alternative<EvidenceReference::Document>(evidence.value)) return "document";
    if (const auto* header = std::get_if<EvidenceReference::ResponseHeader>(&evidence.value)) {
        // The index is the position in the full header list given to the detector, counting
        // headers that match nothing.
        return "header:" + std::to_string(header->index);
    }
    if (const auto* dom = std::get_if<EvidenceReference::DOM>(&evidence.value)) {
        // Looks the node up by ID, then checks the child path as well, so a reference with the
        // right ID but the wrong position is still caught.
        for (const auto& node : document.nodes) {
            if (node.id != dom->nodeID) continue;
            if (node.childPath != dom->childPath) return "bad child path of " + std::string(node.id);
            // Falls back to the element name, which is why the webflowRoot case expects "html". An
            // unlabelled element cited by mistake shows up the same way, for example as "div".
            return std::string(node.attributeValue("data-e").value_or(node.name));
        }
        // Reached only when no node in the document has the referenced ID, for instance if the
        // report came from a different parse.
        return "missing node " + dom->nodeID;
    }
    // Other kinds of evidence reference are not expected in these reports, so this text makes the
    // comparison fail.
    return "unexpected evidence";
}

// Keeps the report's own order and sorts nothing, so comparing the result also checks how the
// detector orders its output. The document must be the one the report was made from, because
// labels are resolved through node IDs.
std::vector<Expected> describe(const SiteTechnologyReport& report, const ParsedDocument& document) {
    std::vector<Expected> described;
    for (const auto& detection : report.detections) {
        // Evidence starts empty and is filled by the loop that follows.
        Expected expected{std::string(toString(detection.category)) + ":" + detection.name, detection.signals, {}};
        for (const auto& evidence : detection.evidence) expected.evidence.push_back(labelOf(evidence, document));
        described.push_back(std::move(expected));
    }
    return described;
}

// Builds provenance in which only origin, address and headers vary. The address fills both URL
// arguments, so no case describes a page whose two addresses differ.
ResponseProvenance provenance(Origin origin, const std::string& finalURL, std::vector<HTTPHeader> headers) {
    return ResponseProvenance(origin, finalURL, finalURL, Timestamp{}, RequestProfile{}, std::nullopt,
                              std::move(headers), {}, std::nullopt);
}

// Keeps the parsed document next to its report, because evidence holds node IDs that mean
// something only together with that document.
struct Detected {
    ParsedDocument document;
    SiteTechnologyReport report;
};

// Parses and detects in one step. The same address goes to the parser and to the provenance, so
// relative links and same-origin checks start from one page address. The defaults describe a plain
// HTTP response without headers.
Detected detect(const std::string& html, const std::string& finalURL = kPageURL, std::vector<HTTPHeader> headers = {},
                Origin origin = Origin::http) {
    // The report starts empty because the detector needs the finished document, which is filled in
    // first.
    Detected detected{StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), finalURL), {}};
    detected.report = SiteTechnologyDetector::detect(detected.document, provenance(origin, finalURL, std::move(headers)));
    return detected;
}

// One table row. Rows are brace-initialized by position, so the field order matters: a row that
// sets finalURL must first give headers, even if only as an empty list.
struct Case {
    const char* name;
    std::string html;
    std::vector<Expected> expected;
    // This default and the next let a row stop after its expected detections.
    std::vector<HTTPHeader> headers = {};
    std::string finalURL = kPageURL;
};

// The suites pass no name generator, so GoogleTest numbers the cases; printing the name here is
// what identifies a row in the output.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// An empty fixture that exists to carry the parameter; the suites below all feed its single test
// body.
class DetectionCases : public ::testing::TestWithParam<Case> {};

// Leaves the origin at http, so the headers of a row are taken into account.
TEST_P(DetectionCases, Detections) {
    const Case& c = GetParam();
    const auto detected = detect(c.html, c.finalURL, c.headers);
    // Compares the complete list, so a row with no expected detections fails on any detection at
    // all, not just on one particular product.
    EXPECT_EQ(describe(detected.report, detected.document), c.expected);
    // An HTTP origin with an untruncated source gives just the three fixed sentences, whether or
    // not anything was detected.
    EXPECT_EQ(detected.report.limitations, (std::vector<std::string>{kHintsUnverified, kIntermediaries, kNoLookups}));
}

// Product names match regardless of case and outer whitespace, and the version is not reported: "
// ASTRO/v4.5.0\n" gives plain Astro. The name must end the text or be followed by a character such
// as a space, "!", "(", "-", "/" or a digit. A letter or dot after it blocks the match, so
// "wordpress.com" gives nothing, while "Wix.com" is accepted as Wix. Two WordPress generators
// merge into one detection with one signal and both elements as evidence.
INSTANTIATE_TEST_SUITE_P(
    Generator, DetectionCases,
    ::testing::Values(
        Case{"wordPressWithVersion", generator("WordPress 6.4.2"),
             {{"builder:WordPress", {"Generator metadata identifies WordPress."}, {"generator"}}}},
        Case{"runOnIntoLetters", generator("WordPressy"), {}},
        Case{"runOnIntoDot", generator("wordpress.com"), {}},
        Case{"exclamationMark", generator("Joomla! - Open Source Content Management"),
             {{"builder:Joomla", {"Generator metadata identifies Joomla."}, {"generator"}}}},
        Case{"wixDomain", generator("Wix.com Website Builder"),
             {{"builder:Wix", {"Generator metadata identifies Wix."}, {"generator"}}}},
        Case{"shopify", generator("Shopify"),
             {{"builder:Shopify", {"Generator metadata identifies Shopify."}, {"generator"}}}},
        Case{"squarespaceAlone", generator("Squarespace"),
             {{"builder:Squarespace", {"Generator metadata identifies Squarespace."}, {"generator"}}}},
        Case{"webflow", generator("Webflow"),
             {{"builder:Webflow", {"Generator metadata identifies Webflow."}, {"generator"}}}},
        Case{"ghostParenthesis", generator("Ghost(Pro)"),
             {{"builder:Ghost", {"Generator metadata identifies Ghost."}, {"generator"}}}},
        Case{"drupalWithURL", generator("Drupal 10 (https://www.drupal.org)"),
             {{"builder:Drupal", {"Generator metadata identifies Drupal."}, {"generator"}}}},
        // Any numeric character ends a product name, not only ASCII digits.
        Case{"drupalArabicIndicDigit", generator("Drupal\u0661\u0660"),
             {{"builder:Drupal", {"Generator metadata identifies Drupal."}, {"generator"}}}},
        Case{"framerHyphen", generator("Framer-3b41"),
             {{"builder:Framer", {"Generator metadata identifies Framer."}, {"generator"}}}},
        Case{"astroSlash", generator("  ASTRO/v4.5.0\n"),
             {{"builder:Astro", {"Generator metadata identifies Astro."}, {"generator"}}}},
        Case{"nextJS", generator("Next.js"),
             {{"builder:Next.js", {"Generator metadata identifies Next.js."}, {"generator"}}}},
        Case{"unknownProduct", generator("Hugo 0.120"), {}},
        Case{"nameTrimmedAndLowercased", R"(<meta data-e="g" name=" Generator " content="WordPress">)",
             {{"builder:WordPress", {"Generator metadata identifies WordPress."}, {"g"}}}},
        Case{"propertyDoesNotName", R"(<meta property="generator" content="WordPress">)", {}},
        Case{"withoutContent", R"(<meta name="generator" value="WordPress">)", {}},
        Case{"insideTemplate", "<template>" + generator("WordPress") + "</template>", {}},
        Case{"twoGeneratorsOneDetection", generator("WordPress 6.4") + R"(<meta data-e="second" name="generator" content="WordPress">)",
             {{"builder:WordPress", {"Generator metadata identifies WordPress."}, {"generator", "second"}}}}));

// Rules differ in how much evidence they keep: both islands are cited, but only the first
// scoped-style element and the first Shopify section. The scoped-style suffix must be eight
// letters or digits on an attribute without a value, so j7pv25f6 matches while seven or nine
// characters, a hyphen or an underscore do not. Script types are trimmed and compared without
// case, but the Drupal selector and the Shopify class are case-sensitive. A Shopify ID needs
// something after its prefix.
INSTANTIATE_TEST_SUITE_P(
    Markup, DetectionCases,
    ::testing::Values(
        Case{"webflowRoot", R"(<html data-wf-page="64a1" data-wf-site="64a0"><body></body></html>)",
             {{"builder:Webflow", {"HTML root has Webflow page and site identifiers."}, {"html"}}}},
        Case{"webflowBlankSite", R"(<html data-wf-page="64a1" data-wf-site=" "><body></body></html>)", {}},
        Case{"astroIslands", R"(<astro-island data-e="a"></astro-island><astro-island data-e="b"></astro-island>)",
             {{"builder:Astro", {kAstroIsland}, {"a", "b"}}}},
        Case{"astroScopedStyleFirstOnly", R"(<div data-e="a" data-astro-cid-j7pv25f6></div><p data-e="b" data-astro-cid-abcd1234></p>)",
             {{"builder:Astro", {kAstroScoped}, {"a"}}}},
        Case{"astroScopedStyleNotMatching",
             R"(<div data-astro-cid-j7pv25f6="x"></div><div data-astro-cid-j7pv25f></div>)"
             R"(<div data-astro-cid-j7pv25f67></div><div data-astro-cid-j7pv-5f6></div><div data-astro-cid-j7pv_5f6></div>)",
             {}},
        Case{"wordPressRESTLink", R"(<link data-e="api" rel="HTTPS://API.W.ORG/" href="/wp-json/">)",
             {{"builder:WordPress", {"Document declares a same-origin WordPress REST API discovery link."}, {"api"}}}},
        Case{"wordPressRESTLinkOtherOrigin", R"(<link rel="https://api.w.org/" href="https://other.example/wp-json/">)",
             {}},
        Case{"wordPressRESTLinkBlankHref", R"(<link rel="https://api.w.org/" href="  ">)", {}},
        Case{"drupalSettings",
             R"(<script data-e="s" type=" Application/JSON " data-drupal-selector="drupal-settings-json">{}</script>)",
             {{"builder:Drupal", {"Document contains the Drupal JSON settings script."}, {"s"}}}},
        Case{"drupalSettingsSelectorIsExact",
             R"(<script type="application/json" data-drupal-selector="Drupal-Settings-JSON">{}</script>)"
             R"(<script data-drupal-selector="drupal-settings-json">{}</script>)",
             {}},
        Case{"wixViewer", R"(<script data-e="s" type="application/json" id="wix-essential-viewer-model">{}</script>)",
             {{"builder:Wix", {"Document contains the Wix JSON viewer bootstrap script."}, {"s"}}}},
        Case{"shopifySectionFirstOnly",
             R"(<div data-e="a" id="shopify-section-header" class="x shopify-section"></div>)"
             R"(<div data-e="b" id="shopify-section-footer" class="shopify-section"></div>)",
             {{"builder:Shopify", {kShopifySection}, {"a"}}}},
        Case{"shopifySectionBareID", R"(<div id="shopify-section-" class="shopify-section"></div>)", {}},
        Case{"shopifySectionClassCase", R"(<div id="shopify-section-header" class="Shopify-Section"></div>)", {}},
        Case{"nextData", R"(<script data-e="s" id="__NEXT_DATA__" type="application/json">{}</script>)",
             {{"builder:Next.js", {"Document contains the Next.js JSON bootstrap script."}, {"s"}}}},
        Case{"nextDataWithoutJSONType", R"(<script id="__NEXT_DATA__">{}</script>)", {}}));

// Without a generator, Squarespace needs two independent signs: layout markup plus its runtime
// script or site stylesheet. Either side alone gives nothing. Evidence follows rule order, not
// document order: gridWithStylesheet places the link before the div yet expects "layout" before
// "styles". Only the first layout element is cited; the second sqs-block has no label and would
// appear as "div".
INSTANTIATE_TEST_SUITE_P(
    Squarespace, DetectionCases,
    ::testing::Values(
        Case{"bodyWithRuntime", R"(<body data-e="layout" class="sqs-seven-one">)" + kSquarespaceRuntimeScript,
             {{"builder:Squarespace", {kSquarespaceLayout, kSquarespaceRuntime}, {"layout", "runtime"}}}},
        Case{"gridWithStylesheet",
             kSquarespaceStylesheetLink + R"(<div data-e="layout" class="sqs-layout sqs-grid-12"></div>)",
             {{"builder:Squarespace", {kSquarespaceLayout, kSquarespaceStylesheet}, {"layout", "styles"}}}},
        Case{"blockWithBothAfterGenerator",
             generator("Squarespace") + kSquarespaceStylesheetLink +
                 R"(<div data-e="layout" class="sqs-block" data-block-type="2"></div><div class="sqs-block" data-block-type="2"></div>)" +
                 kSquarespaceRuntimeScript,
             {{"builder:Squarespace",
               {"Generator metadata identifies Squarespace.", kSquarespaceLayout, kSquarespaceRuntime,
                kSquarespaceStylesheet},
               {"generator", "layout", "runtime", "styles"}}}},
        Case{"layoutAlone", R"(<body class="sqs-seven-one"><div class="sqs-layout sqs-grid-12"></div></body>)", {}},
        Case{"assetsWithoutLayout", kSquarespaceStylesheetLink + kSquarespaceRuntimeScript, {}},
        Case{"blockWithBlankType", R"(<div class="sqs-block" data-block-type=" "></div>)" + kSquarespaceRuntimeScript,
             {}},
        Case{"gridOnBodyIsNoLayout", R"(<body class="sqs-layout sqs-grid-12">)" + kSquarespaceRuntimeScript, {}},
        Case{"runtimeFromOtherHost",
             R"(<body class="sqs-seven-one"><script src="https://cdn.example/universal/scripts-compressed/a.js"></script>)",
             {}},
        Case{"stylesheetNotNamedSiteCSS",
             R"(<body class="sqs-seven-one"><link rel="stylesheet" href="https://static1.squarespace.com/static/versioned-site-css/64a1/other.css">)",
             {}}));

INSTANTIATE_TEST_SUITE_P(
    AssetDirectories, DetectionCases,
    ::testing::Values(
        Case{"wordPressScriptAndStylesheet",
             R"(<link data-e="css" rel="stylesheet" href="/wp-content/themes/t/style.css">)"
             R"(<script data-e="js" src="https://EXAMPLE.com/wp-includes/js/jquery/jquery.min.js?ver=3.7"></script>)",
             {{"builder:WordPress", {kWordPressAsset}, {"css", "js"}}}},
        Case{"explicitDefaultPort", R"(<script data-e="js" src="https://example.com:443/wp-content/a.js"></script>)",
             {{"builder:WordPress", {kWordPressAsset}, {"js"}}}},
        Case{"otherHost", R"(<script src="https://cdn.example.com/wp-content/a.js"></script>)", {}},
        Case{"otherPort", R"(<script src="https://example.com:8443/wp-content/a.js"></script>)", {}},
        Case{"otherScheme", R"(<script src="http://example.com/wp-content/a.js"></script>)", {}},
        Case{"userInformation", R"(<script src="https://user@example.com/wp-content/a.js"></script>)", {}},
        Case{"linkThatIsNoStylesheet", R"(<link rel="preload" href="/wp-content/a.css">)", {}},
        Case{"nextStatic", R"(<script data-e="js" src="/_next/static/chunks/main-a1.js"></script>)",
             {{"builder:Next.js", {kNextAsset}, {"js"}}}},
        Case{"nextStaticNotAtStart", R"(<script src="/app/_next/static/chunks/main.js"></script>)", {}},
        Case{"astroAssets", R"(<link data-e="css" rel="Stylesheet" href="/_astro/index.B1.css">)",
             {{"builder:Astro", {kAstroAsset}, {"css"}}}},
        Case{"pathCaseSensitive", R"(<script src="/WP-Content/a.js"></script><script src="/_ASTRO/a.js"></script>)", {}},
        Case{"oneAddressTwoRules", R"(<script data-e="js" src="/_astro/wp-content/a.js"></script>)",
             {{"builder:Astro", {kAstroAsset}, {"js"}}, {"builder:WordPress", {kWordPressAsset}, {"js"}}}},
        // A base element moves where relative addresses resolve.
        Case{"baseElsewhere", R"(<base href="https://cdn.example.com/"><script src="/wp-content/a.js"></script>)", {}}));

// Header names are trimmed and compared without case, and blank values are skipped. Labels count
// from the whole list: in vercelHeaders, Date takes index 0, so the matches are 1 and 2. Server
// values follow name-ending rules too, so "Apache/2.4.57 (Ubuntu)" matches but "nginxplus" does
// not. In serverSoftware the expected rows are sorted by name, not by header position, which puts
// header:0 last because lowercase "nginx" sorts after the capitalized names.
INSTANTIATE_TEST_SUITE_P(
    Headers, DetectionCases,
    ::testing::Values(
        Case{"vercelHeaders", "",
             {{"hosting:Vercel",
               {"Observed Vercel-specific response header: x-vercel-id.",
                "Observed Vercel-specific response header: x-vercel-cache."},
               {"header:1", "header:2"}}},
             {{"Date", "Mon"}, {"X-Vercel-Id", "fra1::abc"}, {" x-vercel-cache ", "HIT"}}},
        Case{"netlify", "",
             {{"hosting:Netlify", {"Observed Netlify-specific response request identifier."}, {"header:0"}}},
             {{"x-nf-request-id", "01H"}}},
        Case{"cloudflareRayAndServer", "",
             {{"delivery:Cloudflare",
               {"Observed Cloudflare delivery header: cf-ray.", "Response Server identifies Cloudflare delivery."},
               {"header:0", "header:1"}}},
             {{"CF-RAY", "8a1-FRA"}, {"Server", "cloudflare"}}},
        Case{"cloudflareCacheStatus", "",
             {{"delivery:Cloudflare", {"Observed Cloudflare delivery header: cf-cache-status."}, {"header:0"}}},
             {{"cf-cache-status", "DYNAMIC"}}},
        Case{"blankValueIgnored", "", {}, {{"cf-ray", " \n"}}},
        Case{"akamai", "",
             {{"delivery:Akamai",
               {"Observed Akamai delivery header: x-akamai-transformed.",
                "Observed Akamai delivery header: akamai-grn.", "Response Server identifies Akamai delivery."},
               {"header:0", "header:1", "header:2"}}},
             {{"X-Akamai-Transformed", "9 - 0 pmb=mRUM,1"}, {"Akamai-GRN", "0.1"}, {"Server", "AkamaiGHost"}}},
        Case{"fastly", "",
             {{"delivery:Fastly",
               {"Observed Fastly delivery header: fastly-debug-digest.",
                "Observed Fastly delivery header: fastly-debug-path.", "Response Server identifies Fastly delivery."},
               {"header:0", "header:1", "header:2"}}},
             {{"Fastly-Debug-Digest", "a1"}, {"fastly-debug-path", "(D cache-fra 1)"}, {"Server", " FASTLY "}}},
        // Fastly is an exact match, and no software row starts that way.
        Case{"fastlyRunOn", "", {}, {{"Server", "Fastly edge"}}},
        Case{"poweredByNext", "",
             {{"builder:Next.js", {"Response X-Powered-By identifies Next.js."}, {"header:0"}}},
             {{"X-Powered-By", "Next.js 14.2"}}},
        Case{"poweredByOther", "", {}, {{"X-Powered-By", "Express"}, {"X-Powered-By", "Next.jsx"}}},
        Case{"serverPlatforms", "",
             {{"hosting:Netlify", {"Response Server identifies the Netlify platform."}, {"header:1"}},
              {"hosting:Squarespace", {"Response Server identifies the Squarespace platform."}, {"header:2"}},
              {"hosting:Vercel", {"Response Server identifies the Vercel platform."}, {"header:0"}}},
             {{"Server", "Vercel"}, {"server", "Netlify"}, {"SERVER", "Squarespace"}}},
        // Delivery rules come before the software rows.
        Case{"cloudflareBeforeNginx", "",
             {{"delivery:Cloudflare", {"Response Server identifies Cloudflare delivery."}, {"header:0"}}},
             {{"Server", "cloudflare-nginx"}}},
        Case{"serverSoftware", "",
             {{"server:Apache", {"Response Server identifies Apache software."}, {"header:1"}},
              {"server:Caddy", {"Response Server identifies Caddy software."}, {"header:4"}},
              {"server:LiteSpeed", {"Response Server identifies LiteSpeed software."}, {"header:3"}},
              {"server:Microsoft IIS", {"Response Server identifies Microsoft IIS software."}, {"header:2"}},
              {"server:OpenResty", {"Response Server identifies OpenResty software."}, {"header:5"}},
              {"server:Varnish", {"Response Server identifies Varnish software."}, {"header:6"}},
              {"server:nginx", {"Response Server identifies nginx software."}, {"header:0"}}},
             {{"Server", "nginx/1.25.3"},
              {"Server", "Apache/2.4.57 (Ubuntu)"},
              {"Server", "Microsoft-IIS/10.0"},
              {"Server", "LiteSpeed"},
              {"Server", "Caddy"},
              {"Server", "openresty/1.21.4.1"},
              {"Server", "Varnish"}}},
        Case{"unknownServer", "", {}, {{"Server", "gws"}, {"Server", "nginxplus"}, {"Via", "1.1 varnish"}}}));

// Empty HTML keeps markup out of the result, and the evidence is the document itself because no
// element is involved. The host must end in a dot plus the provider suffix with something before
// it, so vercel.app and notvercel.app both fail. Letter case and a trailing dot on the host make
// no difference. When a header also matches, its signal and evidence come before those of the
// address.
INSTANTIATE_TEST_SUITE_P(
    FinalAddress, DetectionCases,
    ::testing::Values(
        Case{"vercel", "",
             {{"hosting:Vercel", {"Final navigation URL uses a Vercel provider subdomain."}, {"document"}}},
             {},
             "https://my-app-git-main.vercel.app/"},
        Case{"netlify", "",
             {{"hosting:Netlify", {"Final navigation URL uses a Netlify provider subdomain."}, {"document"}}},
             {},
             "https://cheerful-otter-1a2b.netlify.app/blog"},
        Case{"gitHubPagesAnyCase", "",
             {{"hosting:GitHub Pages", {"Final navigation URL uses a GitHub Pages provider subdomain."}, {"document"}}},
             {},
             "https://Octo-Docs.GitHub.IO/project/"},
        Case{"cloudflarePagesTrailingDot", "",
             {{"hosting:Cloudflare Pages", {"Final navigation URL uses a Cloudflare Pages provider subdomain."},
               {"document"}}},
             {},
             "https://preview.site.pages.dev./"},
        Case{"bareSuffix", "", {}, {}, "https://vercel.app/"},
        Case{"suffixWithoutDot", "", {}, {}, "https://notvercel.app/"},
        Case{"suffixInsideHost", "", {}, {}, "https://app.netlify.app.example.com/"},
        // The address and a header of the same provider make one detection.
        Case{"addressAndHeader", "",
             {{"hosting:Vercel",
               {"Observed Vercel-specific response header: x-vercel-id.",
                "Final navigation URL uses a Vercel provider subdomain."},
               {"header:0", "document"}}},
             {{"x-vercel-id", "cdg1::xyz"}},
             "https://app.vercel.app/"}));

// Categories run builder, hosting, delivery, server, which is not alphabetical, since delivery
// would then precede hosting. Names within a category compare by scalar value: "V" is 86 and "n"
// is 110, so Varnish comes before nginx. The input lists WordPress before Astro and nginx before
// Varnish, so output in order of discovery would fail.
TEST(SiteTechnologyDetector, SortsByCategoryThenByScalarValues) {
    const auto detected = detect(generator("WordPress") + R"(<astro-island data-e="island"></astro-island>)",
                                 "https://shop.netlify.app/",
                                 {{"Server", "nginx"}, {"cf-ray", "1"}, {"Server", "Varnish"}, {"x-vercel-id", "a"}});
    std::vector<std::string> keys;
    for (const auto& detection : detected.report.detections) {
        keys.push_back(std::string(toString(detection.category)) + ":" + detection.name);
    }
    // Netlify comes from the address and Vercel from a header, so the sort has to work across
    // different sources of evidence.
    EXPECT_EQ(keys, (std::vector<std::string>{"builder:Astro", "builder:WordPress", "hosting:Netlify", "hosting:Vercel",
                                              "delivery:Cloudflare", "server:Varnish", "server:nginx"}));
}

// With an HTTP origin these headers would add Cloudflare and nginx. For a rendered page they are
// ignored, while the final address still counts.
TEST(SiteTechnologyDetector, RenderedSampleIgnoresHeadersButReadsItsAddress) {
    const std::vector<HTTPHeader> headers{{"cf-ray", "1"}, {"Server", "nginx"}};
    const std::string html = generator("Ghost 5.0");
    const std::string url = "https://blog.github.io/";
    // Only the document is used here; the result goes into a separate variable because the call
    // needs its own origin.
    Detected detected{StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), url), {}};
    const auto report = SiteTechnologyDetector::detect(detected.document, provenance(Origin::webKitDOM, url, headers));

    EXPECT_EQ(describe(report, detected.document),
              (std::vector<Expected>{
                  {"builder:Ghost", {"Generator metadata identifies Ghost."}, {"generator"}},
                  {"hosting:GitHub Pages", {"Final navigation URL uses a GitHub Pages provider subdomain."}, {"document"}}}));
    EXPECT_EQ(report.limitations,
              (std::vector<std::string>{kHintsUnverified, kIntermediaries, kNoLookups, kNoHTTPResponse}));
}

// Uses the same github.io address as the rendered sample, but a local file gets no hosting
// detection from it: neither headers nor address are read, only the markup.
TEST(SiteTechnologyDetector, LocalFileReadsOnlyMarkup) {
    const std::string url = "https://blog.github.io/";
    const ParsedDocument document = StandardHTMLParser{}.parse(SourceCapture::fromHTML(generator("Ghost")), url);
    const auto report =
        SiteTechnologyDetector::detect(document, provenance(Origin::localFixture, url, {{"cf-ray", "1"}}));

    EXPECT_EQ(describe(report, document),
              (std::vector<Expected>{{"builder:Ghost", {"Generator metadata identifies Ghost."}, {"generator"}}}));
    // The same four sentences as for the rendered sample, although the address is treated
    // differently.
    EXPECT_EQ(report.limitations,
              (std::vector<std::string>{kHintsUnverified, kIntermediaries, kNoLookups, kNoHTTPResponse}));
}

// The detector receives only the document and the provenance, so the truncation mark has to
// survive parsing to reach the report.
TEST(SiteTechnologyDetector, TruncatedSourceAddsItsLimitation) {
    SourceCapture source = SourceCapture::fromHTML("<p>partial");
    // Must be set before parsing, because the document is built from this capture.
    source.completeness = SourceCapture::Completeness::truncated;
    const ParsedDocument document = StandardHTMLParser{}.parse(source, kPageURL);

    const auto http = SiteTechnologyDetector::detect(document, provenance(Origin::http, kPageURL, {}));
    // The limitation is reported even when nothing was detected, which is when a missing marker is
    // most easily misread.
    EXPECT_TRUE(http.detections.empty());
    EXPECT_EQ(http.limitations, (std::vector<std::string>{kHintsUnverified, kIntermediaries, kNoLookups, kTruncated}));

    // Reuses the document with another origin to show that both conditional sentences can appear
    // together, and in which order.
    const auto local = SiteTechnologyDetector::detect(document, provenance(Origin::localFixture, kPageURL, {}));
    EXPECT_EQ(local.limitations, (std::vector<std::string>{kHintsUnverified, kIntermediaries, kNoLookups,
                                                           kNoHTTPResponse, kTruncated}));
}

// Parses and detects twice from scratch, so node IDs or ordering that changed between runs and
// reached the report would break the equality.
TEST(SiteTechnologyDetector, EqualInputsGiveEqualReports) {
    const std::string html = generator("WordPress") + R"(<script src="/wp-content/a.js"></script>)";
    const std::vector<HTTPHeader> headers{{"Server", "nginx"}};
    const auto first = detect(html, kPageURL, headers);
    const auto second = detect(html, kPageURL, headers);
    EXPECT_EQ(first.report, second.report);
    // The report holds both node evidence, from the markup, and header evidence, from Server, so
    // both kinds pass through the JSON encoding and back.
    EXPECT_EQ(decodeJSON<SiteTechnologyReport>(encodeJSON(first.report)), first.report);
}

// Every element of a large page is one step of the node pass; many matches still merge into one detection.
TEST(SiteTechnologyDetector, ManyMatchingElementsMergeIntoOneDetection) {
    std::string html;
    // Each round adds two matching elements, an island and a script, so 5000 rounds give 10000
    // matches.
    for (int i = 0; i < 5000; ++i) html += "<astro-island></astro-island><script src=\"/_astro/a.js\"></script>";
    const auto detected = detect(html);
    // Asserts rather than expects, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(detected.report.detections.size(), 1u);
    const auto& astro = detected.report.detections.front();
    // 5000 repeats of each match still leave one copy of each signal.
    EXPECT_EQ(astro.signals, (std::vector<std::string>{kAstroIsland, kAstroAsset}));
    // Evidence is neither capped nor thinned out for these two rules: 5000 islands plus 5000
    // scripts are all cited.
    EXPECT_EQ(astro.evidence.size(), 10000u);
}

}  // namespace SiteTechnologyDetectorTests
}  // namespace quiverbed
