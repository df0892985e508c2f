// Panes, the selected item, requests to the report navigator and their results, following links, and focus.
#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Reader/InspectableURL.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"

namespace quiverleaf {

using quiverbed::ChildPath;
using quiverbed::EvidenceReference;

// A load or capture that finished later would replace the report holding this block, so it is
// stopped first. The stop also clears any pending request, so it must come before the new one is
// made. Main-content and search filters are lifted because either could hide the block.
void ReaderModel::revealBlock(const std::string& blockID) {
    // During a window's very first load there is nothing shown that the stop would keep.
    if ((loading_ || capture_.running()) && snapshot_) stopLoading();
    setMainOnly(false);
    setSearch("");
    setSelection(ReaderSelection{ReaderSelection::Block{blockID}});
    publish(pane_, ReaderPane::content, Group::pane);
    setViewportPane(ReaderPane::content);
    navigation_.setScrollTarget(blockID);
    requestReportNavigation(blockID, ReaderPane::content);
}

// The load is left running: a pane chosen meanwhile is asked for by its raw value, which ask() can
// hold over for the report to come.
void ReaderModel::selectPane(ReaderPane pane) {
    if (browserMode_ == BrowserMode::live) setBrowserMode(BrowserMode::reader);
    navigation_.setScrollTarget(std::nullopt);
    if (pane_ != pane) publish(pane_, pane, Group::pane);
    setViewportPane(pane);
    requestReportNavigation(std::string(rawValue(pane)), pane);
}

// ask() hands back the text of the last failed request, if one is left, so a new request takes the
// old failure off the screen.
void ReaderModel::requestReportNavigation(const std::string& target, ReaderPane pane) {
    const auto lastFailure = navigation_.ask(target, pane, currentReportID(), loading_, loadTask_.generation());
    // The failure text leaves the banner only while the banner still shows it.
    if (lastFailure && error_ == lastFailure) setError(std::nullopt);
    emit(Group::reportNavigation);
}

// A report goes by the ID of its render. Without a render only a pane heading can be asked for.
std::optional<UUID> ReaderModel::currentReportID() const {
    if (!renderCache_) return std::nullopt;
    return renderCache_->id();
}

void ReaderModel::finishReportNavigation(const ReaderReportNavigationRequest& request, const UUID& reportID,
                                         const std::optional<std::string>& failure) {
    // Results can come late: one for a render no longer shown, or for a request since replaced,
    // changes nothing and shows no error.
    if (!renderCache_ || renderCache_->id() != reportID) return;
    if (!navigation_.finish(request, reportID, failure)) return;
    emit(Group::reportNavigation);
    if (failure) setError(failure);
}

void ReaderModel::noteVisiblePane(ReaderPane pane, const UUID& reportID) {
    if (!renderCache_ || renderCache_->id() != reportID) return;
    // While the chosen pane waits for the new report, scrolling in the old one must not move the
    // sidebar's mark off it.
    if (loading_ && navigation_.waitsForReport()) return;
    setViewportPane(pane);
}

void ReaderModel::inspectMarkup(ReaderSelection selection) {
    if (browserMode_ != BrowserMode::reader) return;
    setSelection(std::move(selection));
    publish(inspector_, true, Group::inspector);
}

void ReaderModel::toggleInspector() {
    if (browserMode_ != BrowserMode::reader) return;
    publish(inspector_, !inspector_, Group::inspector);
}

// Unlike the toggle, closing needs no reading mode.
void ReaderModel::closeInspector() { publish(inspector_, false, Group::inspector); }

namespace {

// The URL without its fragment, rebuilt from its components; nothing when it cannot be taken apart.
std::optional<std::string> withoutFragment(std::string_view url) {
    auto components = quiverbed::parseURLComponents(url);
    if (!components) return std::nullopt;
    components->fragment.reset();
    return quiverbed::composeURL(*components);
}

// The first node outside templates whose id is the anchor, or an "a" element named after it.
const quiverbed::ParsedNode* anchorNode(const quiverbed::ParsedDocument& document, const std::string& anchor) {
    // Both kinds compete by position: an "a" named "notes" listed before a paragraph with the id
    // "notes" wins.
    for (const auto* node : document.nodesOutsideTemplates()) {
        if (node->attributeValue("id") == anchor) return node;
        if (node->name == "a" && node->attributeValue("name") == anchor) return node;
    }
    return nullptr;
}

} // namespace

void ReaderModel::open(const quiverbed::AbsoluteURL& url) {
    if (!isInspectableURL(url)) return;  // mail, telephone, script and custom schemes, and credentials
    if (!snapshot_) {
        load(url);
        return;
    }
    const auto components = quiverbed::parseURLComponents(url);
    // A link without a fragment is loaded anew, even when it names the page shown. An empty
    // fragment passes here and leads to the overview below.
    if (!components || !components->fragment) {
        load(url);
        return;
    }
    // A page at /guide#top and a link to /guide#notes compare equal. The link has already been
    // taken apart once, so a page address that cannot be gives nothing, differs, and the link is
    // loaded.
    if (withoutFragment(url) != withoutFragment(snapshot_->provenance.finalURL)) {
        load(url);
        return;
    }

    // A link into the shown document.
    stopLoading();
    takeAddress(url);
    setError(std::nullopt);
    const std::string& fragment = *components->fragment;
    if (fragment.empty()) {
        selectPane(ReaderPane::overview);
        return;
    }
    // "notes%20two" is looked up as "notes two". A fragment such as "%FF" decodes to bytes that
    // are not UTF-8 and is looked up as written.
    std::string anchor = quiverbed::percentDecode(fragment);
    if (!quiverbed::isValidUTF8(anchor)) anchor = fragment;
    const auto* document = parsedDocument();
    // Without a document or a matching node the address has still changed, but nothing scrolls.
    if (!document) return;
    const auto* node = anchorNode(*document, anchor);
    if (!node) return;

    // Taken with no filter, as revealBlock() lifts them: a block hidden only by the search still
    // counts, one the report has no item for does not.
    IDSet shown;
    for (const auto& item : ReaderPresentation::items(*snapshot_, document, false, "")) shown.insert(item.id());
    // Both pointers reach into the snapshot's blocks and hold only as long as that snapshot does.
    struct Candidate {
        const std::string* id;
        const ChildPath* path;
    };
    std::vector<Candidate> candidates;
    for (const auto& block : snapshot_->blocks) {
        const auto* dom = std::get_if<EvidenceReference::DOM>(&block.evidence.value);
        if (dom && shown.contains(block.id)) candidates.push_back({&block.id, &dom->childPath});
    }
    // The anchor itself or a block inside it first; else the innermost block around it.
    for (const auto& candidate : candidates) {
        // An anchor at path 0,2 takes the first block at 0,2 or below it, such as 0,2,1.
        if (candidate.path->startsWith(node->childPath)) {
            revealBlock(*candidate.id);
            return;
        }
    }
    const Candidate* innermost = nullptr;
    for (const auto& candidate : candidates) {
        // The test the other way round: for an anchor at 0,2,5, blocks at 0 and 0,2 both enclose
        // it, and the longer path, 0,2, wins.
        if (node->childPath.startsWith(*candidate.path) &&
            (!innermost || candidate.path->size() > innermost->path->size())) {
            innermost = &candidate;
        }
    }
    if (innermost) {
        revealBlock(*innermost->id);
        return;
    }
    // An image is matched only by evidence equal to the anchor's own. It is then revealed by the
    // same steps as a block; with no match the view stays where it is.
    const auto anchored = node->evidence();
    for (const auto& image : snapshot_->images) {
        if (image.evidence != anchored) continue;
        setMainOnly(false);
        setSearch("");
        publish(pane_, ReaderPane::content, Group::pane);
        setViewportPane(ReaderPane::content);
        setSelection(ReaderSelection{ReaderSelection::Image{image.id}});
        navigation_.setScrollTarget(image.id);
        requestReportNavigation(image.id, ReaderPane::content);
        return;
    }
}

// A fresh token differs from the last one, so asking twice in a row is a change both times.
void ReaderModel::focusAddressField() { publish(addressFocusToken_, UUID::random(), Group::focus); }

void ReaderModel::showFind() {
    if (browserMode_ != BrowserMode::reader) return;
    setFinding(true);
    publish(findFocusToken_, UUID::random(), Group::focus);
}

} // namespace quiverleaf
