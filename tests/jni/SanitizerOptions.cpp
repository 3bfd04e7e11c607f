// Sanitizer defaults for a process that hosts a JVM. The JVM catches
// SIGSEGV on purpose (implicit null checks, safepoint polls), so the
// sanitizer must leave that signal to it; its own allocations live until the
// process ends and are not leaks of ours. Options given in the environment
// still take precedence.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" {

const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1"; }

const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n"
           "leak:libjava.so\n"
           "leak:libjimage.so\n"
           "leak:libzip.so\n"
           "leak:libnio.so\n"
           "leak:libnet.so\n"
           "leak:libverify.so\n";
}
}
#endif
