#pragma once

// Set when this build runs under the address sanitizer; every use compiles away otherwise.
#if defined(__SANITIZE_ADDRESS__)
#define TOVAK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVAK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TOVAK_ADDRESS_SANITIZER
#define TOVAK_ADDRESS_SANITIZER 0
#endif

#if TOVAK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

// Called right before native frames are left by a route the sanitizer cannot follow (the script
// runtime unwinding to a managed handler). Their epilogues never run, so the redzones they
// poisoned would outlive them and fault whatever later uses that stack.
inline void AbandonNativeFramesForSanitizer()
{
#if TOVAK_ADDRESS_SANITIZER
    __asan_handle_no_return();
#endif
}
