// The rows about threads, from calls timed in turns on the same data.
#pragma once

namespace pelund::bench {

// A 4K blend on all threads against one, and beside it the machine's own limits on as many
// threads: its memory and its cores, without the host's pool.
void PrintScalingRows();

// Fill, copy and blend of 256 x 256 at every depth with all threads allowed against one,
// judged against the spread of the one-thread case against itself.
void PrintSmallCallRows();

}  // namespace pelund::bench
