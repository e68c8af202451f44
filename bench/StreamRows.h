// Fill and copy of a 4K world on one thread against memset and memcpy over the very same rows,
// timed in turns: one series after the other, memory streams of a few milliseconds each measured
// up to 1.4 times apart on the same code under others' load.
#pragma once

namespace pelund::bench {

void PrintOneThreadStreamRows();

}  // namespace pelund::bench
