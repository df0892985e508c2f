// One anonymous image download: a GET that re-checks every redirect and refuses non-image and oversized
// responses while they arrive.
#pragma once

#include <stdexcept>
#include <stop_token>

#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf {

// The transport failed on its own (time-out, no connection, TLS failure...): its description, unchanged.
class ImageTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ImageResourceOperation {

// Blocks until the download ends. Throws ImageResourceError for a policy failure, ImageTransportError for a
// failure of the transport, and quiverbed::CancellationError when the stop is requested (before the start,
// no request is sent). Sends "Accept: image/*" and the application's user agent, and no cookie or
// credential; answers no authentication challenge.
ImageResourceResult fetch(const AbsoluteURL& url, std::stop_token stopToken = {});

}  // namespace ImageResourceOperation

}  // namespace quiverleaf
