// The outside checking services the report links a page to, and the addresses at which they examine it.
#pragma once

#include <optional>
#include <string_view>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// In the order the report offers them; the raw values are the case names.
QUIVERBED_ENUM(ExternalInspectionTool, pageSpeed, gtmetrix, richResults, schemaValidator, htmlValidator, cssValidator,
               agentReadiness, builtWith)

// The tool's display title.
std::string_view title(ExternalInspectionTool tool);

// The service address for a page, or nothing when the page may not be handed to an outside service (see
// inspectablePageURL) or the address cannot be formed. Nothing is fetched.
std::optional<AbsoluteURL> url(ExternalInspectionTool tool, std::string_view pageURL);

// The page URL with its scheme lower-cased and its fragment dropped, when it is a public HTTP(S) address;
// nothing for credentials, loopback, local and private network addresses, numeric hosts a resolver would read
// in a non-standard way, single-label hosts and the reserved local names.
std::optional<AbsoluteURL> inspectablePageURL(std::string_view pageURL);

}  // namespace quiverbed
