// Linked into every program and test program of a sanitizer build (vant_sanitizer_options in
// Vant.cmake), so that a program runs as it does under the tests without anyone setting options.
//
// The address sanitizer of this compiler misreads the thread-local blocks of a library loaded
// with dlopen after threads have started (the window layer loads its Qt half so when a window is
// first needed), and its leak check at exit then crashes inside the sanitizer. Its tracking of
// those blocks is off; leaks are still found everywhere else. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
