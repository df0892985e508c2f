/*
 * Builds a scrolling column with a fixed list of panes and a list of bookmarks, over a brand block
 * that stays put. Activating a row calls the model, while the highlight changes only when the
 * viewport selection signals a new pane, and the bookmark rows only when the store signals a
 * change. Rows are matched to panes, bookmarks and menus purely by index, so those sequences must
 * keep the same order. Each bookmark row also carries a popover that is parented by hand and must
 * be unparented before its row goes.
 */
#include "Quiverleaf/Views/MainWindow/ReaderSidebar.h"

#include <gdkmm/display.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/icontheme.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Reader/ReaderSidebarContent.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"

namespace quiverleaf {
namespace {

constexpr const char* kApplicationIcon = "org.quiverleaf.Quiverleaf";
constexpr const char* kShowingPaneFormat = "Showing %@";

// The desktop theme's nearest icon for each pane's symbol.
const char* paneIcon(ReaderPane pane) {
    switch (pane) {
        case ReaderPane::overview: return "view-list-bullet-symbolic";
        case ReaderPane::content: return "x-office-document-symbolic";
        case ReaderPane::outline: return "format-indent-more-symbolic";
        case ReaderPane::links: return "insert-link-symbolic";
        case ReaderPane::images: return "image-x-generic-symbolic";
        case ReaderPane::schema: return "document-properties-symbolic";
        case ReaderPane::access: return "security-high-symbolic";
        case ReaderPane::improvements: return "document-edit-symbolic";
    }
    // Reached only by a value that none of the cases names; there is no default label, so
    // compilers can warn when a new pane lacks an icon.
    return "view-list-symbolic";
}

Gtk::Label* sectionHeader(const std::string& key) {
    auto* header = ViewStyle::makeLabel(L10n::string(key),
                                        {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption), .weight = 700,
                                         .secondary = true, .singleLine = true});
    header->add_css_class("quiverleaf-sidebar-header");
    return header;
}

Gtk::Box* labelRow(const char* icon, const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon);
    Accessibility::makeDecorative(*image);
    auto* label = ViewStyle::makeLabel(text, {.singleLine = true});
    label->set_hexpand(true);
    box->append(*image);
    box->append(*label);
    return box;
}

} // namespace

Gtk::Image* makeApplicationMark(int pixelSize) {
    auto* mark = Gtk::make_managed<Gtk::Image>();
    const auto display = Gdk::Display::get_default();
    // Without a default display there is no icon theme to ask, so the test stops early and the
    // fallback symbol is used.
    const bool installed = display && Gtk::IconTheme::get_for_display(display)->has_icon(kApplicationIcon);
    mark->set_from_icon_name(installed ? kApplicationIcon : "web-browser-symbolic");
    mark->set_pixel_size(pixelSize);
    Accessibility::makeDecorative(*mark);
    return mark;
}

ReaderSidebar::ReaderSidebar(PageChoosing& model, BookmarkStore& bookmarks, ReaderViewportSelection& viewport)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(model), bookmarks_(bookmarks), viewport_(viewport) {
    add_css_class("quiverleaf-sidebar");

    // No pane is passed as current here; updateHighlight() sets the highlight at the end of the
    // constructor.
    for (const auto& row : readerSidebarContent(std::nullopt, {}).panes)
        panes_.appendPane(*labelRow(paneIcon(row.pane), row.title), row.title);
    // Also when the row is already the highlighted one.
    panes_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // The row index is used directly as an index into kAllReaderPanes, so the rows appended
        // above must follow that array's order. An index past its end makes at() throw.
        const auto pane = kAllReaderPanes.at(static_cast<std::size_t>(row->get_index()));
        model_.selectPane(pane);
        // The report moves while the focus stays here: what it shows now is said where the reader is.
        Accessibility::announce(*row, localizedFormat(kShowingPaneFormat, {localizedTitle(pane)}));
    });

    bookmarkRows_.set_selection_mode(Gtk::SelectionMode::NONE);
    bookmarkRows_.add_css_class("navigation-sidebar");
    bookmarkRows_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const auto& saved = bookmarks_.bookmarks();
        const auto index = static_cast<std::size_t>(row->get_index());
        // The address is read from the store at the moment of activation, not kept in the row. The
        // bounds check makes a row without a matching bookmark do nothing.
        if (index < saved.size()) model_.load(saved[index].url);
    });
    // Each list is known by its section's title.
    Accessibility::setName(panes_, L10n::string("On this page"));
    Accessibility::setName(bookmarkRows_, L10n::string("Bookmarks"));
    bookmarkSection_.append(*sectionHeader("Bookmarks"));
    bookmarkSection_.append(bookmarkRows_);

    sections_.append(*sectionHeader("On this page"));
    sections_.append(panes_);
    sections_.append(bookmarkSection_);
    scroller_.set_child(sections_);
    // With no horizontal scrolling, the column is at least as wide as its content asks for; only
    // the height scrolls.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    append(scroller_);

    // The brand block under the list.
    auto* brand = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* name = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    name->append(*makeApplicationMark(20));
    name->append(*ViewStyle::makeLabel(L10n::string("Quiverleaf"), {.size = 13, .weight = 700}));
    brand->append(*name);
    brand->append(*ViewStyle::makeLabel(L10n::string("See beneath your website."),
                                        {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption), .secondary = true}));
    brand->add_css_class("quiverleaf-brand");
    append(*brand);

    // Both handlers capture this, and the selection and the store are only referenced here and may
    // outlive the sidebar, so the connections are kept for the destructor to cut.
    connections_.push_back(viewport_.signalPaneChanged().connect([this](auto) { updateHighlight(); }));
    connections_.push_back(bookmarks_.signalChanged().connect([this] { rebuildBookmarks(); }));
    // The signals report later changes only, so the initial highlight and rows are filled in by
    // hand.
    updateHighlight();
    rebuildBookmarks();
}

ReaderSidebar::~ReaderSidebar() {
    for (auto& connection : connections_) connection.disconnect();
    // A popover attached with set_parent() is not removed by the list row that holds it, so it is
    // detached here while the rows, members of this object, still exist.
    for (auto* menu : bookmarkMenus_) menu->unparent();
}

std::vector<int> ReaderSidebar::highlightedPaneRows() const {
    const auto current = panes_.current();
    return current ? std::vector<int>{*current} : std::vector<int>{};
}

void ReaderSidebar::updateHighlight() {
    // Only the panes are read from this content, so an empty bookmark list is enough. If no pane
    // is selected, current stays empty and that is what the list receives.
    const auto content = readerSidebarContent(viewport_.pane(), {});
    std::optional<int> current;
    for (std::size_t index = 0; index < content.panes.size(); ++index) {
        if (content.panes[index].selected) current = static_cast<int>(index);
    }
    panes_.setCurrent(current);
}

void ReaderSidebar::rebuildBookmarks() {
    // The menus go before their rows, as a row must not be finalized with a popover still
    // attached. Clearing the vector then drops pointers to popovers that may already be destroyed.
    for (auto* menu : bookmarkMenus_) menu->unparent();
    bookmarkMenus_.clear();
    while (auto* row = bookmarkRows_.get_row_at_index(0)) bookmarkRows_.remove(*row);

    const auto content = readerSidebarContent(viewport_.pane(), bookmarks_.bookmarks());
    for (const auto& bookmark : content.bookmarks) {
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_child(*labelRow("user-bookmarks-symbolic", bookmark.title));
        ViewStyle::setTooltip(*row, bookmark.url);

        // The context menu: one item that removes this bookmark by its id, whatever its title.
        auto* menu = Gtk::make_managed<Gtk::Popover>();
        auto* remove = Gtk::make_managed<Gtk::Button>(L10n::string("Remove Bookmark"));
        remove->set_has_frame(false);
        // The handler captures the store, the menu and a copy of the id, but not the sidebar. The
        // idle callback takes only the store and the id, so it still works if the sidebar, the
        // button and the menu are gone by then; the store itself must still exist.
        remove->signal_clicked().connect([&store = bookmarks_, menu, id = bookmark.id] {
            menu->popdown();
            // The store announces the change, which rebuilds these rows: leave the handler first.
            Glib::signal_idle().connect_once([&store, id] { store.remove(id); });
        });
        menu->set_child(*remove);
        menu->set_parent(*row);
        menu->set_has_arrow(false);
        // One menu is added per row in row order, so menu 2 belongs to row 2; openBookmarkMenu()
        // depends on this.
        bookmarkMenus_.push_back(menu);
        auto click = Gtk::GestureClick::create();
        click->set_button(GDK_BUTTON_SECONDARY);
        click->signal_pressed().connect([menu](int, double x, double y) {
            // The click position is relative to the row, which is also the popover's parent, so it
            // can be used unconverted as a one-pixel target.
            menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
            menu->popup();
        });
        row->add_controller(click);

        bookmarkRows_.append(*row);
    }
    // With no bookmarks the whole section is hidden, its header included.
    bookmarkSection_.set_visible(!content.bookmarks.empty());
}

Gtk::Popover& ReaderSidebar::openBookmarkMenu(int row) {
    // A negative row converts to a huge index, so it throws std::out_of_range just as a row past
    // the end does. The returned reference is good only until the next rebuild.
    auto* menu = bookmarkMenus_.at(static_cast<std::size_t>(row));
    menu->popup();
    return *menu;
}

} // namespace quiverleaf
