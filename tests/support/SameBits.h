#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

/** Compares interleaved renders by bit pattern, so that a NaN passed through counts as equal
    to itself; a failure names the first differing frame and channel. */
inline ::testing::AssertionResult sameBits (const std::vector<float>& actual,
                                            const std::vector<float>& expected,
                                            int numChannels)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " samples instead of " << expected.size();

    size_t differing = 0, first = 0;

    for (size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp (&actual[i], &expected[i], sizeof (float)) != 0 && differing++ == 0)
            first = i;

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
           << differing << " of " << actual.size() << " samples differ, first at frame " << first / (size_t) numChannels
           << " channel " << first % (size_t) numChannels << ": " << actual[first] << " instead of " << expected[first];
}
