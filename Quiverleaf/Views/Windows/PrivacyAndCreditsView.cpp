/*
 * Lays out the privacy statement and the open source credits as one scrolling column. The
 * constructor builds everything once, from top to bottom, and nothing is updated afterwards. The
 * fixed texts below pass through L10n::string as the page is built, while the library entries come
 * from openSourceCredits with their names, versions and licences shown as given.
 */
#include "Quiverleaf/Views/Windows/PrivacyAndCreditsView.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Windows/InformationText.h"
#include "Quiverleaf/Views/Windows/OpenSourceCredits.h"

#include <gtkmm/box.h>
#include <gtkmm/separator.h>

namespace quiverleaf {
namespace {

// Between the blocks of the page; the two lines of one library credit are only 2 apart.
constexpr int kPrivacySpacing = 18;
constexpr int kMargin = 28;

const std::string kPrivacyTitle = "Privacy & Credits";

// Each entry becomes a label of its own. Neighbouring literals join into one paragraph, so only
// the comma separates entries: leaving one out would silently merge two paragraphs.
const std::string kParagraphs[] = {
    "Quiverleaf reads and analyses website HTML on your computer. It has no developer-run backend, analytics or "
    "automatic AI requests.",
    "When you inspect a URL, the app contacts that website and its robots.txt endpoint. Thumbnails may contact the "
    "image hosts named in the page. Those services receive your requests and may record your IP address and "
    "requested URLs.",
    "JavaScript starts on for websites. Barepage preserves the original HTML and then captures the rendered document "
    "in a temporary WebKit session. Turn JavaScript off or choose Original HTML to inspect the response alone. "
    "Website scripts, network requests and analytics may run. Browser cookies are not imported, and local HTML files "
    "never run scripts.",
    "Lighthouse runs only when requested and sends the selected URL to Google PageSpeed for a Chrome lab audit. The "
    "URL includes its path and query. Reader HTML, cookies and headers are not uploaded. An optional API key is saved "
    "in this computer\u2019s keyring and sent only to Google.",
    "Captured pages and navigation history stay in memory. Bookmarks and reading preferences persist locally; an "
    "optional PageSpeed key persists in keyring. Exports and copied prompts can contain page text and URLs; review "
    "them before sharing.",
};

const std::string kCreditsHeading = "Open source credits";
const std::string kOwnParserCredit =
    "HTML parsing: Quiverleaf\u2019s own parser, written for this app; no third-party HTML parser library is used.";
// The newline keeps both parts in one label. The version and licence named here are also part of
// kSchemaVocabularyURL and kSchemaLicenseURL, so they have to change together.
const std::string kSchemaCredit =
    "Schema.org vocabulary, version 30.0 \u00B7 CC BY-SA 3.0\nSupplied unchanged. Schema.org is a collaborative "
    "community activity founded by Google, Microsoft, Yahoo and Yandex, and developed in the open with its community.";
const std::string kSchemaSourceLink = "Schema.org vocabulary source";
const std::string kSchemaLicenseLink = "Creative Commons Attribution-ShareAlike 3.0";
const std::string kRecordsNote = "License and vocabulary source records are included in the app's resource bundle.";

// Gives a text such as "GTK 4.14.2 · LGPL-2.1-or-later" with its link below. The link repeats the
// library's name, so that a screen reader's user can tell the links apart without the text above
// them.
Gtk::Box* makeLibraryCredit(const OpenSourceCredit& credit) {
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    stack->append(*makeText(credit.name + " " + credit.version + " \u00B7 " + credit.license));
    stack->append(*makeLink(credit.name + " " + L10n::string("source and license"), credit.sourceURL));
    return stack;
}

} // namespace

PrivacyAndCreditsView::PrivacyAndCreditsView() {
    // With no horizontal scrolling the column has to fit the width, which makes the labels wrap;
    // the vertical bar appears only when needed.
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // A scrolled window does not ask for its content's full height by default, so this request is
    // what gives the page its size in a window sized by its content.
    set_size_request(kSize, kSize);

    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kPrivacySpacing);
    // Set on the column, not on the frame, so the margin scrolls with the text and the scrollbar
    // stays at the window's edge.
    stack->set_margin(kMargin);

    stack->append(*makeText(L10n::string(kPrivacyTitle), {InformationTextStyle::title}));
    for (const auto& paragraph : kParagraphs) stack->append(*makeText(L10n::string(paragraph)));
    stack->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    stack->append(*makeText(L10n::string(kCreditsHeading), {InformationTextStyle::headline}));

    stack->append(*makeText(L10n::string(kOwnParserCredit)));
    for (const auto& credit : openSourceCredits()) stack->append(*makeLibraryCredit(credit));

    stack->append(*makeText(L10n::string(kSchemaCredit)));
    // The addresses are string views, which do not turn into the std::string makeLink takes
    // without an explicit conversion.
    stack->append(*makeLink(L10n::string(kSchemaSourceLink), std::string(kSchemaVocabularyURL)));
    stack->append(*makeLink(L10n::string(kSchemaLicenseLink), std::string(kSchemaLicenseURL)));
    // The second value is TextLook's secondary flag, which softens the note.
    stack->append(*makeText(L10n::string(kRecordsNote), {InformationTextStyle::caption, true}));

    // A box cannot scroll by itself, so GTK puts a viewport around it here.
    set_child(*stack);
}

} // namespace quiverleaf
