// A symbol loaded ahead is the icon its image later draws: the theme finds an icon again only when it is asked for
// it the same way, and keeps only the few drawn last.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <map>
#include <set>

#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::testing {
namespace SymbolIconTests {

TEST(SymbolIcons, ImagesAndSpinnersDrawTheIconsLoadedAheadAtEverySize) {
    Gtk::Window window;
    Gtk::Box box;
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    // Every size, more icons than the theme keeps by itself, before anything draws them.
    std::map<std::pair<std::string, int>, std::set<GdkTexture*>> loaded;
    for (const int size : ViewStyle::kSymbolSizes) {
        for (const auto& icon : ViewStyle::loadSymbolIcons(window, size)) {
            const auto file = icon->get_file();
            ASSERT_TRUE(file) << "the theme has the icon";
            const auto name = file->get_basename();
            loaded[{name.substr(0, name.find('.')), size}].insert(firstTextureDrawn(GDK_PAINTABLE(icon->gobj()), size, size));
        }
    }
    const std::pair<Symbol, int> drawn[] = {{Symbol::copy, 15}, {Symbol::markup, 12}, {Symbol::link, 20},
                                            {Symbol::reveal, 14}, {Symbol::globe, 32}, {Symbol::photo, 16}};
    std::vector<Gtk::Image*> images;
    for (const auto& [symbol, size] : drawn) {
        images.push_back(ViewStyle::makeIcon(symbol, size));
        box.append(*images.back());
        int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
        images.back()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    }
    Gtk::Spinner spinner;
    spinner.set_spinning(true);
    box.append(spinner);
    // As an image is first styled, and once its style changes, as a row's do when their state changes.
    for (const bool restyled : {false, true}) {
        SCOPED_TRACE(restyled ? "restyled" : "first drawn");
        if (restyled) {
            for (auto* image : images) image->add_css_class("error");
        }
        ASSERT_TRUE(waitUntilDrawn(window));
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto [symbol, size] = drawn[i];
            const auto& expected = loaded[{ViewStyle::iconName(symbol), size}];
            EXPECT_TRUE(expected.contains(firstTextureDrawn(*images[i]))) << ViewStyle::iconName(symbol) << " at " << size;
        }
        const auto& spinnerIcons = loaded[{"process-working-symbolic", 16}];
        EXPECT_TRUE(spinnerIcons.contains(firstTextureDrawn(spinner))) << "the spinner";
    }
}

TEST(SymbolIcons, ASideGetsTheLargestSizeThatFitsInIt) {
    const std::pair<int, int> cases[] = {{0, 12}, {8, 12}, {12, 12}, {14, 14}, {19, 16}, {31, 20}, {94, 32}};
    for (const auto& [side, size] : cases) EXPECT_EQ(ViewStyle::symbolSizeWithin(side), size) << side;
}

}  // namespace SymbolIconTests
}  // namespace quiverleaf::testing
