#pragma once

// TOLVU_ADDRESS_SANITIZER is defined when this source is built with the address sanitizer:
// gcc says so by a macro, clang by a feature. (Host/ has its own test: it includes nothing of
// the engine.)
#if defined(__SANITIZE_ADDRESS__)
#define TOLVU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVU_ADDRESS_SANITIZER 1
#endif
#endif
