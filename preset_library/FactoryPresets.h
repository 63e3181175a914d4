#pragma once

#include "audio_engine/ParameterIds.h"

#include <array>

/** A built-in preset: its name and one value per parameter, in the order of parameterIds,
    in each parameter's own units (switches 0 or 1, output in dB). */
struct FactoryPreset
{
    const char* name;
    float values[parameterIds.size()];
};

/** The first factory preset: a new processor's preset, the fallback of a restored state
    without a name, and what INIT loads. Its values equal the parameter defaults. */
inline constexpr const char* defaultPresetName = "Factory/01 Deep Foundation";

/** In the order in which presets are listed, numbered and stepped through. */
inline constexpr std::array<FactoryPreset, 4> factoryPresets { {
    //                                sub    body   bite   movement monoLows follow drive killTrench mix    output
    { "Factory/01 Deep Foundation",  { 0.45f, 0.35f, 0.20f, 0.15f,   1.0f,    1.0f,  0.0f, 0.0f,      1.0f,  0.0f } },
    { "Factory/02 Bass Glue",        { 0.28f, 0.48f, 0.08f, 0.35f,   1.0f,    1.0f,  0.0f, 0.0f,      1.0f,  -1.0f } },
    { "Factory/03 Small Speaker",    { 0.08f, 0.62f, 0.64f, 0.18f,   1.0f,    0.0f,  1.0f, 1.0f,      0.9f,  -2.5f } },
    { "Factory/04 Wreck the Trawl",  { 0.58f, 0.72f, 0.72f, 0.60f,   1.0f,    1.0f,  1.0f, 1.0f,      0.82f, -4.0f } },
} };
