// How the window follows its reader model: each region redrawn when the groups of the model it shows change, and
// the focus moved where a shortcut asks.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"


#include "Quiverleaf/Model/Browser/BrowserController.h"

namespace quiverleaf {
namespace {

using Group = ReaderModel::Group;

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
    on({Group::report, Group::mode, Group::browser, Group::search, Group::mainOnly}, [this] { mainArea_->update(); });
    on({Group::report, Group::mode}, [this] { statusLine_->update(); });
    on({Group::report, Group::mode, Group::inspector}, [this] { mainArea_->updateSourceInspector(); });
    on({Group::focus}, [this] { updateFocus(); });
    connections_.push_back(shared_.bookmarks.signalChanged().connect([this] { toolbar_->update(); }));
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

} // namespace quiverleaf
