// Whether this build runs under AddressSanitizer, for gcc and clang alike: the reader's limits
// and its sandbox must leave the sanitizer's runtime room to work.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ROUTEFINDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROUTEFINDER_ADDRESS_SANITIZER 1
#endif
#endif
