// How stopped work ends: whoever asked for the stop drops what it was waiting for.
#pragma once

#include <exception>
#include <stop_token>

namespace quiverbed {

// The waiting caller's stop token was triggered: the fetch, the parse or the inspection ended without a result.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override;
};

// Throws CancellationError once the stop is requested.
inline void throwIfStopRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace quiverbed
