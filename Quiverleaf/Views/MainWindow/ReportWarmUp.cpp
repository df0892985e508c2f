#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "Quiverleaf/Model/Browser/ReaderBrowser.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"

namespace quiverleaf {

namespace {

// Never on the network: a name that cannot resolve, and the page below stands in for the fetch.
constexpr const char* kSampleURL = "https://warm-up.invalid/article";
// A sample never drawn within this long (a window hidden at once, a busy machine) is given up.
constexpr unsigned kDeadlineSeconds = 20;
// Faint enough that no reader can tell it from the start screen for the half second it lasts.
constexpr double kOpacity = 0.01;
// The sample is a few screens long; a window only a few rows high would take many more.
constexpr int kMostFrames = 40;

// The sample's report needs no live view.
class NoBrowser final : public ReaderBrowser {
public:
    bool isLoading() const override { return false; }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    std::optional<quiverbed::AbsoluteURL> currentURL() const override { return std::nullopt; }
    std::optional<std::string> error() const override { return std::nullopt; }
    using ReaderBrowser::load;
    void load(const quiverbed::AbsoluteURL&, bool, bool, const std::string&) override {}
    void stop() override {}
    void reset() override {}
    void clearError() override {}
    void goBack() override {}
    void goForward() override {}
};

ReaderModel::InspectedPage analyseSample(const quiverbed::AbsoluteURL& url) {
    quiverbed::ResponseProvenance provenance(
        quiverbed::ResponseProvenance::Origin::http, url, url, quiverbed::Timestamp{},
        quiverbed::RequestProfile{"Warm-up", "", {}}, 200, {{"Content-Type", "text/html; charset=utf-8"}}, {},
        "text/html; charset=utf-8");
    return quiverbed::SnapshotAnalyzer().analyzeKeepingDocument(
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

ReportWarmUp::ReportWarmUp(Gtk::Box& slot, Services services, std::function<void()> finished)
    : slot_(slot), finished_(std::move(finished)) {
    ReaderModel::Services modelServices;
    modelServices.browser = std::make_shared<NoBrowser>();
    modelServices.scheduler = services.scheduler;
    modelServices.worker = services.worker;
    modelServices.clipboard = services.clipboard;
    modelServices.fileDialogs = services.fileDialogs;
    modelServices.inspect = [](const quiverbed::AbsoluteURL& url, std::stop_token) { return analyseSample(url); };
    model_ = ReaderModel::create(std::move(modelServices), false);
    report_ = std::make_unique<WebsiteReport>(model_, *services.scheduler, *services.fileDialogs,
                                              services.preferences);
    report_->set_hexpand(true);
    report_->set_vexpand(true);
    // Out of reach of pointer, keyboard and screen reader: only its drawing is wanted.
    slot_.set_can_target(false);
    // Drawn, but a hundredth of it: GTK leaves out a widget that is fully transparent or covered.
    slot_.set_opacity(kOpacity);
    slot_.set_can_focus(false);
    gtk_accessible_update_state(GTK_ACCESSIBLE(slot_.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    slot_.append(*report_);
    tick_ = report_->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        onFrame();
        return true;
    });
    deadline_ = Glib::signal_timeout().connect_seconds(
        [this] {
            finish();
            return false;
        },
        kDeadlineSeconds);
    model_->load(std::string(kSampleURL));
}

ReportWarmUp::~ReportWarmUp() {
    deadline_.disconnect();
    idle_.disconnect();
    if (report_) {
        if (tick_) report_->remove_tick_callback(tick_);
        slot_.remove(*report_);
    }
    report_.reset();
    model_.reset();
}

// A tick comes before each frame's layout and drawing. Once the report has rows, each frame draws the next
// screenful, down to the end: every kind of row of the sample is built and drawn once, a screenful at a time,
// so that no single step of the main loop pays for all of them.
void ReportWarmUp::onFrame() {
    if (done_ || idle_.connected() || !model_->snapshot()) return;
    auto& list = report_->list();
    if (list.rowCount() == 0) return;
    ++frames_;
    if (frames_ == 1) return;  // this frame draws the top
    const ListRect view = list.visibleRect();
    if (view.y + view.height < list.contentHeight() && frames_ < kMostFrames) {
        list.scrollToY(view.y + view.height);
        return;
    }
    // Not from within the report's own tick: the owner lets the warm-up go from the main loop.
    idle_ = Glib::signal_idle().connect([this] {
        finish();
        return false;
    });
}

// The owner may let the warm-up go from within `finished`: nothing here is touched after it.
void ReportWarmUp::finish() {
    if (done_) return;
    done_ = true;
    const auto finished = finished_;
    if (finished) finished();
}

}  // namespace quiverleaf
