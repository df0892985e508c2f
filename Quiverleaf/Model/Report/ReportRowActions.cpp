#include "Quiverleaf/Model/Report/ReportRowActions.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {

namespace {
constexpr const char* kInspectMarkup = "Inspect Markup";
}  // namespace

std::vector<ReportRowAction> reportRowActions(const ReaderReportRow& row) {
    if (const auto* content = std::get_if<ReaderReportRow::Content>(&row.value)) {
        if (const auto* block = content->item.asBlock())
            return {{L10n::string(kInspectMarkup), ReaderSelection{ReaderSelection::Block{block->block().id}}}};
        if (const auto* image = content->item.asImage())
            return {{L10n::string(kInspectMarkup), ReaderSelection{ReaderSelection::Image{image->image().id}}}};
    }
    if (const auto* heading = std::get_if<ReaderReportRow::Heading>(&row.value))
        return {{L10n::string(kInspectMarkup), ReaderSelection{ReaderSelection::Block{heading->heading->blockID}}}};
    return {};
}

}  // namespace quiverleaf
