// The About page: the application's icon, name, version and build, web site and copyright notice.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

namespace quiverleaf {

inline constexpr std::string_view kApplicationID = "org.quiverleaf.Quiverleaf";

// What the application declares about itself; a value that is not declared is absent.
struct ApplicationInfo {
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> copyright;

    // What this build declares.
    static ApplicationInfo running();

    bool operator==(const ApplicationInfo&) const = default;
};

// "Version 1.4 (27)", with an em dash for a version or build that is absent.
std::string versionLine(const ApplicationInfo& info);

class QuiverleafAboutView final : public Gtk::Box {
public:
    static constexpr int kWidth = 420;

    explicit QuiverleafAboutView(const ApplicationInfo& info = ApplicationInfo::running());
};

} // namespace quiverleaf
