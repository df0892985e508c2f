// What the address bar needs of the window: the address field's text and whether the user is editing it, the edit
// itself, and inspecting the address or stopping the load under way.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "QuiverbedCore/Model/Values.h"
#include "Quiverleaf/Model/Reader/ReaderHistory.h"

namespace quiverleaf {

class AddressEditing {
public:
    virtual ~AddressEditing() = default;
    virtual const std::string& address() const = 0;
    // The field holds an edit the user has neither submitted nor abandoned.
    virtual bool addressEdited() const = 0;
    virtual void setAddress(std::string address) = 0;
    // The edit goes, and the field shows the page's address again.
    virtual void abandonAddressEdit() = 0;
    // The focus went elsewhere: the edit stays in the field, but the typing has paused.
    virtual void leaveAddressField() = 0;
    virtual bool isBusy() const = 0;
    // With a URL inspects it; without, the normalised address. Nothing when the address was refused.
    virtual std::optional<std::stop_source> load(std::optional<quiverbed::AbsoluteURL> url = std::nullopt,
                                                 HistoryStep step = HistoryStep::append) = 0;
    virtual void stopLoading() = 0;
};

} // namespace quiverleaf
