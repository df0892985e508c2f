// A titled group of buttons that open outside checking services for the page in the desktop's browser, offered
// only for a public website address; with GTmetrix also a button that copies the page address.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Report/Panes/ExternalToolLinksContent.h"
#include "Quiverleaf/Views/Report/Panes/OpenInBrowser.h"

namespace quiverleaf {

class ExternalToolLinks : public Gtk::Box {
public:
    // The title is English and looked up. Copies go to the window's clipboard; without an opener, links open in
    // the desktop's browser.
    ExternalToolLinks(const quiverbed::PageSnapshot& snapshot, std::vector<quiverbed::ExternalInspectionTool> tools,
                      std::string title, std::shared_ptr<Clipboard> clipboard, OpenExternally open = nullptr);

    // Shows another snapshot; the last copied address is kept, so its label follows the new page's address.
    void setSnapshot(const quiverbed::PageSnapshot& snapshot);

    const ExternalToolLinksContent& content() const { return content_; }
    const std::optional<quiverbed::AbsoluteURL>& copiedURL() const { return copiedURL_; }

private:
    void rebuild();
    void copyPageURL();
    void updateCopyButton();

    std::vector<quiverbed::ExternalInspectionTool> tools_;
    std::string title_;
    std::shared_ptr<Clipboard> clipboard_;
    OpenExternally open_;
    ExternalToolLinksContent content_;
    std::optional<quiverbed::AbsoluteURL> copiedURL_;
    Gtk::Button* copyButton_ = nullptr;
};

}  // namespace quiverleaf
