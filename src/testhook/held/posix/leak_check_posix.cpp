// The test build under AddressSanitizer: no leak check at its end. LeakSanitizer stops every
// thread with ptrace for the check; in this program, which stops itself at its hold and is
// continued by the test, that check was seen to wait for ever at the program's end (the
// tracer waiting for the main thread to stop, the main thread waiting for the tracer), and
// with it the test. The shipped program, and the tests' own leak checks, are not touched.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
