# Sourced by the fuzz run scripts. A fuzzer allocates at every host call: a smaller quarantine of
# freed memory and shorter allocation stacks make its executions about a sixth faster, and a
# finding replayed by hand (`pelund-fuzz-<target> FILE`) still reports with the full defaults.
: "${ASAN_OPTIONS:=quarantine_size_mb=16:malloc_context_size=4}"
export ASAN_OPTIONS
