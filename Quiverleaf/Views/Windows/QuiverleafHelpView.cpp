/*
 * Builds the Help page in one pass, in the constructor, from constant English texts. Each
 * Paragraph becomes a small vertical stack of labels, and the stacks are appended to one column in
 * the order they are read. Texts go through L10n::string as their labels are made, and nothing
 * here sets them again, so a view keeps the wording it was built with. The finished column is
 * wrapped in a WidthClamp, which becomes the child of the scrolled window.
 */
#include "Quiverleaf/Views/Windows/QuiverleafHelpView.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"
#include "Quiverleaf/Views/Windows/InformationText.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"

#include <gtkmm/box.h>

#include <cmath>

namespace quiverleaf {
namespace {

// The widest gap on the page, used between sections; the stacks within a section use 6, 8 or 16,
// so related text stays visibly together.
constexpr int kColumnSpacing = 28;
// Also counted into the clamp's width at the end of the constructor, so the margin can change
// without narrowing the text.
constexpr int kSideMargin = 32;
constexpr int kTopAndBottomMargin = 36;

// The English text itself is what L10n::string is given, so rewording a constant also changes what
// is looked up. These strings are constructed during static initialisation, so a view must not be
// built from another file's static initialiser.
const std::string kHelpTitle = "Quiverleaf Help";
const std::string kSubtitle = "See your website beneath its styling: the text, structure and data available to search "
                              "engines, crawlers and AI bots.";

// Holds untranslated text only. Sections and topics share this type; the level of the heading is
// decided by whether makeSection or makeTopic receives it.
struct Paragraph {
    std::string title;
    std::string body;
};

// The constructor adds one more note below this body, so the section on the page is longer than
// the text here.
const Paragraph kGetStarted{
    "Get started",
    "Press Ctrl-L, enter a public website address, then press Enter. JavaScript starts on. Barepage first preserves "
    "the original HTML, then shows a separately labelled rendered-document capture. Choose Original HTML or turn "
    "JavaScript off to inspect the response alone. Stylesheet on shows the website with its styling in WebKit. "
    "Temporary WebKit sessions do not use your browser cookies. Local HTML files never run scripts."};

const Paragraph kChooseWhatToRead{
    "Choose what to read",
    "Website Content starts with content from an explicit main, article or role=main region when one is available. "
    "Use Main content only to switch between that selection and the full page. If no such region exists, the full "
    "extracted page is shown. This only changes the reading view: the original source and complete extraction "
    "remain available."};

const Paragraph kKeyboard{
    "Move with the keyboard",
    "F6 and Shift+F6 move between the address bar, the sidebar and the report. In the report, Up and Down move "
    "between rows, Home and End go to the first and last row, Ctrl+Up and Ctrl+Down go to the previous and next "
    "section, and Shift+F10 or the Menu key opens a row's actions. Alt+Left and Alt+Right, like Ctrl+[ and Ctrl+], "
    "go back and forward."};

// Stands alone, not in a Paragraph, because a list of topics follows it in place of a single body.
const std::string kLookForHeading = "What we look for, and why";

// Array order is page order, and the constructor loops over the whole array, so a topic added here
// appears without any other change.
const Paragraph kTopics[] = {
    {"Titles & descriptions",
     "Titles and descriptions introduce your page in search results and sharing previews. Missing or unclear "
     "metadata makes the page harder to recognise. The previews are approximate: search engines and messaging apps "
     "can rewrite or truncate them."},
    {"Headings & text",
     "Headings organise the document for readers and software. Look for a useful hierarchy and readable content. "
     "Several H1 headings are a point to review, not automatically a search optimisation failure."},
    {"Links & images",
     "Links show where the page leads: internal and external destinations and declared relations such as nofollow. "
     "Image alternatives give meaning when an image cannot be seen, though an empty alternative text can be right "
     "for decoration. Thumbnails help you identify each image."},
    {"Structured data",
     "Schema.org markup describes people, organisations and other entities explicitly. Quiverleaf keeps JSON syntax "
     "apart from the vocabulary checks. These checks establish neither full schema semantics nor eligibility for a "
     "search provider's rich results."},
    {"Access & indexing",
     "robots.txt rules, indexing directives and HTTP responses answer different questions. Review accidental "
     "restrictions, but a local request or a simulated bot profile cannot prove verified provider access, indexing, "
     "rankings or comprehension."},
};

const Paragraph kImproveAndShare{
    "Improve and share carefully",
    "What to improve gathers findings near the end of the report. You can copy a locally composed fix or review "
    "prompt, or export a report. Quiverleaf does not edit your website or send a prompt to an LLM. Review copied "
    "text before sharing it or using it with an LLM; it can include the inspected URL and extracted page text."};

const Paragraph kLighthouse{
    "Optional Lighthouse report",
    "Lighthouse runs only when you choose it. That action sends the entered public URL to Google's PageSpeed "
    "Insights service for Chromium lab measurements. It does not send your captured page, cookies or request "
    "headers. You can optionally store your own API key in keyring. Lab results are not real-user measurements or "
    "a score from local WebKit."};

const Paragraph kPrivacyAndLimits{
    "Privacy and limits",
    "Bookmarks and preferences persist. Browsing history and captured pages stay in memory. Importing a local HTML "
    "file does not automatically fetch its images or other network resources. Inspection is an explicit request "
    "for the URL you enter; the findings describe available evidence and may be incomplete. All features are free, "
    "with no account or LLM API required."};

// The box is managed: the container it is appended to takes ownership, so callers never delete it
// but must give it a parent.
Gtk::Box* makeStack(int spacing) {
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    stack->set_halign(Gtk::Align::FILL);
    return stack;
}

// Looks up title and body separately, then stacks them 8 apart.
Gtk::Box* makeSection(const Paragraph& section) {
    auto* stack = makeStack(8);
    stack->append(*makeText(L10n::string(section.title), {InformationTextStyle::title2}));
    stack->append(*makeText(L10n::string(section.body), {InformationTextStyle::body, true}));
    return stack;
}

// One level below makeSection: a headline in place of title2 and a gap of 6 in place of 8, so
// topics read as parts of the section headed by kLookForHeading.
Gtk::Box* makeTopic(const Paragraph& topic) {
    auto* stack = makeStack(6);
    stack->append(*makeText(L10n::string(topic.title), {InformationTextStyle::headline}));
    stack->append(*makeText(L10n::string(topic.body), {InformationTextStyle::body, true}));
    return stack;
}

} // namespace

QuiverleafHelpView::QuiverleafHelpView(double contentWidth) : contentWidth_(contentWidth) {
    // With no horizontal scrolling, the content has to fit the window's width; the vertical bar
    // appears only when the page is taller than the window.
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);

    auto* column = makeStack(kColumnSpacing);
    column->set_margin_start(kSideMargin);
    column->set_margin_end(kSideMargin);
    column->set_margin_top(kTopAndBottomMargin);
    column->set_margin_bottom(kTopAndBottomMargin);

    // Title and subtitle get a stack of their own, which keeps them 8 apart; appended straight to
    // the column they would be 28 apart.
    auto* header = makeStack(8);
    header->append(*makeText(L10n::string(kHelpTitle), {InformationTextStyle::largeTitle}));
    header->append(*makeText(L10n::string(kSubtitle), {InformationTextStyle::title3, true}));
    column->append(*header);

    // Kept in a variable, unlike the other sections, so that the note can be appended to the same
    // stack and sit 8 below the body.
    auto* getStarted = makeSection(kGetStarted);
    // GTK's open dialog has no place for its note on local files: it is said here.
    getStarted->append(*makeText(localHTMLFileNote(), {InformationTextStyle::body, true}));
    column->append(*getStarted);
    column->append(*makeSection(kChooseWhatToRead));
    column->append(*makeSection(kKeyboard));

    // A gap of 16 separates the topics more than a heading from its body (6) but less than two
    // sections (28).
    auto* lookFor = makeStack(16);
    lookFor->append(*makeText(L10n::string(kLookForHeading), {InformationTextStyle::title2}));
    for (const auto& topic : kTopics) lookFor->append(*makeTopic(topic));
    column->append(*lookFor);

    column->append(*makeSection(kImproveAndShare));
    column->append(*makeSection(kLighthouse));
    column->append(*makeSection(kPrivacyAndLimits));

    // The host is joined on before the lookup, so L10n::string receives the complete label, not
    // "Visit " alone.
    const std::string linkLabel = "Visit " + std::string(kProductWebsiteHost);
    column->append(*makeLink(L10n::string(linkLabel), std::string(kProductWebsiteURL),
                             L10n::string(std::string(kProductWebsiteLinkHint)), {InformationTextStyle::bodyMedium}));

    // The margins sit inside the clamp, so the column itself is at most contentWidth wide.
    const int widest = static_cast<int>(std::lround(contentWidth_)) + 2 * kSideMargin;
    // With the default width of 720 the limit is 720 + 2 * 32 = 784, which leaves 720 for the
    // text. A fractional width is rounded to the nearest pixel, halves away from zero: 720.5
    // counts as 721.
    set_child(*Gtk::make_managed<WidthClamp>(*column, widest));
}

} // namespace quiverleaf
