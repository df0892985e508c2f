#include "Quiverleaf/Views/Foundation/Announcements.h"

#include <chrono>
#include <utility>

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

namespace {
// A screen reader reads the control the focus comes to a moment after it comes, and reads its description as it
// is then. News told to a control the focus has just come to (a row the focus returns to as a report arrives) was
// read with the control and again as news; it waits until the control has been read.
constexpr std::chrono::milliseconds kReadingTheFocus{500};
constexpr const char* kFocusArrivedKey = "quiverleaf-focus-arrived";
// A frame that builds much (a report arriving) may take longer than that: the focus is told with the frame drawn
// after it came, and a screen reader reads it from then. A window that draws no frame tells it by then anyway.
constexpr std::chrono::milliseconds kLongestFrame{2000};

struct FocusArrival {
    gint64 came = 0;       // when the focus came, in monotonic microseconds
    bool told = true;      // whether a frame has been drawn since
    gulong paintWatch = 0;
    GdkFrameClock* clock = nullptr;  // held while watched
};

void noteFocusTold(GdkFrameClock*, gpointer data) {
    auto* arrival = static_cast<FocusArrival*>(data);
    arrival->came = g_get_monotonic_time();
    arrival->told = true;
    g_signal_handler_disconnect(arrival->clock, std::exchange(arrival->paintWatch, 0));
    g_clear_object(&arrival->clock);
}

void noteFocusArrived(GObject* root, GParamSpec*, gpointer data) {
    auto* arrival = static_cast<FocusArrival*>(data);
    arrival->came = g_get_monotonic_time();
    if (arrival->paintWatch) return;
    auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(root));
    if (!clock) return;
    arrival->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
    arrival->told = false;
    arrival->paintWatch = g_signal_connect(arrival->clock, "after-paint", G_CALLBACK(noteFocusTold), arrival);
}

void forgetArrival(gpointer data) {
    auto* arrival = static_cast<FocusArrival*>(data);
    if (arrival->paintWatch) g_signal_handler_disconnect(arrival->clock, arrival->paintWatch);
    g_clear_object(&arrival->clock);
    delete arrival;
}

// How long ago the focus last came to a control of the window and was told; long ago for a window not watched
// before.
std::chrono::microseconds sinceTheFocusCame(Gtk::Root& root) {
    auto* object = G_OBJECT(root.gobj());
    auto* arrival = static_cast<FocusArrival*>(g_object_get_data(object, kFocusArrivedKey));
    if (!arrival) {
        arrival = new FocusArrival;
        g_object_set_data_full(object, kFocusArrivedKey, arrival, forgetArrival);
        g_signal_connect(object, "notify::focus-widget", G_CALLBACK(noteFocusArrived), arrival);
    }
    const auto since = std::chrono::microseconds(g_get_monotonic_time() - arrival->came);
    if (!arrival->told && since < kLongestFrame) return std::chrono::microseconds(0);
    return since;
}

// The control that says news, until the focus leaves it or its window goes to the background: news heard once is
// not told again when the reader comes back to the window.
struct NewsTeller {
    GWeakRef control;
    GtkWidget* root = nullptr;
    gulong focusWatch = 0;
    gulong activeWatch = 0;
};

// A screen reader says a description only when it differs from the last it said of the control: the same news
// told again to a control that tells it still (a second reload) differs by a space the reader does not say, and
// the next time again without it.
std::string newsToTell(const std::string& news, const std::string* toldNow) {
    return toldNow && *toldNow == news ? news + " " : news;
}

void forgetNews(GObject*, GParamSpec*, gpointer data) {
    auto* teller = static_cast<NewsTeller*>(data);
    auto* control = static_cast<GtkWidget*>(g_weak_ref_get(&teller->control));
    if (control) {
        auto* focus = gtk_root_get_focus(GTK_ROOT(teller->root));
        const bool stillTelling = focus && (focus == control || gtk_widget_is_ancestor(focus, control)) &&
                                  (!GTK_IS_WINDOW(teller->root) || gtk_window_is_active(GTK_WINDOW(teller->root)));
        if (!stillTelling) {
            auto* widget = Glib::wrap(control);
            kNews.clear(*widget);
            tellDescription(*widget);
        }
        g_object_unref(control);
        if (stillTelling) return;
    }
    // The focus watch goes last: it owns the teller.
    g_signal_handler_disconnect(teller->root, teller->activeWatch);
    g_signal_handler_disconnect(teller->root, teller->focusWatch);
}

// The control says the news until the focus leaves it, or its window goes to the background.
void tell(Gtk::Widget& control, Gtk::Root& root, const std::string& news) {
    const auto* toldNow = kNews.find(control);
    const bool telling = toldNow != nullptr;
    kNews.set(control, newsToTell(news, toldNow));
    tellDescription(control);
    if (telling) return;
    auto* teller = new NewsTeller;
    g_weak_ref_init(&teller->control, control.gobj());
    teller->root = GTK_WIDGET(root.gobj());
    teller->focusWatch = g_signal_connect_data(teller->root, "notify::focus-widget", G_CALLBACK(forgetNews), teller,
                                               [](gpointer data, GClosure*) {
                                                   auto* teller = static_cast<NewsTeller*>(data);
                                                   g_weak_ref_clear(&teller->control);
                                                   delete teller;
                                               },
                                               GConnectFlags{});
    teller->activeWatch = g_signal_connect(teller->root, "notify::is-active", G_CALLBACK(forgetNews), teller);
}

}  // namespace

void endNews(Gtk::Widget& control) {
    if (!kNews.find(control)) return;
    kNews.clear(control);
    tellDescription(control);
}

void announce(Gtk::Widget& inWindow, const std::string& news) {
    auto* root = inWindow.get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (!focus || news.empty()) return;
    if (const auto since = sinceTheFocusCame(*root); since < kReadingTheFocus) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kReadingTheFocus - since);
        Glib::signal_timeout().connect_once(
            sigc::track_obj([&inWindow, news] { announce(inWindow, news); }, inWindow),
            static_cast<unsigned>(wait.count()) + 1);
        return;
    }
    // The text inside an entry has the focus, while the entry is what assistive technologies read.
    if (auto* entry = focus->get_parent(); GTK_IS_TEXT(focus->gobj()) && entry && GTK_IS_EDITABLE(entry->gobj()))
        focus = entry;
    tell(*focus, *root, news);
}

bool tellAsTheFocusComes(Gtk::Widget& control, const std::string& news) {
    auto* root = control.get_root();
    if (!root || news.empty()) return false;
    // A screen reader reads a text the focus comes to by its name alone.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(control.gobj())) == GTK_ACCESSIBLE_ROLE_LABEL) return false;
    tell(control, *root, news);
    return true;
}

}  // namespace quiverleaf::Accessibility
