// Whether this build runs under AddressSanitizer, which reserves terabytes of address space and brings an allocator
// of its own: limits on address space and allocator tuning mean nothing there.
#pragma once

namespace quiverbed {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif

}  // namespace quiverbed
