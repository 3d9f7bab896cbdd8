#pragma once

// A time bound in a test catches a hang or a pathological slow path, never measures speed
// (bench/ does): each is set for a plain build on an idle machine and scaled here to this one.
// The sanitizers make allocation-heavy work several times slower (GCC names them with a macro,
// clang as a feature); a machine with more runnable work than cores gives each test a part of
// one. Lower bounds, which say that something took at least a time, are never scaled.
#if defined(__SANITIZE_ADDRESS__)
#define QM_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define QM_TEST_SANITIZED 1
#endif
#endif

#ifdef QM_TEST_SANITIZED
inline constexpr bool UnderSanitizers = true;
#else
inline constexpr bool UnderSanitizers = false;
#endif

// How many times longer than a plain idle run work may take here: at least 1.
double timeScale();
// plainMs scaled by timeScale().
int scaledMs(int plainMs);
