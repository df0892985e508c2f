// The one teller of a window's news to a screen reader (a report that arrived, a row's new place). GTK 4.8 has no
// announcement: the control with the focus says the news as its description, which a screen reader reads out when
// it changes, and says what it said before once the focus leaves it or the window goes to the background.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/root.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf::Accessibility {

class Announcer {
public:
    // A screen reader reads the control the focus comes to a moment after it comes, with its description as it is
    // then: news for a control the focus came to less than this long ago waits until the control has been read.
    static constexpr std::chrono::milliseconds kReadingTheFocus{500};
    // The focus is told with the frame drawn after it came, and a screen reader reads it from then; a frame that
    // builds much (a report arriving) may take longer than kReadingTheFocus. A window that draws no frame counts
    // its focus as told after this long.
    static constexpr std::chrono::milliseconds kLongestFrame{2000};

    // The window's announcer, made on first use on the views' scheduler; it goes with the window.
    static Announcer& of(Gtk::Root& root);

    Announcer(Gtk::Root& root, Scheduler& scheduler);
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // The control with the focus says the news, once a screen reader has read that control. Nothing without a focus.
    // News still waiting goes with `from`, the widget that told it (a row replaced meanwhile): it is stale by then.
    void announce(const std::string& news, Gtk::Widget* from = nullptr);
    // The control the focus is about to come to says the news with it; a text tells it after its focus.
    void tellAsTheFocusComes(Gtk::Widget& control, const std::string& news);

private:
    // A control telling news, until the focus leaves it; held weakly, as it may go first.
    struct Teller {
        explicit Teller(Gtk::Widget& control);
        ~Teller();
        GWeakRef control;
    };

    void tell(Gtk::Widget& control, const std::string& news);
    // How long ago the focus came and was told.
    Clock::Duration sinceTheFocusCame() const;
    void focusArrived();
    void focusTold();
    void stopWatchingFrames();
    // The focus moved or the window left the foreground: tellers the focus left say what they said before.
    void endNewsTheFocusLeft();

    GtkWidget* root_;
    Scheduler& scheduler_;
    // When the focus last came, and whether a frame has been drawn since (so a screen reader was told of it).
    Clock::TimePoint focusCame_{};
    bool focusTold_ = true;
    GdkFrameClock* watchedClock_ = nullptr;  // held while watched
    gulong paintWatch_ = 0;
    gulong focusWatch_ = 0;
    gulong activeWatch_ = 0;
    std::vector<std::unique_ptr<Teller>> tellers_;
    // News waiting for the focus to be read holds this weakly: it goes with the announcer.
    std::shared_ptr<Announcer*> self_;
};

}  // namespace quiverleaf::Accessibility
