#pragma once
// OVRE_TEST_ASAN is defined when the test program is built with
// AddressSanitizer (g++ and clang say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define OVRE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRE_TEST_ASAN 1
#endif
#endif
