// The time slices the kernel gives the game's thread.
#pragma once

#include <chrono>

namespace br {

// Asks the kernel to run the calling thread, and the threads it starts from
// now on, in slices of at most `slice`. On a busy machine a thread that wakes
// at its frame's boundary then runs at once, instead of after the rest of
// another program's slice (some 3 ms), as long as its own work fits in one
// slice. Its share of the processor is unchanged: the policy and the nice
// value stay as they were, and a thread under another policy than the
// ordinary or the batch one is left alone. Linux 6.12 and later honour it;
// earlier kernels take the request and ignore it. Gives whether the request
// was taken.
bool AskForShortTimeSlices(std::chrono::microseconds slice);

}  // namespace br
