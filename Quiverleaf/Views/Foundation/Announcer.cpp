#include "Quiverleaf/Views/Foundation/Announcer.h"

#include <algorithm>
#include <utility>

#include <glibmm/main.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Platform/KeptOnObject.h"
#include "Quiverleaf/Views/Foundation/ViewScheduler.h"

namespace quiverleaf::Accessibility {

namespace {

constexpr KeptOnObject<Announcer> kAnnouncer{"quiverleaf-announcer"};

// A screen reader says a description only when it differs from the last it said of the control: the same news told
// again to a control that tells it still (a second reload) carries a trailing space the reader does not say.
std::string distinctFromWhatIsTold(const std::string& news, const std::string* toldNow) {
    return toldNow && *toldNow == news ? news + " " : news;
}

// The text inside an entry has the focus, while the entry is what assistive technologies read.
Gtk::Widget& readControl(Gtk::Widget& focus) {
    auto* entry = focus.get_parent();
    return GTK_IS_TEXT(focus.gobj()) && entry && GTK_IS_EDITABLE(entry->gobj()) ? *entry : focus;
}

}  // namespace

Announcer& Announcer::of(Gtk::Root& root) {
    auto* object = G_OBJECT(root.gobj());
    // One made on a clock no longer in use (a test's) is made anew; its times mean nothing on this one.
    if (auto* announcer = kAnnouncer.find(object); announcer && &announcer->scheduler_ == &viewScheduler())
        return *announcer;
    return kAnnouncer.set(object, std::make_unique<Announcer>(root, viewScheduler()));
}

Announcer::Teller::Teller(Gtk::Widget& control) { g_weak_ref_init(&this->control, control.gobj()); }

Announcer::Teller::~Teller() { g_weak_ref_clear(&control); }

Announcer::Announcer(Gtk::Root& root, Scheduler& scheduler)
    : root_(GTK_WIDGET(root.gobj())), scheduler_(scheduler), self_(std::make_shared<Announcer*>(this)) {
    focusCame_ = scheduler_.now() - kLongestFrame;
    focusWatch_ = g_signal_connect(root_, "notify::focus-widget", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                       static_cast<Announcer*>(self)->focusArrived();
                                       static_cast<Announcer*>(self)->endNewsTheFocusLeft();
                                   }),
                                   this);
    activeWatch_ = g_signal_connect(root_, "notify::is-active", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                        static_cast<Announcer*>(self)->endNewsTheFocusLeft();
                                    }),
                                    this);
}

Announcer::~Announcer() {
    stopWatchingFrames();
    // Kept on the window, the announcer goes as the window ends, when its handlers may have gone already.
    for (const auto watch : {focusWatch_, activeWatch_}) {
        if (g_signal_handler_is_connected(root_, watch)) g_signal_handler_disconnect(root_, watch);
    }
}

void Announcer::focusArrived() {
    focusCame_ = scheduler_.now();
    if (paintWatch_) return;
    auto* clock = gtk_widget_get_frame_clock(root_);
    if (!clock) return;
    watchedClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    focusTold_ = false;
    paintWatch_ = g_signal_connect(watchedClock_, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                                       static_cast<Announcer*>(self)->focusTold();
                                   }),
                                   this);
}

void Announcer::focusTold() {
    focusCame_ = scheduler_.now();
    focusTold_ = true;
    stopWatchingFrames();
}

void Announcer::stopWatchingFrames() {
    if (paintWatch_) g_signal_handler_disconnect(watchedClock_, std::exchange(paintWatch_, 0));
    g_clear_object(&watchedClock_);
}

Clock::Duration Announcer::sinceTheFocusCame() const {
    const auto since = scheduler_.now() - focusCame_;
    if (!focusTold_ && since < kLongestFrame) return Clock::Duration::zero();
    return since;
}

void Announcer::announce(const std::string& news, Gtk::Widget* from) {
    // A widget taken out of the window meanwhile (a report left) told news that is stale by now.
    if (from && (!from->get_root() || GTK_WIDGET(from->get_root()->gobj()) != root_)) return;
    auto* focus = gtk_root_get_focus(GTK_ROOT(root_));
    if (!focus || news.empty()) return;
    if (const auto since = sinceTheFocusCame(); since < kReadingTheFocus) {
        sigc::slot<void()> retry = [self = std::weak_ptr<Announcer*>(self_), news, from] {
            if (const auto announcer = self.lock()) (*announcer)->announce(news, from);
        };
        if (from) retry = sigc::track_obj(retry, *from);
        scheduler_.schedule(kReadingTheFocus - since, [retry] { retry(); });
        return;
    }
    tell(readControl(*Glib::wrap(focus)), news);
}

void Announcer::tellAsTheFocusComes(Gtk::Widget& control, const std::string& news) {
    if (news.empty()) return;
    // A screen reader reads a text's focus without its description: told before, the news would never be heard.
    // It is told as news once the focus has come and been read.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(control.gobj())) == GTK_ACCESSIBLE_ROLE_LABEL) {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [self = std::weak_ptr<Announcer*>(self_), news, &control] {
                if (const auto announcer = self.lock()) (*announcer)->announce(news, &control);
            },
            control));
        return;
    }
    tell(control, news);
}

// The control says the news until the focus leaves it, or its window goes to the background.
void Announcer::tell(Gtk::Widget& control, const std::string& news) {
    kNews.set(control, distinctFromWhatIsTold(news, kNews.find(control)));
    tellDescription(control);
    const bool telling = std::ranges::any_of(tellers_, [&](const auto& teller) {
        auto* told = g_weak_ref_get(&teller->control);
        if (told) g_object_unref(told);
        return told == control.gobj();
    });
    if (!telling) tellers_.push_back(std::make_unique<Teller>(control));
}

// News heard once is not told again when the reader comes back to the control or the window.
void Announcer::endNewsTheFocusLeft() {
    auto* focus = gtk_root_get_focus(GTK_ROOT(root_));
    const bool active = !GTK_IS_WINDOW(root_) || gtk_window_is_active(GTK_WINDOW(root_));
    std::erase_if(tellers_, [&](const auto& teller) {
        auto* control = static_cast<GtkWidget*>(g_weak_ref_get(&teller->control));
        if (!control) return true;
        const bool stillTelling = active && focus && (focus == control || gtk_widget_is_ancestor(focus, control));
        if (!stillTelling) {
            auto* widget = Glib::wrap(control);
            kNews.clear(*widget);
            tellDescription(*widget);
        }
        g_object_unref(control);
        return !stillTelling;
    });
}

}  // namespace quiverleaf::Accessibility
