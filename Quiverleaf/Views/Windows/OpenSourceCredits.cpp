/*
 * Gathers the name, version, licence and source address of the libraries for the credits page.
 * GTK, WebKitGTK, ICU, libcurl and Expat are asked for their version as the program runs; the
 * other versions come from header macros and are fixed at compile time. The small helpers bring
 * the differing version formats to plain dotted text.
 */
#include "Quiverleaf/Views/Windows/OpenSourceCredits.h"

#include <curl/curl.h>
#include <expat.h>
#include <gtk/gtk.h>
#include <gtkmm/version.h>
#include <libsecret/secret.h>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>
#include <sigc++config.h>
#include <unicode/uversion.h>
#include <uriparser/UriBase.h>
#include <webkit/webkit.h>

#include <string_view>

namespace quiverleaf {
namespace {

// For example, 4, 14 and 2 give "4.14.2".
std::string dotted(unsigned major, unsigned minor, unsigned micro) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

std::string icuVersion() {
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

std::string expatVersion() {
    // "expat_2.5.0"
    std::string_view text = XML_ExpatVersion();
    // In the example the underscore is at index 5, so six characters go and "2.5.0" remains. A
    // text without an underscore is kept whole.
    if (const auto underscore = text.find('_'); underscore != std::string_view::npos) text.remove_prefix(underscore + 1);
    return std::string(text);
}

} // namespace

// Built anew on each call. The order here is the order on the credits page, and the fields follow
// OpenSourceCredit: name, version, license, sourceURL.
std::vector<OpenSourceCredit> openSourceCredits() {
    // Header-only or statically resolved libraries report the version compiled in; shared ones the loaded one.
    return {
        {"GTK", dotted(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()),
         "LGPL-2.1-or-later", "https://gitlab.gnome.org/GNOME/gtk"},
        {"gtkmm", dotted(GTKMM_MAJOR_VERSION, GTKMM_MINOR_VERSION, GTKMM_MICRO_VERSION), "LGPL-2.1-or-later",
         "https://gitlab.gnome.org/GNOME/gtkmm"},
        {"libsigc++", dotted(SIGCXX_MAJOR_VERSION, SIGCXX_MINOR_VERSION, SIGCXX_MICRO_VERSION), "LGPL-3.0-or-later",
         "https://github.com/libsigcplusplus/libsigcplusplus"},
        {"WebKitGTK", dotted(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()),
         "LGPL-2.1 and BSD-2-Clause", "https://webkitgtk.org/"},
        {"librsvg", LIBRSVG_VERSION, "LGPL-2.1-or-later", "https://gitlab.gnome.org/GNOME/librsvg"},
        {"libsecret", dotted(SECRET_MAJOR_VERSION, SECRET_MINOR_VERSION, SECRET_MICRO_VERSION), "LGPL-2.1-or-later",
         "https://gitlab.gnome.org/GNOME/libsecret"},
        {"ICU", icuVersion(), "Unicode License", "https://github.com/unicode-org/icu"},
        {"libcurl", curl_version_info(CURLVERSION_NOW)->version, "curl License", "https://github.com/curl/curl"},
        {"uriparser", URI_VER_ANSI, "BSD-3-Clause", "https://github.com/uriparser/uriparser"},
        {"nlohmann/json",
         dotted(NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH), "MIT License",
         "https://github.com/nlohmann/json"},
        {"Expat", expatVersion(), "MIT License", "https://github.com/libexpat/libexpat"},
    };
}

} // namespace quiverleaf
