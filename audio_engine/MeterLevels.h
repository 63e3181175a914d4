#pragma once

#include <atomic>

/**
    Meter values in dB (-100 is silence), index 0 left and 1 right. Written by the audio
    thread and read by the meters as they paint, both with relaxed atomic loads and stores
    (plain moves on x86); a reader may mix two consecutive blocks, but every single value
    is whole.
*/
struct MeterLevels
{
    std::atomic<float> inputLevel[2] { -100.0f, -100.0f };   // RMS, smoothed over 0.16 s
    std::atomic<float> outputLevel[2] { -100.0f, -100.0f };  // RMS, smoothed over 0.16 s
    std::atomic<float> inputPeak[2] { -100.0f, -100.0f };    // peak of the last block
    std::atomic<float> outputPeak[2] { -100.0f, -100.0f };   // peak of the last block
};
