// Run-time defaults of the sanitizers in every fuzz target. They change what
// a report shows, never what is checked: no stack is recorded for an
// allocation or a free, as recording one is most of what a small allocation
// costs under AddressSanitizer. A finding still shows where it happened; to
// see where the memory came from, run the input again with
// ASAN_OPTIONS=malloc_context_size=30, which overrides these.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0";
}
