/*
 * Draws a trough and a moving block by hand, in colours taken from the style. The timer's
 * connection is itself the running state: setRunning() makes or cuts it, each tick calls advance()
 * to shift the position and queue a redraw, and snapshot_vfunc() turns the position into a
 * rectangle, or draws nothing once the connection is cut.
 */
#include "Quiverleaf/Views/MainWindow/LoadingBar.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stylecontext.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf {

namespace {
constexpr const char* kName = "Loading";
constexpr float kTroughAlpha = 0.15f;
}  // namespace

void LoadingBar::classInit(void* gClass, void*) {
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(gClass), "quiverleaf-loading-bar");
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(gClass), GTK_ACCESSIBLE_ROLE_PROGRESS_BAR);
}

LoadingBar::LoadingBar()
    : Glib::ObjectBase("QuiverleafLoadingBar"), Glib::ExtraClassInit(&LoadingBar::classInit) {
    set_hexpand(true);
    // Idle, the bar keeps its height, so that what lies below does not move as each load starts and ends; it
    // draws nothing then, and a screen reader does not meet it.
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    Accessibility::setName(*this, L10n::string(kName));
}

// The timeout's callback holds this object, and a connection does not disconnect itself when
// destroyed.
LoadingBar::~LoadingBar() { timer_.disconnect(); }

void LoadingBar::setRunning(bool running) {
    // A second start would overwrite timer_ while the first timeout went on ticking with nothing
    // left to stop it.
    if (running == this->running()) return;
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, running ? FALSE : TRUE,
                                GTK_ACCESSIBLE_STATE_BUSY, running ? TRUE : FALSE, -1);
    if (!running) {
        timer_.disconnect();
        // With the timer cut, this redraw comes out empty and so wipes the last block.
        queue_draw();
        return;
    }
    position_ = 0;
    forward_ = true;
    timer_ = Glib::signal_timeout().connect(
        [this] {
            advance();
            return true;
        },
        static_cast<unsigned>(kStepInterval.count()));
    queue_draw();
}

void LoadingBar::advance() {
    // To and fro: the block turns where it meets either end of the trough.
    position_ += forward_ ? 1 : -1;
    // At step 8 the block starts at 0.8 of the width and, being 0.2 wide, just touches the far
    // end. One crossing takes 8 steps of 200 ms, 1.6 seconds.
    if (position_ >= kSteps) forward_ = false;
    if (position_ <= 0) forward_ = true;
    queue_draw();
}

Gtk::SizeRequestMode LoadingBar::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void LoadingBar::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                               int& naturalBaseline) const {
    // No width is asked for, so the bar takes what its parent gives.
    minimum = natural = orientation == Gtk::Orientation::VERTICAL ? kHeight : 0;
    minimumBaseline = naturalBaseline = -1;
}

void LoadingBar::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!running()) return;
    const auto width = static_cast<float>(get_width());
    const auto height = static_cast<float>(get_height());
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto context = get_style_context();
    // Stays in use when the theme defines no accent_bg_color, as the lookup then leaves it alone.
    Gdk::RGBA block("#3584e4");
    context->lookup_color("accent_bg_color", block);
    Gdk::RGBA trough = context->get_color();
    G_GNUC_END_IGNORE_DEPRECATIONS
    trough.set_alpha(kTroughAlpha);
    auto* raw = snapshot->gobj();
    const graphene_rect_t whole = GRAPHENE_RECT_INIT(0, 0, width, height);
    gtk_snapshot_append_color(raw, trough.gobj(), &whole);
    // In a bar 1000 wide, step 3 puts the block at 300 with a width of 200.
    const graphene_rect_t moving = GRAPHENE_RECT_INIT(static_cast<float>(blockStart()) * width, 0,
                                                      static_cast<float>(kBlockWidth) * width, height);
    gtk_snapshot_append_color(raw, block.gobj(), &moving);
}

} // namespace quiverleaf
