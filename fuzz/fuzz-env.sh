# Sourced by the fuzz run scripts. A fuzzer allocates at every host call: a quarantine of freed
# memory that still outlasts any one execution's frees, and allocation stacks of one frame, make
# its executions an eighth cheaper than a quarantine of 16 MB and stacks of four frames did, and a
# finding replayed by hand (`pelund-fuzz-<target> FILE`) still reports with the full defaults.
: "${ASAN_OPTIONS:=quarantine_size_mb=4:malloc_context_size=1}"
export ASAN_OPTIONS
