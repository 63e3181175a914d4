#include "ParameterState.h"

#include "ParameterIds.h"

#include <algorithm>
#include <cstring>

void replaceParameterState (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree newState)
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    auto idsInCharacterOrder = parameterIds;
    std::sort (idsInCharacterOrder.begin(), idsInCharacterOrder.end(),
               [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; });

    for (auto* id : idsInCharacterOrder)
        if (! newState.getChildWithProperty (idProperty, juce::String (id)).isValid())
            newState.appendChild (juce::ValueTree (paramType, { { idProperty, id },
                                                                { valueProperty, parameterState.getRawParameterValue (id)->load() } }),
                                  nullptr);

    parameterState.replaceState (newState);
}
