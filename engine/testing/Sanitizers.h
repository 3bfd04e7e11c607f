#pragma once
// Whether this build runs under AddressSanitizer (GCC says so with
// __SANITIZE_ADDRESS__, clang through __has_feature): tests that run the
// program many times do fewer rounds there, where it runs about ten times
// slower, and memory figures do not apply.
namespace engine::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace engine::testing
