#pragma once

#include <cstdlib>

// A broken expectation in a fuzz target: abort, so both the driver and
// libFuzzer report the input.
inline void fuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
