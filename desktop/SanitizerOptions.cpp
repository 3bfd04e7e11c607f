// Leak-check defaults for the zarketa program in sanitizer builds. SDL's
// video start asks D-Bus for the session bus (input methods, screensaver);
// where there is none, libdbus keeps the failed attempt's buffer until the
// process ends. That is the library's, not a leak of ours. Suppressions given
// in the environment are added to these.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
