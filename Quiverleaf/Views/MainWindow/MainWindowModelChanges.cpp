// How the window follows its reader model: each region redrawn when the groups of the model it shows change, and
// the focus moved where a shortcut asks.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"


#include "Quiverleaf/Model/Browser/BrowserController.h"

namespace quiverleaf {
namespace {

using Group = ReaderModel::Group;
using MainWindowSupport::setVisibleIfChanged;

} // namespace

void MainWindow::connectModel() {
    // Once per change however many of its groups the change holds: a new page changes most of them together.
    const auto on = [this](std::initializer_list<Group> groups, std::function<void()> update) {
        const auto followed = ReaderModel::groups(groups);
        connections_.push_back(model_->signalChanges().connect(
            [update = std::move(update), followed](const ReaderModel::Groups& changed) {
                if ((changed & followed).any()) update();
            }));
    };
    on({Group::address}, [this] { toolbar_->addressBar().updateAddress(); });
    on({Group::history, Group::loading, Group::report, Group::original, Group::mode, Group::inspector,
        Group::browser},
       [this] { toolbar_->update(); });
    on({Group::original, Group::report, Group::mode}, [this] { modeBar_->update(); });
    on({Group::loading, Group::browser}, [this] { updateProgress(); });
    on({Group::error, Group::browser}, [this] { errorBanner_->update(); });
    on({Group::finding, Group::search}, [this] { findBar_->update(); });
    on({Group::report, Group::mode, Group::browser, Group::search, Group::mainOnly}, [this] { updateMainArea(); });
    on({Group::report, Group::mode}, [this] { statusLine_->update(); });
    on({Group::report, Group::mode, Group::inspector}, [this] { updateSourceInspector(); });
    on({Group::focus}, [this] { updateFocus(); });
    connections_.push_back(shared_.bookmarks.signalChanged().connect([this] { toolbar_->update(); }));
}

void MainWindow::updateSourceInspector() {
    const bool shown =
        model_->browserMode() == BrowserMode::reader && model_->inspector() && model_->snapshot() != nullptr;
    const bool wasShown = sourceInspector_->get_visible();
    auto* focus = get_focus();
    const bool focusInside = focus && focus->is_ancestor(*sourceInspector_);
    setVisibleIfChanged(inspectorDivider_, shown);
    setVisibleIfChanged(*sourceInspector_, shown);
    if (shown == wasShown) return;
    // The inspector that opens takes the focus, so the reader finds it; one that closes hands it back to the report
    // rather than to whatever GTK finds next. Once laid out, on the next turn.
    if (!shown && !focusInside) return;
    deferredFocus_.later([this, shown] {
        if (shown) sourceInspector_->child_focus(Gtk::DirectionType::TAB_FORWARD);
        else focusReport();
    });
}

void MainWindow::updateProgress() {
    // An export of a large page takes seconds: the bar shows it is on its way.
    progress_.setRunning(model_->isBusy() || model_->preparingExport());
}

// A shortcut's focus and selection take effect before the next key is handled: the keys typed right after
// Ctrl+L or Ctrl+F are already queued, and would otherwise land where the focus was.
void MainWindow::updateFocus() {
    if (model_->addressFocusToken() != addressFocus_) {
        addressFocus_ = model_->addressFocusToken();
        deferredFocus_.cancel();
        toolbar_->addressBar().selectForTyping();
    }
    if (model_->findFocusToken() != findFocus_) {
        findFocus_ = model_->findFocusToken();
        if (model_->finding()) findBar_->focusField();
    }
}

void MainWindow::placeBrowserView() {
    // Live pages show in the main area; the capture's web view runs hidden in its 1 x 1 host (which wraps it in a
    // viewport, so the host is an ancestor rather than the parent).
    const bool live = model_->browserMode() == BrowserMode::live;
    const bool inSlot = liveView_->get_parent() == &liveSlot_;
    const bool inHost = liveView_->is_ancestor(captureHost_);
    if (live && !inSlot) {
        if (inHost) captureHost_.unset_child();
        liveView_->set_size_request(-1, -1);
        liveSlot_.append(*liveView_);
    } else if (!live && !inHost) {
        if (inSlot) liveSlot_.remove(*liveView_);
        liveView_->set_size_request(1280, 800);
        captureHost_.set_child(*liveView_);
    }
}

void MainWindow::updateMainArea() {
    placeBrowserView();
    const bool live = model_->browserMode() == BrowserMode::live;
    std::string page = "start";
    if (live) {
        if (browser_->webView()) page = "live";
    } else if (model_->snapshot()) {
        page = "report";
    }
    if (mainStack_.get_visible_child_name().raw() != page) mainStack_.set_visible_child(page);
    // The reader's own page pays what is left; the warm-up would only compete with it.
    if (page != "start") stopWarmUp();
}

} // namespace quiverleaf
