// The suppressions for leaks inside outside libraries (fontconfig, Qt) reach this test program
// even when the test runner passes no LSAN_OPTIONS.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0";
}
