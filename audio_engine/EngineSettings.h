#pragma once

/** The ten parameter values as the engine sees them for one block. */
struct EngineSettings
{
    float depth = 0.45f;      // "sub", 0..1
    float weight = 0.35f;     // "body", 0..1
    float bite = 0.2f;        // "bite", 0..1
    float movement = 0.15f;   // "movement", 0..1
    bool monoLows = true;
    bool follow = true;
    bool drive = false;
    bool killTrench = false;
    float mix = 1.0f;         // 0..1
    float outputDb = 0.0f;    // -18..+12 dB
};
