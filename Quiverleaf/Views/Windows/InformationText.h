// The building blocks the Help, About and Privacy & Credits pages share: selectable wrapped texts in a few type
// styles, links that open in the default browser, and the product's web site.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>

#include <optional>
#include <string>
#include <string_view>

namespace quiverleaf {

inline constexpr std::string_view kProductWebsiteURL = "https://quiverleaf.org/";
inline constexpr std::string_view kProductWebsiteHost = "quiverleaf.org";
inline constexpr std::string_view kProductWebsiteLinkHint = "Opens the Quiverleaf website in your browser.";

enum class InformationTextStyle { largeTitle, title, title2, title3, headline, body, bodyMedium, callout, caption };

struct TextLook {
    InformationTextStyle style = InformationTextStyle::body;
    bool secondary = false;
    bool centred = false;
};

// A managed label: wraps onto as many lines as it needs, and its text can be selected and copied.
Gtk::Label* makeText(const std::string& text, TextLook look = {});

// A managed link to uri; the hint, when given, is its accessible description.
Gtk::LinkButton* makeLink(const std::string& label, const std::string& uri,
                          const std::optional<std::string>& hint = std::nullopt, TextLook look = {});

} // namespace quiverleaf
