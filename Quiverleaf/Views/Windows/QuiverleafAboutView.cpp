/*
 * Collects what the build declares about the application and shows it as the centred column of the
 * About page. Values travel in an ApplicationInfo, where an absent one stays distinct from an
 * empty one until it is displayed.
 */
#include "Quiverleaf/Views/Windows/QuiverleafAboutView.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Windows/InformationText.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

#include <gtkmm/image.h>

namespace quiverleaf {
namespace {

constexpr int kSpacing = 14;
constexpr int kAboutMargin = 28;
constexpr int kIconSize = 88;
constexpr std::string_view kEmDash = "\u2014";

} // namespace

ApplicationInfo ApplicationInfo::running() {
    // All fields start absent, and a macro the build does not define leaves its field that way.
    ApplicationInfo info;
#ifdef QUIVERLEAF_VERSION
    info.version = QUIVERLEAF_VERSION;
#endif
#ifdef QUIVERLEAF_BUILD
    info.build = QUIVERLEAF_BUILD;
#endif
    info.copyright = "Copyright \u00A9 2026 The Quiverleaf developers";
    return info;
}

// A version "1.4" without a build gives "Version 1.4 (—)"; only the word "Version" is localized.
std::string versionLine(const ApplicationInfo& info) {
    const std::string version = info.version.value_or(std::string(kEmDash));
    const std::string build = info.build.value_or(std::string(kEmDash));
    return L10n::string("Version") + " " + version + " (" + build + ")";
}

QuiverleafAboutView::QuiverleafAboutView(const ApplicationInfo& info) : Gtk::Box(Gtk::Orientation::VERTICAL, kSpacing) {
    // GTK adds margins outside the requested size, so 420 - 2 * 28 = 364 is asked for; -1 leaves
    // the height to the content.
    set_margin(kAboutMargin);
    // The width includes the margins.
    set_size_request(kWidth - 2 * kAboutMargin, -1);

    auto* icon = Gtk::make_managed<Gtk::Image>();
    // Looked up by name in the icon theme, which installApplicationIcon can extend with a folder.
    icon->set_from_icon_name(std::string(kApplicationID));
    icon->set_pixel_size(kIconSize);
    // Decoration: the name below says the same.
    Accessibility::makeDecorative(*icon);
    append(*icon);

    append(*makeText("Quiverleaf", {InformationTextStyle::largeTitle, false, true}));
    append(*makeText(versionLine(info), {InformationTextStyle::callout, true, true}));
    append(*makeLink(std::string(kProductWebsiteHost), std::string(kProductWebsiteURL),
                     L10n::string(std::string(kProductWebsiteLinkHint)), {InformationTextStyle::body, false, true}));
    // running() always sets a notice, but an info made by a caller may have none, and then no
    // empty row is added.
    if (info.copyright) append(*makeText(*info.copyright, {InformationTextStyle::caption, true, true}));
}

} // namespace quiverleaf
