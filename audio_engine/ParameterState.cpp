/*
 * Installs a restored tree as the parameter state in two passes over it. First, each child that
 * names a known parameter and has a value gets that value rewritten as canonical number text, or
 * loses it when it reads as NaN. Then each identifier with no child gets one holding the
 * parameter's current raw value. Only after both passes is the tree handed to replaceState.
 */
#include "ParameterState.h"

#include "NumberText.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void replaceParameterState (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree newState)
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    // The framework reads the value of every child that names a parameter; it gets canonical text.
    for (auto child : newState)
    {
        // Children with an unknown id or no value property are left exactly as they came.
        if (parameterState.getParameter (child.getProperty (idProperty).toString()) == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto text = child.getProperty (valueProperty).toString();

        if (std::isnan (readNumberText (text)))
            child.removeProperty (valueProperty, nullptr);
        else
            child.setProperty (valueProperty, makeCanonicalNumberText (text), nullptr);
    }

    // Sorted by strcmp, so missing children are appended as "bite", "body", "drive", "follow",
    // "killTrench", "mix", "monoLows", "movement", "output", "sub", not in host order.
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
