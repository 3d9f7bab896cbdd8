#pragma once

// Whether the tests run under AddressSanitizer, which makes allocation-heavy work several times
// slower: time bounds take that into account. GCC names it with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define QM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_TEST_ASAN 1
#endif
#endif

#ifdef QM_TEST_ASAN
inline constexpr bool UnderSanitizers = true;
#else
inline constexpr bool UnderSanitizers = false;
#endif
