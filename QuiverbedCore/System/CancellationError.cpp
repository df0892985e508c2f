/*
 * Reports cancellation with one fixed text; data() ends in a null only because the view covers a
 * whole literal.
 */
#include "QuiverbedCore/System/CancellationError.h"

#include <string_view>

namespace quiverbed {
namespace {

constexpr std::string_view kCancellationMessage = "The operation was cancelled.";

}  // namespace

const char* CancellationError::what() const noexcept { return kCancellationMessage.data(); }

}  // namespace quiverbed
