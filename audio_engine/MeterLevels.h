#pragma once

/**
    Meter values in dB (-100 is silence), index 0 left and 1 right. Written by the audio
    thread with plain aligned 32-bit stores and read by the meters as they paint; a reader
    may mix two consecutive blocks, but every single value is whole.
*/
struct MeterLevels
{
    float inputLevel[2] { -100.0f, -100.0f };   // RMS, smoothed over 0.16 s
    float outputLevel[2] { -100.0f, -100.0f };  // RMS, smoothed over 0.16 s
    float inputPeak[2] { -100.0f, -100.0f };    // peak of the last block
    float outputPeak[2] { -100.0f, -100.0f };   // peak of the last block
};
