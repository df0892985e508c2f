// How the window follows its reader model: each part redrawn when the groups of the model it shows change, and
// the focus moved where a shortcut asks.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

#include <glibmm/main.h>

#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Reader/ReaderStatusTexts.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {
namespace {

using Group = ReaderModel::Group;
using MainWindowSupport::tr;

void setVisibleIfChanged(Gtk::Widget& widget, bool visible) {
    if (widget.get_visible() != visible) widget.set_visible(visible);
}

} // namespace

void MainWindow::connectModel() {
    // Once per change however many of its groups the change holds: a new page changes most of them together.
    const auto on = [this](std::initializer_list<Group> groups, void (MainWindow::*update)()) {
        const auto followed = ReaderModel::groups(groups);
        connections_.push_back(
            model_->signalChanges().connect([this, update, followed](const ReaderModel::Groups& changed) {
                if ((changed & followed).any()) (this->*update)();
            }));
    };
    on({Group::address}, &MainWindow::updateAddress);
    on({Group::history, Group::loading, Group::report, Group::original, Group::mode, Group::inspector,
        Group::browser},
       &MainWindow::updateToolbar);
    on({Group::original, Group::report, Group::mode}, &MainWindow::updateModeControls);
    on({Group::loading, Group::browser}, &MainWindow::updateProgress);
    on({Group::error, Group::browser}, &MainWindow::updateErrorBanner);
    on({Group::finding, Group::search}, &MainWindow::updateFindBar);
    on({Group::report, Group::mode, Group::browser, Group::search, Group::mainOnly}, &MainWindow::updateMainArea);
    on({Group::report, Group::mode}, &MainWindow::updateStatusLine);
    on({Group::report, Group::mode, Group::inspector}, &MainWindow::updateSourceInspector);
    on({Group::focus}, &MainWindow::updateFocus);
    connections_.push_back(shared_.bookmarks.signalChanged().connect([this] { updateToolbar(); }));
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
    deferredFocus_.disconnect();
    deferredFocus_ = Glib::signal_idle().connect([this, shown] {
        if (shown) sourceInspector_->child_focus(Gtk::DirectionType::TAB_FORWARD);
        else focusReport();
        return false;
    });
}

void MainWindow::updateAddress() {
    if (address_.get_text().raw() == model_->address()) return;
    // The reader is about to type a new address (Ctrl+L selected the whole one): a report that lands now leaves
    // the field alone, so the next key still replaces it; the field shows the report's address once left.
    auto* focus = get_focus();
    if (addressSelectedByShortcut_ && focus && (focus == &address_ || focus->is_ancestor(address_))) return;
    address_.set_text(model_->address());
}

void MainWindow::updateToolbar() {
    const bool busy = model_->isBusy();
    inspect_.set_icon_name(busy ? "process-stop-symbolic" : "go-next-symbolic");
    inspect_.set_tooltip_text(tr(busy ? "Stop loading" : "Inspect URL"));
    Accessibility::setName(inspect_, tr(busy ? "Stop loading" : "Inspect URL"));

    // The state follows the shown page, while the toggle acts on the original it came from.
    const auto& shown = model_->snapshot();
    const bool marked = shown && shared_.bookmarks.contains(shown->provenance.finalURL);
    bookmark_.set_icon_name(marked ? "starred-symbolic" : "non-starred-symbolic");
    // A new symbol labels the button again.
    Accessibility::setName(bookmark_, tr("Toggle bookmark"));

    exportMenu_.set_sensitive(model_->hasReaderSnapshot());
}

// The mode controls are the window's commands and follow them; the one thing left is when to offer the original.
void MainWindow::updateModeControls() {
    setVisibleIfChanged(originalHTML_, model_->browserMode() == BrowserMode::reader && model_->javaScriptEnabled());
}

void MainWindow::updateProgress() {
    // An export of a large page takes seconds: the bar shows it is on its way.
    progress_.setRunning(model_->isBusy() || model_->preparingExport());
}


void MainWindow::updateErrorBanner() {
    // The reader model's message wins over the live browser's.
    const auto message = model_->error() ? model_->error() : browser_->error();
    // A message may quote the address it failed at, of any length.
    if (message) ViewStyle::setText(errorText_, *message);
    setVisibleIfChanged(errorBanner_, message.has_value());
}

void MainWindow::updateFindBar() {
    const bool wasShown = findBar_.get_visible();
    // A hidden field keeps its text until just before it shows again: emptied as the bar closes, while a screen
    // reader still reads the field, its text going would be read out ("Selection deleted").
    if (model_->finding() && findField_.get_text().raw() != model_->search()) findField_.set_text(model_->search());
    setVisibleIfChanged(findBar_, model_->finding());
    if (model_->finding() && !wasShown) focusFindField();
}

// A shortcut's focus and selection take effect before the next key is handled: the keys typed right after
// Ctrl+L or Ctrl+F are already queued, and would otherwise land where the focus was.
void MainWindow::updateFocus() {
    if (model_->addressFocusToken() != addressFocus_) {
        addressFocus_ = model_->addressFocusToken();
        deferredFocus_.disconnect();
        address_.grab_focus();
        address_.select_region(0, -1);
        addressSelectedByShortcut_ = true;
    }
    if (model_->findFocusToken() != findFocus_) {
        findFocus_ = model_->findFocusToken();
        if (model_->finding()) focusFindField();
    }
}

void MainWindow::focusFindField() {
    deferredFocus_.disconnect();
    if (findField_.grab_focus()) {
        findField_.select_region(0, -1);
        return;
    }
    // Not focusable yet (its window still hidden): on the next turn; a window closed before then takes the
    // request with it.
    deferredFocus_ = Glib::signal_idle().connect([this] {
        findField_.grab_focus();
        return false;
    });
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

void MainWindow::updateStatusLine() {
    const auto texts = readerStatusTexts(*model_);
    setVisibleIfChanged(statusLine_, texts.has_value());
    if (!texts) return;
    ViewStyle::setText(statusProvenance_, texts->provenance);
    ViewStyle::setTooltip(statusProvenance_, texts->provenance);
    statusJavaScript_.set_text(texts->javaScript);
    statusTime_.set_text(texts->fetchTime.value_or(""));
    setVisibleIfChanged(statusTime_, texts->fetchTime.has_value());
}

void MainWindow::closeFind() {
    // The bar goes first, with the field's text in it: a text emptied in the field that has the focus is read out.
    model_->setFinding(false);
    model_->setSearch("");
}

} // namespace quiverleaf
