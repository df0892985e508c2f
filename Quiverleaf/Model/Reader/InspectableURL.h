// Which addresses the reader inspects, and how a typed address becomes one.
#pragma once

#include <optional>
#include <string_view>

#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

// An HTTP(S) URL with a host and neither a user name nor a password: what the model inspects.
bool isInspectableURL(std::string_view url);
// Whether the URL names a user or a password, even an empty one.
bool hasCredentials(std::string_view url);
// Trimmed, without inner white space, "https://" put in front when it has no "://", and an HTTP(S) URL with a
// host and no credentials; otherwise nothing.
std::optional<quiverbed::AbsoluteURL> normalizedURL(std::string_view text);

} // namespace quiverleaf
