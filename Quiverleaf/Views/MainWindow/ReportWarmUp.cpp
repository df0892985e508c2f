#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {

// Never on the network: a name that cannot resolve, and the page below stands in for the fetch.
constexpr const char* kSampleURL = "https://warm-up.invalid/article";
// How wide the texts are laid out: a report column's width.
constexpr int kTextWidth = 640;

// The characters report texts are mostly made of: letters with and without accents, digits, punctuation, Greek
// and Cyrillic, as the sample page's own paragraphs hold them.
constexpr const char* kSampleText =
    "Most pages are read by programs long before a person sees them, and what those programs read is not what a "
    "browser paints: the TEXT IN THE ORDER OF THE MARKUP, headings, links and images. 0123456789 “quotes” "
    "‘single’ (brackets) [square] {braces} #hash @at % & * + = / \\ | ~ ^ _ ; : ! ? … – — · © "
    "ÀÉÎÕÜ àéîõü ßæøå çñ ÆØÅ — Ελληνικά, Русский, Čeština, Polski. https://warm-up.invalid/article?page=1";

// The sizes and weights of the report's labels, and of page text at the reader's size: its paragraphs, its
// headings (semibold, a few points larger) and its code (monospaced, a point smaller).
std::vector<ReportWarmUp::TextStyle> reportTextStyles(double textSize) {
    std::vector<ReportWarmUp::TextStyle> styles;
    for (const double size : {10.0, 11.0, 12.0, 13.0, 14.0, 16.0, 17.0, 20.0}) {
        for (const int weight : {400, 500, 600}) styles.push_back({size, weight, false});
    }
    styles.push_back({11, 500, true});
    styles.push_back({13, 400, true});
    styles.push_back({textSize, 400, false});
    for (const double increase : {1.0, 3.0, 6.0, 11.0, 19.0}) styles.push_back({textSize + increase, 600, false});
    styles.push_back({textSize - 1, 400, true});
    return styles;
}

void analyseSample() {
    const quiverbed::AbsoluteURL url(kSampleURL);
    quiverbed::ResponseProvenance provenance(
        quiverbed::ResponseProvenance::Origin::http, url, url, quiverbed::Timestamp{},
        quiverbed::RequestProfile{"Warm-up", "", {}}, 200, {{"Content-Type", "text/html; charset=utf-8"}}, {},
        "text/html; charset=utf-8");
    quiverbed::SnapshotAnalyzer().analyzeKeepingDocument(
        quiverbed::SourceCapture::fromHTML(ReportWarmUp::samplePage()), provenance);
}

}  // namespace

// The shapes real pages are made of: long paragraphs with inline links and emphasis, headings of each level,
// lists, a table, quotes, code, figures' captions, metadata and structured data for the panes and previews, and
// flaws that the review reports, since its cards draw in styles of their own. Nothing in it is fetched: its one
// image declares no source.
const char* ReportWarmUp::samplePage() {
    return R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<title>Field notes on reading a page as a crawler does — a sample article</title>
<meta name="description" content="A sample article with the shapes real pages have: long paragraphs, links, lists, tables and structured data.">
<meta name="robots" content="index, follow, max-snippet:-1">
<meta name="googlebot" content="noindex">
<meta name="description" content="A second, different description, as templates leave behind.">
<link rel="canonical" href="https://warm-up.invalid/article">
<link rel="canonical" href="https://warm-up.invalid/article?page=1">
<link rel="alternate" hreflang="de" href="https://warm-up.invalid/de/article">
<meta property="og:title" content="Field notes on reading a page">
<meta property="og:description" content="Long paragraphs, links, lists, tables and structured data.">
<meta property="og:type" content="article">
<meta name="twitter:card" content="summary">
<script type="application/ld+json">{"@context":"https://schema.org","@graph":[
 {"@type":"Article","headline":"Field notes on reading a page","author":{"@type":"Person","name":"A. Writer"},
  "datePublished":"2026-01-02","publisher":{"@type":"Organization","name":"Sample Press"}},
 {"@type":"BreadcrumbList","itemListElement":[{"@type":"ListItem","position":1,"name":"Home","item":"https://warm-up.invalid/"},
  {"@type":"ListItem","position":2,"name":"Articles","item":"https://warm-up.invalid/articles"}]}]}</script>
</head><body>
<header><nav><a href="/">Home</a> · <a href="/articles">Articles</a> · <a href="/about">About us</a></nav></header>
<main><article>
<h1>Field notes on reading a page as a crawler does</h1>
<p class="lede">By <a href="/authors/writer">A. Writer</a>, <time datetime="2026-01-02">2 January 2026</time>. <em>Updated</em> with <strong>new figures</strong>.</p>
<p>Most pages are read by <a href="https://warm-up.invalid/a">programs</a> long before a person sees them, and what those programs read is not what a browser paints: it is the <strong>text in the order of the markup</strong>, the <em>headings that give it an outline</em>, the <a href="/links">links and where they lead</a>, the images and the words that stand in for them, and the data a page declares about itself. A paragraph like this one, with <a href="/one">several</a> <a href="/two">inline</a> <a href="/three">links</a>, <code>inline code</code>, <abbr title="HyperText Markup Language">HTML</abbr> and <mark>marked text</mark>, is the common case — 0123456789 — and its punctuation: “quotes”, ‘single’, (brackets), [square], {braces}, #hash, @at, % & * + = / \ | ~ ^ _ ; : ! ? … – —.</p>
<h2>What is read first</h2>
<p>The title and the description come first, then the canonical address and the robots rules. <a href="/robots">Robots rules</a> say which crawlers may read a page, and a <a href="/canonical">canonical address</a> says which copy of it counts. ÀÉÎÕÜ àéîõü ßæøå çñ ÆØÅ — Ελληνικά, Русский, Čeština, Polski.</p>
<h3>Outline</h3>
<ul><li>Headings from <a href="/h1">the first level</a> to the sixth</li><li>Paragraphs, <em>quotes</em> and code</li><li>Lists, nested:<ol><li>first</li><li>second with <a href="/x">a link</a></li></ol></li></ul>
<h4>A smaller heading</h4><h5>Smaller still</h5><h6>The smallest heading</h6>
<blockquote><p>A quoted passage with <a href="/quote">a link</a>, as reviews and articles quote each other.</p></blockquote>
<pre><code>function example() {
  return "preformatted text keeps its lines";
}</code></pre>
<table><caption>Figures by year</caption><thead><tr><th>Year</th><th>Pages</th><th>Links</th><th>Notes</th></tr></thead>
<tbody><tr><td>2024</td><td>1,204</td><td>38,112</td><td><a href="/2024">Details</a></td></tr>
<tr><td>2025</td><td>1,580</td><td>51,907</td><td>Grew by <strong>31 %</strong></td></tr>
<tr><td>2026</td><td>2,011</td><td>64,330</td><td><em>Estimated</em></td></tr></tbody></table>
<dl><dt>Term</dt><dd>Its description, with <a href="/term">a link</a>.</dd></dl>
<p>Formulas set in text: x<sub>0</sub> + y<sup>2</sup> = z<sub>n</sub><sup>k</sup>, <span class="math"><i>a</i> &lt; <b>b</b></span>.</p>
<figure><img alt="A figure that declares no source, so nothing is fetched" width="640" height="360"><figcaption>A figure's caption.</figcaption></figure>
<p>A last paragraph with a link to <a href="https://elsewhere.invalid/page" rel="nofollow">another site</a>, one with <a href="/sponsored" rel="sponsored">a sponsor</a>, a <a href="mailto:someone@warm-up.invalid">mail address</a> and a <a href="#outline">link within the page</a>.</p>
</article>
<aside><h2>Related</h2><h4>Read next</h4><ul><li><a href="/related/1">A related article</a></li><li><a href="/related/2">Another one</a></li></ul></aside>
</main>
<footer><p>© 2026 Sample Press · <a href="/privacy">Privacy</a> · <a href="/terms">Terms</a></p></footer>
</body></html>)html";
}

ReportWarmUp::ReportWarmUp(Gtk::Widget& window, Services services, std::function<void()> finished)
    : window_(window), styles_(reportTextStyles(services.preferences.textSize())), finished_(std::move(finished)),
      alive_(std::make_shared<bool>(true)) {
    // The analyser's one-time set-up, off the main loop as a page's analysis is; then the texts, a style a step.
    services.worker->run([scheduler = services.scheduler, alive = std::weak_ptr<bool>(alive_), self = this] {
        try {
            analyseSample();
        } catch (...) {
            // Only a warm-up: the first page's own analysis reports what went wrong.
        }
        scheduler->post([alive, self] {
            if (!alive.lock()) return;
            self->step_ = Glib::signal_idle().connect(sigc::mem_fun(*self, &ReportWarmUp::drawNextStep),
                                                      Glib::PRIORITY_LOW);
        });
    });
}

ReportWarmUp::~ReportWarmUp() { step_.disconnect(); }

// Lays the sample text out in the next style, as a label would, and draws it with the window's own renderer into
// a texture that is dropped at once: fonts are loaded, the text shaped and its glyphs rasterised where the first
// report will find them, and nothing appears on the screen.
bool ReportWarmUp::drawNextStep() {
    auto* native = gtk_widget_get_native(window_.gobj());
    GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    if (!renderer) {
        finish();
        return false;
    }
    if (next_ >= styles_.size()) return drawNextSymbols(renderer);
    ++next_;
    const auto& style = styles_[next_ - 1];
    auto attributes = ViewStyle::labelAttributes();
    auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(style.size * PANGO_SCALE));
    attributes.insert(size);
    auto weight = Pango::Attribute::create_attr_weight(Pango::Weight(style.weight));
    attributes.insert(weight);
    if (style.monospace) {
        auto family = Pango::Attribute::create_attr_family("monospace");
        attributes.insert(family);
    }
    auto layout = window_.create_pango_layout(kSampleText);
    layout->set_attributes(attributes);
    layout->set_width(kTextWidth * PANGO_SCALE);
    layout->set_wrap(Pango::WrapMode::WORD_CHAR);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);

    GtkSnapshot* snapshot = gtk_snapshot_new();
    const GdkRGBA colour{0, 0, 0, 1};
    gtk_snapshot_append_layout(snapshot, layout->gobj(), &colour);
    renderAndDrop(renderer, snapshot, width, height);
    return true;
}

// The symbols a size a step, looked up as the rows' images will look them up, then rendered from their files and
// drawn a few a step: rendering one takes about a millisecond.
bool ReportWarmUp::drawNextSymbols(GskRenderer* renderer) {
    constexpr std::size_t kSymbolsPerStep = 8;
    if (symbols_.empty()) {
        if (nextSymbolSize_ == std::size(ViewStyle::kSymbolSizes)) {
            finish();
            return false;
        }
        symbolSize_ = ViewStyle::kSymbolSizes[nextSymbolSize_++];
        symbols_ = ViewStyle::loadSymbolIcons(window_, symbolSize_);
        return true;
    }
    GtkSnapshot* snapshot = gtk_snapshot_new();
    int x = 0;
    for (std::size_t drawn = 0; drawn < kSymbolsPerStep && !symbols_.empty(); ++drawn) {
        gtk_snapshot_save(snapshot);
        const graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(x), 0);
        gtk_snapshot_translate(snapshot, &at);
        gdk_paintable_snapshot(GDK_PAINTABLE(symbols_.back()->gobj()), GDK_SNAPSHOT(snapshot), symbolSize_,
                               symbolSize_);
        gtk_snapshot_restore(snapshot);
        symbols_.pop_back();
        x += symbolSize_;
    }
    renderAndDrop(renderer, snapshot, x, symbolSize_);
    return true;
}

void ReportWarmUp::renderAndDrop(GskRenderer* renderer, GtkSnapshot* snapshot, int width, int height) {
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return;
    const graphene_rect_t viewport =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    if (GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport)) g_object_unref(texture);
    gsk_render_node_unref(node);
}

// The owner may let the warm-up go from within `finished`: nothing here is touched after it.
void ReportWarmUp::finish() {
    if (done_) return;
    done_ = true;
    const auto finished = finished_;
    if (finished) finished();
}

}  // namespace quiverleaf
