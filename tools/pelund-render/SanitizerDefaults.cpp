// Sanitizer builds only. OpenImageIO's PNG reader leaks an error string when libpng jumps out
// of a damaged file; that leak is the library's, so it is suppressed, quietly, to keep the
// tool's errors on one line. Matching it needs full stacks through the uninstrumented
// libraries, hence the slow unwinder. The sanitizer's own note of a thread's stack, taken in
// glibc's pthread_getattr_np, is reported as a leak when the tool exits while one of its threads
// is still starting (seen on a loaded machine when a refusal ends the run at once).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:OpenImageIO_v2_4::PNGInput::PngReadCallback\n"
         "leak:__pthread_getattr_np\n";
}
