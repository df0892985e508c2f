// A page analysed through the core from a small HTML text, with its parsed document, and lookups of its blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverleaf::testing {

using namespace quiverbed;

inline constexpr const char* kPageURL = "https://example.com/page";

struct AnalysedPage {
    PageSnapshot snapshot;
    ParsedDocument document;

    // A copy of the snapshot to hand to whatever shares one, such as a render cache.
    std::shared_ptr<const PageSnapshot> sharedSnapshot() const { return std::make_shared<const PageSnapshot>(snapshot); }

    explicit AnalysedPage(const std::string& html)
        : snapshot(analyse(html)), document(StandardHTMLParser().parse(snapshot.source, kPageURL)) {}

    // The first block whose element has the given id attribute.
    const ContentBlock& block(const std::string& elementID) const {
        for (const auto& block : snapshot.blocks) {
            for (const auto& attribute : block.attributes) {
                if (attribute.name == "id" && attribute.value == elementID) return block;
            }
        }
        ADD_FAILURE() << "no block with element id " << elementID;
        static const ContentBlock none;
        return none;
    }

    // The id of the node whose element has the given id attribute.
    std::string nodeID(const std::string& elementID) const {
        for (const auto& node : document.nodes) {
            if (node.attributeValue("id") == elementID) return std::string(node.id);
        }
        ADD_FAILURE() << "no node with element id " << elementID;
        return {};
    }

    // The id of the first text node holding exactly the text.
    std::string textNodeID(const std::string& text) const {
        for (const auto& node : document.nodes) {
            if (node.kind == ParsedNode::Kind::text && node.value == text) return std::string(node.id);
        }
        ADD_FAILURE() << "no text node " << text;
        return {};
    }

private:
    static PageSnapshot analyse(const std::string& html) {
        ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, kPageURL, kPageURL, Timestamp{},
                                      RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
        return SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), provenance);
    }
};

}  // namespace quiverleaf::testing
