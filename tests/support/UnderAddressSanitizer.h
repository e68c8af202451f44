// Whether this test program, and so the tools its build made beside it, run under AddressSanitizer,
// whose shadow memory and quarantine change what a process reserves and keeps resident.
#pragma once

namespace pelund::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
inline constexpr bool UNDER_ADDRESS_SANITIZER = __has_feature(address_sanitizer);
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

}  // namespace pelund::test
