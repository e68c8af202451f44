// Sanitizer builds only. The sanitizer's own note of a thread's stack, taken in glibc's
// pthread_getattr_np, is reported as a leak when the tool exits while one of its threads is
// still starting (seen on a loaded machine when a refusal ends the run at once); it is
// suppressed, quietly, to keep the tool's errors on one line. glibc's function is the
// allocation's direct caller, which the default (fast) unwinder reports.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:__pthread_getattr_np\n"; }
