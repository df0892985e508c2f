/*
 * Infers which builders, hosting providers, delivery services and server software a captured page
 * points to, from its markup, response headers and final URL. `detect` runs three passes that
 * write into one `Detections`, which merges observations by category and name and hands them back
 * sorted. `NodePass` looks at elements one by one but holds back the Squarespace clues, which
 * count only in combination, so `finish` must run after the last `visit` and before the detections
 * are taken. Headers count only when the capture's origin is HTTP; the final URL counts for every
 * origin but a local fixture.
 */
#include "QuiverbedCore/Extract/SiteTechnologyDetector.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

using Category = SiteTechnologyDetection::Category;

// --- Limitation sentences ----------------------------------------------------------------------------

constexpr std::string_view kLimitationHintsUnverified =
    "Technology hints can be copied, changed or hidden. They do not verify platform ownership, versions or a "
    "complete technology inventory.";
constexpr std::string_view kLimitationIntermediaries =
    "Delivery services and Server headers can describe intermediaries; they do not establish the underlying "
    "hosting provider or origin server.";
constexpr std::string_view kLimitationNoLookups =
    "No DNS checks, additional network requests, JavaScript execution or third-party technology lookup were "
    "performed. Missing signals leave technology unknown.";
constexpr std::string_view kLimitationNoHTTPResponse =
    "No original HTTP response was observed for this capture; supplied response headers were ignored.";
constexpr std::string_view kLimitationTruncated =
    "Source capture is truncated; absent technology markers cannot establish absence.";

// --- Markup signal sentences -------------------------------------------------------------------------

constexpr std::string_view kGeneratorSentencePrefix = "Generator metadata identifies ";
constexpr std::string_view kSentenceEnd = ".";
constexpr std::string_view kWebflowIdentifiersSentence = "HTML root has Webflow page and site identifiers.";
constexpr std::string_view kAstroIslandSentence = "Active document contains an Astro island element.";
constexpr std::string_view kAstroScopedStyleSentence = "Active document contains an Astro scoped-style attribute.";
constexpr std::string_view kWordPressRESTSentence =
    "Document declares a same-origin WordPress REST API discovery link.";
constexpr std::string_view kDrupalSettingsSentence = "Document contains the Drupal JSON settings script.";
constexpr std::string_view kWixViewerSentence = "Document contains the Wix JSON viewer bootstrap script.";
constexpr std::string_view kShopifySectionSentence = "Active document contains a Shopify section identifier and class.";
constexpr std::string_view kNextDataSentence = "Document contains the Next.js JSON bootstrap script.";
constexpr std::string_view kSquarespaceLayoutSentence = "Active document uses Squarespace layout markup.";
constexpr std::string_view kSquarespaceRuntimeSentence = "Active script uses Squarespace's site runtime.";
constexpr std::string_view kSquarespaceStylesheetSentence =
    "Active stylesheet uses Squarespace's versioned site styles.";
constexpr std::string_view kWordPressAssetSentence =
    "Same-origin script or stylesheet uses a WordPress asset directory.";
constexpr std::string_view kNextAssetSentence =
    "Same-origin script or stylesheet uses the Next.js static asset directory.";
constexpr std::string_view kAstroAssetSentence = "Same-origin script or stylesheet uses the Astro asset directory.";

// --- Header and address signal sentences -------------------------------------------------------------

constexpr std::string_view kServerSoftwareSentencePrefix = "Response Server identifies ";
constexpr std::string_view kServerSoftwareSentenceSuffix = " software.";
constexpr std::string_view kProviderSubdomainSentencePrefix = "Final navigation URL uses a ";
constexpr std::string_view kProviderSubdomainSentenceSuffix = " provider subdomain.";

// --- Product names -----------------------------------------------------------------------------------

constexpr std::string_view kWordPress = "WordPress";
constexpr std::string_view kWebflow = "Webflow";
constexpr std::string_view kAstro = "Astro";
constexpr std::string_view kDrupal = "Drupal";
constexpr std::string_view kWix = "Wix";
constexpr std::string_view kShopify = "Shopify";
constexpr std::string_view kSquarespace = "Squarespace";
constexpr std::string_view kNextJS = "Next.js";
constexpr std::string_view kVercel = "Vercel";
constexpr std::string_view kNetlify = "Netlify";
constexpr std::string_view kCloudflare = "Cloudflare";
constexpr std::string_view kAkamai = "Akamai";
constexpr std::string_view kFastly = "Fastly";

// --- Markup values -----------------------------------------------------------------------------------

constexpr std::string_view kGeneratorMetaName = "generator";
constexpr std::string_view kJSONType = "application/json";
constexpr std::string_view kAstroScopedStylePrefix = "data-astro-cid-";
// Exact, not a minimum: the whole attribute name must be 15 + 8 = 23 bytes long.
constexpr std::size_t kAstroScopedStyleSuffixLength = 8;
// Must stay lower case, because it is compared with relation tokens that `relationTokens` has
// lower-cased. It is matched as a plain token and not resolved.
constexpr std::string_view kWordPressRESTRelation = "https://api.w.org/";
constexpr std::string_view kDrupalSettingsSelector = "drupal-settings-json";
constexpr std::string_view kWixViewerScriptID = "wix-essential-viewer-model";
constexpr std::string_view kShopifySectionClass = "shopify-section";
constexpr std::string_view kShopifySectionIDPrefix = "shopify-section-";
// Compared with the id exactly as written, so the letter case here matters.
constexpr std::string_view kNextDataScriptID = "__NEXT_DATA__";
constexpr std::string_view kStylesheetRelation = "stylesheet";

constexpr std::string_view kSquarespaceSevenOneBodyClass = "sqs-seven-one";
constexpr std::string_view kSquarespaceLayoutClass = "sqs-layout";
constexpr std::string_view kSquarespaceGridClass = "sqs-grid-12";
constexpr std::string_view kSquarespaceBlockClass = "sqs-block";
constexpr std::string_view kSquarespaceBlockTypeAttribute = "data-block-type";

// Squarespace serves its runtime and its compiled site styles from its own hosts, so these count on any page.
constexpr std::string_view kSquarespaceAssetHost = "assets.squarespace.com";
constexpr std::string_view kSquarespaceRuntimePathPrefix = "/universal/scripts-compressed/";
constexpr std::string_view kSquarespaceRuntimePathSuffix = ".js";
constexpr std::string_view kSquarespaceStaticHost = "static1.squarespace.com";
constexpr std::string_view kSquarespaceStylesheetPathPrefix = "/static/versioned-site-css/";
constexpr std::string_view kSquarespaceStylesheetPathSuffix = "/site.css";

// --- Tables ------------------------------------------------------------------------------------------

struct ProductRow {
    std::string_view key;  // lower case, matched by the product-name test
    std::string_view name;
};

// The first row that matches a generator meta's content wins.
constexpr std::array kGeneratorProducts{
    ProductRow{"wordpress", kWordPress},
    ProductRow{"shopify", kShopify},
    ProductRow{"squarespace", kSquarespace},
    // Wix writes its domain at the start of the generator text, and "." ends no product name.
    ProductRow{"wix.com", kWix},
    ProductRow{"wix", kWix},
    ProductRow{"webflow", kWebflow},
    ProductRow{"ghost", "Ghost"},
    ProductRow{"drupal", kDrupal},
    ProductRow{"joomla", "Joomla"},
    ProductRow{"framer", "Framer"},
    ProductRow{"astro", kAstro},
    ProductRow{"next.js", kNextJS},
};

// Tried after the Server rows of kServerValueRules; named "<name> software".
constexpr std::array kServerSoftware{
    ProductRow{"nginx", "nginx"},
    ProductRow{"apache", "Apache"},
    ProductRow{"microsoft-iis", "Microsoft IIS"},
    ProductRow{"litespeed", "LiteSpeed"},
    ProductRow{"caddy", "Caddy"},
    ProductRow{"openresty", "OpenResty"},
    ProductRow{"varnish", "Varnish"},
};

// `contains` finds the directory at any depth, so "/blog/wp-content/a.css" matches. `startsWith`
// ties it to the root of the site, so "/docs/_next/static/a.js" does not.
struct AssetDirectoryRow {
    enum class Match { contains, startsWith };
    Match match;
    std::string_view path;
    std::string_view name;
    std::string_view sentence;
};

// Same-origin script and stylesheet paths; every row is tried, so one address may match several.
constexpr std::array kAssetDirectories{
    AssetDirectoryRow{AssetDirectoryRow::Match::contains, "/wp-includes/", kWordPress, kWordPressAssetSentence},
    AssetDirectoryRow{AssetDirectoryRow::Match::contains, "/wp-content/", kWordPress, kWordPressAssetSentence},
    AssetDirectoryRow{AssetDirectoryRow::Match::startsWith, "/_next/static/", kNextJS, kNextAssetSentence},
    AssetDirectoryRow{AssetDirectoryRow::Match::startsWith, "/_astro/", kAstro, kAstroAssetSentence},
};

// One rule for one response header. With an empty `productKey` any value that is not blank is
// enough. A row that ends with the header name gives, for example, "Observed Cloudflare delivery
// header: cf-ray."
struct HeaderRow {
    std::string_view headerName;  // lower case
    std::string_view productKey;  // when not empty, the value must pass the product-name test with it
    Category category;
    std::string_view name;
    std::string_view sentence;
    bool sentenceEndsWithHeaderName;  // then the sentence is followed by the header name and "."
};

// Headers that only one provider or product sends. The Server header has rules of its own.
constexpr std::array kHeaderRules{
    HeaderRow{"x-vercel-id", "", Category::hosting, kVercel, "Observed Vercel-specific response header: ", true},
    HeaderRow{"x-vercel-cache", "", Category::hosting, kVercel, "Observed Vercel-specific response header: ", true},
    HeaderRow{"x-nf-request-id", "", Category::hosting, kNetlify,
              "Observed Netlify-specific response request identifier.", false},
    HeaderRow{"cf-ray", "", Category::delivery, kCloudflare, "Observed Cloudflare delivery header: ", true},
    HeaderRow{"cf-cache-status", "", Category::delivery, kCloudflare, "Observed Cloudflare delivery header: ", true},
    HeaderRow{"x-akamai-transformed", "", Category::delivery, kAkamai, "Observed Akamai delivery header: ", true},
    HeaderRow{"akamai-grn", "", Category::delivery, kAkamai, "Observed Akamai delivery header: ", true},
    HeaderRow{"fastly-debug-digest", "", Category::delivery, kFastly, "Observed Fastly delivery header: ", true},
    HeaderRow{"fastly-debug-path", "", Category::delivery, kFastly, "Observed Fastly delivery header: ", true},
    HeaderRow{"x-powered-by", "next.js", Category::builder, kNextJS, "Response X-Powered-By identifies Next.js.",
              false},
};

constexpr std::string_view kServerHeaderName = "server";

// `equals` compares the whole trimmed, lower-cased value, so "Vercel" holds and "vercel/x" does
// not. `productName` lets more text follow, so "cloudflare-nginx" holds for the key "cloudflare".
struct ServerValueRow {
    enum class Match { productName, equals };
    Match match;
    std::string_view key;  // lower case
    Category category;
    std::string_view name;
    std::string_view sentence;
};

// The first row that holds decides a Server header; kServerSoftware is tried only when none does.
constexpr std::array kServerValueRules{
    ServerValueRow{ServerValueRow::Match::productName, "cloudflare", Category::delivery, kCloudflare,
                   "Response Server identifies Cloudflare delivery."},
    ServerValueRow{ServerValueRow::Match::productName, "akamaighost", Category::delivery, kAkamai,
                   "Response Server identifies Akamai delivery."},
    ServerValueRow{ServerValueRow::Match::equals, "fastly", Category::delivery, kFastly,
                   "Response Server identifies Fastly delivery."},
    ServerValueRow{ServerValueRow::Match::equals, "vercel", Category::hosting, kVercel,
                   "Response Server identifies the Vercel platform."},
    ServerValueRow{ServerValueRow::Match::equals, "netlify", Category::hosting, kNetlify,
                   "Response Server identifies the Netlify platform."},
    ServerValueRow{ServerValueRow::Match::equals, "squarespace", Category::hosting, kSquarespace,
                   "Response Server identifies the Squarespace platform."},
};

struct HostingProviderRow {
    std::string_view projectSuffix;  // every project gets a host name directly under it
    std::string_view name;
};

// No suffix here ends with another one, so a host matches at most one row although the loop over
// them does not stop at a match.
constexpr std::array kHostingProviders{
    HostingProviderRow{"vercel.app", kVercel},
    HostingProviderRow{"netlify.app", kNetlify},
    HostingProviderRow{"github.io", "GitHub Pages"},
    HostingProviderRow{"pages.dev", "Cloudflare Pages"},
};

// --- Shared tests ------------------------------------------------------------------------------------


bool isNonBlank(std::optional<std::string_view> value) { return value && !isBlank(*value); }

// Compares byte for byte; a caller that wants letter case ignored must lower-case the tokens
// first.
bool contains(const std::vector<std::string_view>& tokens, std::string_view token) {
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// Class tokens keep their letter case.
std::vector<std::string_view> classTokens(const ParsedNode& node) {
    // An element without the attribute is treated like one whose class is empty.
    return splitAtUnicodeWhiteSpace(node.attributeValue("class").value_or(""));
}

// Relation tokens are compared lower-cased; the returned views point into `storage`.
std::vector<std::string_view> relationTokens(const ParsedNode& node, std::string& storage) {
    // Overwrites the text behind views returned by an earlier call with the same `storage`, so
    // those views must be out of use by now.
    storage = toLowercase(node.attributeValue("rel").value_or(""));
    return splitAtUnicodeWhiteSpace(storage);
}

// The whole value must match after trimming and lower-casing: " Application/JSON " passes, while a
// type with a parameter such as "application/json; charset=utf-8" does not.
bool hasJSONType(const ParsedNode& node) { return trimmedLowercase(node.attributeValue("type").value_or("")) == kJSONType; }

// Uses the Unicode numeric type, which is wider than the digits 0 to 9: fractions and Roman
// numeral characters count too.
bool isNumeric(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

// A product name, alone or followed by a version, a slash, a parenthesis, a hyphen or an exclamation mark;
// running on into further letters or a dot is another name.
bool passesProductNameTest(std::string_view value, std::string_view key) {
    // Trimming lets a value with leading white space still start with the key. Only the value is
    // folded, so `key` has to be lower case already.
    const std::string lowered = trimmedLowercase(value);
    if (!std::string_view(lowered).starts_with(key)) return false;
    // Past this line at least one byte follows the key, which the look at the next character
    // depends on.
    if (lowered.size() == key.size()) return true;
    // One scalar takes at most four bytes.
    const std::u32string next = toScalars(std::string_view(lowered).substr(key.size(), 4));
    // Only the first scalar decides; whatever else the four bytes took in is ignored.
    const char32_t c = next.front();
    // For the key "wix", "Wix (x)" passes on the space and "wix/x" on the slash, while "wixy"
    // fails on the letter and "wix.com" on the dot.
    return isUnicodeWhiteSpace(c) || isNumeric(c) || c == U'/' || c == U'(' || c == U'-' || c == U'!';
}

// What the origin test needs of a URL.
struct URLOrigin {
    std::string scheme;  // lower-cased; empty when absent
    std::optional<std::string> host;  // lower-cased
    std::string port;  // explicit without leading zeros, else the scheme's default

    // All three parts must agree, so the same host under http and https is two origins.
    bool operator==(const URLOrigin&) const = default;
};

// Brings the parts to one spelling so that plain equality works: scheme "HTTPS", host "A" and port
// "0443" become "https", "a" and "443", the same as "https" and "a" with no port.
URLOrigin originOf(const URLComponents& components) {
    URLOrigin origin;
    origin.scheme = toLowercase(components.scheme);
    if (components.host) origin.host = toLowercase(*components.host);
    // "http://a:/" names no port.
    if (components.port && !components.port->empty()) {
        // Without stripping zeros, "080" and "80" would differ. A port of zeros only, such as
        // "000", has no other digit to start from and becomes "0".
        const std::size_t digits = components.port->find_first_not_of('0');
        origin.port = digits == std::string::npos ? "0" : components.port->substr(digits);
    } else {
        // Every scheme other than https gets 80, even an empty one. The scheme is compared as
        // well, so this shared default cannot make two different schemes equal.
        origin.port = origin.scheme == "https" ? "443" : "80";
    }
    return origin;
}

// An HTTP(S) address resolved as a resource, with its components.
std::optional<URLComponents> usableAddress(const ParsedDocument& document, std::string_view value) {
    // Resolution goes through the document's own resolver, so a relative reference is judged by
    // the address it leads to and not by its text.
    const ResolvedReference resolved = document.urlResolver.resolve(value, true);
    // The resolver calls a reference `resource` exactly when its URL is HTTP(S) with a host, so the
    // kind stands for a second parse of the same URL.
    if (!resolved.url || resolved.kind != ResolvedReference::Kind::resource) return std::nullopt;
    // The result is still optional, so callers test it before they read the components.
    return parseURLComponents(*resolved.url);
}

// --- Recording ---------------------------------------------------------------------------------------

// Merges every observation of one product in one category into one detection, each sentence and each
// piece of evidence once, in the order first recorded.
class Detections {
public:
    // The product is looked up by key and created on first sight; then the sentence and the
    // evidence are added independently. Two WordPress stylesheets therefore give one detection
    // with one sentence and two pieces of evidence.
    void record(Category category, std::string_view name, std::string sentence, const EvidenceReference& evidence) {
        // The category is part of the key, so one product can appear twice: Squarespace as a
        // builder from its markup and as hosting from its Server header.
        std::string key(toString(category));
        key.append(":").append(name);
        // The index stored for a new key is the list's size before the append below, which is
        // exactly where the new detection lands. For a known key nothing changes and `found` gives
        // the old index.
        auto [found, inserted] = positions_.try_emplace(std::move(key), detections_.size());
        if (inserted) {
            detections_.push_back(SiteTechnologyDetection{category, std::string(name), {}, {}});
            // Must grow together with `detections_`, because one index is used for both lists.
            evidenceSeen_.emplace_back();
        }
        auto& detection = detections_[found->second];
        // Signals come from a small fixed set of sentences, so a scan stays cheap.
        if (std::find(detection.signals.begin(), detection.signals.end(), sentence) == detection.signals.end()) {
            detection.signals.push_back(std::move(sentence));
        }
        // The set answers whether the evidence is new; the vector keeps the order in which it was
        // first seen, which the set would lose.
        if (evidenceSeen_[found->second].insert(evidence).second) detection.evidence.push_back(evidence);
    }

    // Serves the fixed sentences of constants and tables. A sentence built at run time is a
    // `std::string` and goes to the overload above, where it is moved.
    void record(Category category, std::string_view name, std::string_view sentence,
                const EvidenceReference& evidence) {
        record(category, name, std::string(sentence), evidence);
    }

    // Callable only on an expiring object, because it gives the list away. Sorting also breaks the
    // link between `positions_` and the list, so nothing may be recorded afterwards.
    std::vector<SiteTechnologyDetection> sorted() && {
        // Stable, so names that compare as equal keep the order in which they were first recorded.
        std::stable_sort(detections_.begin(), detections_.end(),
                         [](const SiteTechnologyDetection& a, const SiteTechnologyDetection& b) {
                             // Categories follow the order of their enumeration values; names
                             // decide only within one category.
                             if (a.category != b.category) return a.category < b.category;
                             return lessNFC(a.name, b.name);
                         });
        return std::move(detections_);
    }

private:
    std::vector<SiteTechnologyDetection> detections_;
    // From category and name to an index shared by `detections_` and `evidenceSeen_`.
    std::unordered_map<std::string, std::size_t> positions_;
    // One set for each detection, at the same index.
    std::vector<std::unordered_set<EvidenceReference>> evidenceSeen_;
};

// --- Node pass ---------------------------------------------------------------------------------------

class NodePass {
public:
    // Keeps references to both arguments, so they must outlive the pass. The document's origin is
    // worked out once here, since many addresses may be compared with it.
    NodePass(const ParsedDocument& document, Detections& detections)
        : document_(document),
          documentOrigin_(originOfDocument(document.finalURL)),
          detections_(detections) {}

    // The tests do not exclude one another, so one element can yield several signals. Where only
    // the first match is kept, "first" means the order in which the caller visits the nodes.
    void visit(const ParsedNode& node, ElementName name) {
        if (node.kind != ParsedNode::Kind::element) return;
        // The caller walks only nodes outside template content; this also drops the template
        // element itself, so its own attributes give no signal.
        if (name == ElementName::template_) return;

        if (name == ElementName::meta) recordGenerator(node);
        // Both identifiers must be present on the root element, and white space alone does not
        // count as one.
        if (name == ElementName::html && isNonBlank(node.attributeValue("data-wf-page")) &&
            isNonBlank(node.attributeValue("data-wf-site"))) {
            detections_.record(Category::builder, kWebflow, kWebflowIdentifiersSentence, node.evidence());
        }
        if (name == ElementName::astroIsland) detections_.record(Category::builder, kAstro, kAstroIslandSentence, node.evidence());
        // One element is enough for this signal, so after the first hit the attributes of later
        // elements are no longer scanned for it.
        if (!astroScopedStyleFound_ && hasAstroScopedStyleAttribute(node)) {
            astroScopedStyleFound_ = true;
            detections_.record(Category::builder, kAstro, kAstroScopedStyleSentence, node.evidence());
        }

        // Declared beside `relations` because those views point into it and are read again at the
        // stylesheet test at the end of the method.
        std::string relationStorage;
        std::vector<std::string_view> relations;
        // For any other element the list stays empty, so its `rel` attribute has no effect.
        if (name == ElementName::link) relations = relationTokens(node, relationStorage);
        // The same-origin condition matters: a link to the REST API of another site says nothing
        // about what built this page.
        if (name == ElementName::link && contains(relations, kWordPressRESTRelation) && isSameOriginAddress(node, "href")) {
            detections_.record(Category::builder, kWordPress, kWordPressRESTSentence, node.evidence());
        }

        // Shared by the Drupal, Wix and Next.js tests. A matching id or selector on another
        // element, or on a script of another type, is not a signal.
        const bool jsonScript = name == ElementName::script && hasJSONType(node);
        if (jsonScript && node.attributeValue("data-drupal-selector").value_or("") == kDrupalSettingsSelector) {
            detections_.record(Category::builder, kDrupal, kDrupalSettingsSentence, node.evidence());
        }
        if (jsonScript && node.attributeValue("id").value_or("") == kWixViewerScriptID) {
            detections_.record(Category::builder, kWix, kWixViewerSentence, node.evidence());
        }

        // Split on first use and then kept, so an element that reaches neither the Shopify nor the
        // Squarespace class test costs no split, and one that reaches both costs one.
        std::optional<std::vector<std::string_view>> classes;
        auto classList = [&]() -> const std::vector<std::string_view>& {
            if (!classes) classes = classTokens(node);
            return *classes;
        };
        if (!shopifySectionFound_) {
            const std::string_view id = node.attributeValue("id").value_or("");
            // Something must follow the prefix: "shopify-section-header" qualifies, the bare
            // "shopify-section-" does not. The class is tested last, so most elements are turned
            // away by their id.
            if (id.size() > kShopifySectionIDPrefix.size() && id.starts_with(kShopifySectionIDPrefix) &&
                contains(classList(), kShopifySectionClass)) {
                shopifySectionFound_ = true;
                detections_.record(Category::builder, kShopify, kShopifySectionSentence, node.evidence());
            }
        }
        // The element name is tested before `classList()` is called, so the classes are split here
        // only for a body or div.
        if (!squarespaceLayout_ && (name == ElementName::body || name == ElementName::div) &&
            isSquarespaceLayout(node, name, classList())) {
            // Only remembered, not recorded: whether it counts is known when `finish` has seen the
            // assets too.
            squarespaceLayout_ = node.evidence();
        }

        if (jsonScript && node.attributeValue("id").value_or("") == kNextDataScriptID) {
            detections_.record(Category::builder, kNextJS, kNextDataSentence, node.evidence());
        }

        // A script without `src` still gets here; `visitAsset` drops it because it has no address.
        // For a link, one "stylesheet" token among several is enough.
        if (name == ElementName::script) {
            visitAsset(node, node.attributeValue("src"), true);
        } else if (name == ElementName::link && contains(relations, kStylesheetRelation)) {
            visitAsset(node, node.attributeValue("href"), false);
        }
    }

    // Layout class names alone are easy to copy; they name Squarespace only beside one of its hosted assets.
    void finish() {
        // Neither half is enough alone: layout without a hosted asset records nothing, and neither
        // does an asset without layout. With layout and at least one asset, the layout sentence
        // comes first and each asset found adds its own.
        if (!squarespaceLayout_ || (!squarespaceRuntime_ && !squarespaceStylesheet_)) return;
        detections_.record(Category::builder, kSquarespace, kSquarespaceLayoutSentence, *squarespaceLayout_);
        if (squarespaceRuntime_) {
            detections_.record(Category::builder, kSquarespace, kSquarespaceRuntimeSentence, *squarespaceRuntime_);
        }
        if (squarespaceStylesheet_) {
            detections_.record(Category::builder, kSquarespace, kSquarespaceStylesheetSentence,
                               *squarespaceStylesheet_);
        }
    }

private:
    // A final URL that cannot be parsed gives no origin. The pass still runs, but its same-origin
    // tests then all fail.
    static std::optional<URLOrigin> originOfDocument(std::string_view finalURL) {
        // The resolver writes percent-encoded URLs; the document URL is brought to the same form.
        auto components = parseURLComponents(percentEncodeURLText(finalURL));
        if (!components) return std::nullopt;
        return originOf(*components);
    }

    bool isSameOrigin(const URLComponents& components) const {
        // The first operand guards the dereference, and it makes an unknown document origin match
        // nothing, not even another address without a known origin.
        return documentOrigin_ && originOf(components) == *documentOrigin_;
    }

    bool isSameOriginAddress(const ParsedNode& node, std::string_view attribute) const {
        const auto value = node.attributeValue(attribute);
        // Under URL rules an empty reference stands for the document itself, so it has to be
        // turned away before it is resolved and compared.
        if (!isNonBlank(value)) return false;
        const auto address = usableAddress(document_, *value);
        return address && isSameOrigin(*address);
    }

    // Records at most one product for a generator element. A page with several such elements gets
    // each of them judged separately.
    void recordGenerator(const ParsedNode& node) {
        if (trimmedLowercase(node.attributeValue("name").value_or("")) != kGeneratorMetaName) return;
        const auto content = node.attributeValue("content");
        if (!content) return;
        for (const auto& row : kGeneratorProducts) {
            // Row order and the name test work together: "Wix.com Website Builder" passes the
            // "wix.com" row because a space follows, whereas the plain "wix" row would reject it
            // at the dot.
            if (!passesProductNameTest(*content, row.key)) continue;
            std::string sentence(kGeneratorSentencePrefix);
            sentence.append(row.name).append(kSentenceEnd);
            detections_.record(Category::builder, row.name, std::move(sentence), node.evidence());
            return;
        }
    }

    // True for a name such as "data-astro-cid-ab12cd34" with an empty value: 15 bytes of prefix
    // and 8 of suffix.
    static bool hasAstroScopedStyleAttribute(const ParsedNode& node) {
        for (const auto& attribute : node.attributes) {
            // Checked first because it is the cheapest test; an attribute that carries a value
            // never counts, whatever its name.
            if (!attribute.value.empty()) continue;
            const std::string attributeName = toLowercase(attribute.name);
            const std::string_view view = attributeName;
            // With the length fixed here, the suffix below is exactly eight bytes.
            // "data-astro-cid-ab12" has 19 bytes and is passed over.
            if (view.size() != kAstroScopedStylePrefix.size() + kAstroScopedStyleSuffixLength ||
                !view.starts_with(kAstroScopedStylePrefix)) {
                continue;
            }
            const std::string_view suffix = view.substr(kAstroScopedStylePrefix.size());
            // The name is already lower-cased, so capital letters in the source are accepted; a
            // hyphen or a byte outside ASCII is not.
            if (std::all_of(suffix.begin(), suffix.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); })) {
                return true;
            }
        }
        return false;
    }

    // Expects a body or a div, as its caller ensures. A body needs one class; a div needs either
    // the layout and grid classes together or the block class with a block type that is not blank.
    static bool isSquarespaceLayout(const ParsedNode& node, ElementName name,
                                    const std::vector<std::string_view>& classes) {
        if (name == ElementName::body) return contains(classes, kSquarespaceSevenOneBodyClass);
        if (contains(classes, kSquarespaceLayoutClass) && contains(classes, kSquarespaceGridClass)) return true;
        return contains(classes, kSquarespaceBlockClass) &&
               isNonBlank(node.attributeValue(kSquarespaceBlockTypeAttribute));
    }

    // Looks at one address in two ways: by its full host and path for Squarespace's own hosts,
    // then by its path alone if it shares the page's origin. `isScript` keeps a stylesheet from
    // passing as the runtime and a script from passing as the site styles.
    void visitAsset(const ParsedNode& node, std::optional<std::string_view> value, bool isScript) {
        if (!value) return;
        const auto address = usableAddress(document_, *value);
        // An address with user information is not an asset a page would load as its own.
        if (!address || address->user || address->password) return;
        const std::string host = toLowercase(address->host.value_or(""));
        // A view into `address`, which lives until the method returns.
        const std::string_view path = address->path;

        // The Squarespace tests come before the same-origin return below, because these hosts are
        // normally not the page's own. Host and both ends of the path must match, and only the
        // first hit is kept as evidence.
        if (isScript && !squarespaceRuntime_ && host == kSquarespaceAssetHost &&
            path.starts_with(kSquarespaceRuntimePathPrefix) && path.ends_with(kSquarespaceRuntimePathSuffix)) {
            squarespaceRuntime_ = node.evidence();
        }
        if (!isScript && !squarespaceStylesheet_ && host == kSquarespaceStaticHost &&
            path.starts_with(kSquarespaceStylesheetPathPrefix) && path.ends_with(kSquarespaceStylesheetPathSuffix)) {
            squarespaceStylesheet_ = node.evidence();
        }

        // The directory names below are plain paths that any server could use, so they count only
        // for the page's own origin.
        if (!isSameOrigin(*address)) return;
        for (const auto& row : kAssetDirectories) {
            const bool matches = row.match == AssetDirectoryRow::Match::contains
                                     ? path.find(row.path) != std::string_view::npos
                                     : path.starts_with(row.path);
            // A path that holds both WordPress directories is recorded twice with the same
            // sentence and evidence, and `Detections` merges the two into one.
            if (matches) detections_.record(Category::builder, row.name, row.sentence, node.evidence());
        }
    }

    const ParsedDocument& document_;
    // Empty when the final URL could not be parsed.
    const std::optional<URLOrigin> documentOrigin_;
    Detections& detections_;
    bool astroScopedStyleFound_ = false;
    bool shopifySectionFound_ = false;
    // These three hold the first match of each Squarespace clue until `finish` decides whether
    // they count together.
    std::optional<EvidenceReference> squarespaceLayout_;
    std::optional<EvidenceReference> squarespaceRuntime_;
    std::optional<EvidenceReference> squarespaceStylesheet_;
};

// --- Header pass -------------------------------------------------------------------------------------

void recordServer(std::string_view value, const EvidenceReference& evidence, Detections& detections) {
    // Folded once for the `equals` rows. The name test folds its argument itself, so it is given
    // the raw value.
    const std::string equalsKey = trimmedLowercase(value);
    for (const auto& row : kServerValueRules) {
        // The name test looks only at the start of the value, so a product mentioned later in a
        // Server header is not found.
        const bool holds = row.match == ServerValueRow::Match::equals ? equalsKey == row.key
                                                                      : passesProductNameTest(value, row.key);
        if (holds) {
            detections.record(row.category, row.name, row.sentence, evidence);
            return;
        }
    }
    // Reached only when no provider row held, so one Server header is recorded either as a
    // provider or as software, never as both.
    for (const auto& row : kServerSoftware) {
        if (!passesProductNameTest(value, row.key)) continue;
        std::string sentence(kServerSoftwareSentencePrefix);
        sentence.append(row.name).append(kServerSoftwareSentenceSuffix);
        detections.record(Category::server, row.name, std::move(sentence), evidence);
        return;
    }
}

// Each header is judged by itself. A header that occurs twice gives one sentence, with both
// positions as evidence.
void visitHeaders(const std::vector<HTTPHeader>& headers, Detections& detections) {
    for (std::size_t index = 0; index < headers.size(); ++index) {
        const HTTPHeader& header = headers[index];
        if (isBlank(header.value)) continue;
        // The index counts every header in the list, blank ones included, so it still points at
        // the right entry of the supplied list.
        const EvidenceReference evidence = EvidenceReference::responseHeader(static_cast<std::int64_t>(index));
        const std::string name = trimmedLowercase(header.name);
        if (name == kServerHeaderName) {
            recordServer(header.value, evidence, detections);
            // The Server header is settled by its own rules, whether or not one of them held.
            continue;
        }
        for (const auto& row : kHeaderRules) {
            if (name != row.headerName) continue;
            // Ends the search for this header, which is enough because each name has a single row.
            // A second row for the same name would not be reached from here or after a match.
            if (!row.productKey.empty() && !passesProductNameTest(header.value, row.productKey)) break;
            std::string sentence(row.sentence);
            if (row.sentenceEndsWithHeaderName) sentence.append(row.headerName).append(kSentenceEnd);
            detections.record(row.category, row.name, std::move(sentence), evidence);
            break;
        }
    }
}

// --- Final-address pass ------------------------------------------------------------------------------

void visitFinalAddress(std::string_view finalURL, Detections& detections) {
    // Encoded in the same way as the document URL in `NodePass`, so characters that need escaping
    // do not decide whether it parses.
    const auto components = parseURLComponents(percentEncodeURLText(finalURL));
    if (!components || !components->host || components->host->empty()) return;
    std::string host = toLowercase(*components->host);
    // A host name may end with a dot that marks it as fully qualified; left in place, it would
    // keep the suffixes from matching. One dot is removed.
    if (host.ends_with('.')) host.pop_back();
    for (const auto& row : kHostingProviders) {
        // The bare suffix is the provider's own site, not a project on it.
        if (host.size() > row.projectSuffix.size() && host.ends_with(row.projectSuffix) &&
            host[host.size() - row.projectSuffix.size() - 1] == '.') {
            // Reached only when a dot stands right before the suffix. With "a." before
            // "vercel.app" the host has 12 characters and the one at 12 - 10 - 1 = 1 is the dot;
            // with "a" directly before it, index 0 holds a letter and nothing is recorded. Deeper
            // subdomains match too.
            std::string sentence(kProviderSubdomainSentencePrefix);
            sentence.append(row.name).append(kProviderSubdomainSentenceSuffix);
            // The clue belongs to the capture's address and not to a node or header, so the
            // evidence is the document as a whole.
            detections.record(Category::hosting, row.name, std::move(sentence), EvidenceReference::document());
        }
    }
}

}  // namespace

SiteTechnologyReport SiteTechnologyDetector::detect(const ParsedDocument& document,
                                                    const ResponseProvenance& provenance) {
    // The temporary names live until the call returns, which is as long as they are needed.
    return detect(document, ElementNames(document), provenance);
}

SiteTechnologyReport SiteTechnologyDetector::detect(const ParsedDocument& document, const ElementNames& names,
                                                    const ResponseProvenance& provenance,
                                                    const std::stop_token& stop) {
    Detections detections;

    NodePass nodes(document, detections);
    PeriodicStopCheck stopCheck(stop);
    for (const auto position : document.positions.outsideTemplates()) {
        // Counted for every node and not only for elements, so a stop is also noticed in a long
        // stretch of text nodes.
        stopCheck.step();
        // The kind is read from `names`, so the node itself is fetched only for an element.
        if (names.kind(position) == ParsedNode::Kind::element) nodes.visit(document.nodes[position], names.name(position));
    }
    // Has to wait for the whole walk, because the clues can come in either order: a stylesheet in
    // the head precedes the body whose class it supports.
    nodes.finish();

    // Three cases follow from the origin: HTTP uses headers and final URL, a local fixture uses
    // neither, and any other origin uses the final URL but ignores the headers.
    const bool observedHTTP = provenance.origin == ResponseProvenance::Origin::http;
    if (observedHTTP) visitHeaders(provenance.headers, detections);
    if (provenance.origin != ResponseProvenance::Origin::localFixture) {
        visitFinalAddress(provenance.finalURL, detections);
    }

    SiteTechnologyReport report;
    // Empties `detections`, so all passes must have finished by now.
    report.detections = std::move(detections).sorted();
    // These three are present in every report, even one without detections; the two below depend
    // on the capture.
    report.limitations = {std::string(kLimitationHintsUnverified), std::string(kLimitationIntermediaries),
                          std::string(kLimitationNoLookups)};
    if (!observedHTTP) report.limitations.emplace_back(kLimitationNoHTTPResponse);
    // `document.source` is read without a test, so the document must carry its source capture.
    if (document.source->completeness == SourceCapture::Completeness::truncated) {
        report.limitations.emplace_back(kLimitationTruncated);
    }
    return report;
}

}  // namespace quiverbed
