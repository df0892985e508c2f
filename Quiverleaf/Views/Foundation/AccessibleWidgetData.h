// What this program keeps on a widget for assistive technologies: texts its name and description are made of, and
// marks. Kept on the widget itself (KeptOnObject), so they live and go with it.
#pragma once

#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// A text kept on a widget under one key.
class WidgetText {
public:
    explicit constexpr WidgetText(const char* key) : key_(key) {}

    void set(Gtk::Widget& widget, const std::string& text) const;
    void clear(Gtk::Widget& widget) const;
    // Null when none was kept.
    const std::string* find(const Gtk::Widget& widget) const;
    std::string valueOrEmpty(const Gtk::Widget& widget) const;

private:
    const char* key_;
};

// A mark a widget carries or not.
class WidgetMark {
public:
    explicit constexpr WidgetMark(const char* key) : key_(key) {}

    void set(Gtk::Widget& widget) const;
    void clear(Gtk::Widget& widget) const;
    bool isOn(const Gtk::Widget& widget) const;

private:
    const char* key_;
};

// The name given, the place ("Row 3 of 850"), the description given and the news the widget tells now: the texts
// both its name and its description are composed of.
inline constexpr WidgetText kGivenName{"quiverleaf-name"};
inline constexpr WidgetText kPlace{"quiverleaf-place"};
inline constexpr WidgetText kOwnDescription{"quiverleaf-own-description"};
inline constexpr WidgetText kNews{"quiverleaf-news"};

}  // namespace quiverleaf::Accessibility
