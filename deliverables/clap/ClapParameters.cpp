/*
 * Maps the processor's parameters to CLAP. The constructor records one entry per parameter in the
 * processor's order, paired with an id hashed from its text identifier or, for a parameter without
 * one, its index. Values cross as plain numbers in each parameter's NormalisableRange, or 0 to 1
 * without one, and are converted to and from JUCE's normalised form. Text goes through the shared
 * ParameterText helpers, with the parameter's label appended on output and stripped from input.
 */
#include "ClapParameters.h"

#include "audio_engine/ParameterText.h"
#include "audio_engine/UntrustedText.h"

#include <cmath>
#include <cstring>

namespace torvanel_clap
{
namespace
{
const juce::NormalisableRange<float>* getRange (const juce::AudioProcessorParameter& parameter)
{
    // Only ranged parameters carry a NormalisableRange; for any other, callers fall back to the
    // range 0 to 1.
    if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return &ranged->getNormalisableRange();

    return nullptr;
}

void copyString (char* destination, size_t size, const juce::String& text)
{
    if (size == 0)
        return;

    // Cut on a character boundary so that a long text never ends in half a UTF-8 sequence.
    auto utf8 = text.toUTF8();
    auto length = std::strlen (utf8.getAddress());

    if (length >= size)
    {
        length = size - 1;

        // Steps back past UTF-8 continuation bytes (10xxxxxx): with size 4 and "ab€", where €
        // takes 3 bytes, length starts at 3, a continuation byte, steps to 2, the lead byte of €,
        // and "ab" is copied.
        while (length > 0 && (((unsigned char) utf8[(int) length]) & 0xc0) == 0x80)
            --length;
    }

    std::memcpy (destination, utf8.getAddress(), length);
    destination[length] = 0;
}
} // namespace

ClapParameters::ClapParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);
        // Entries keep the processor's order, so a processor parameter index also indexes entries.
        const auto id = withId != nullptr ? makeId (withId->paramID) : (clap_id) parameter->getParameterIndex();
        entries.push_back ({ id, parameter });
    }
}

clap_id ClapParameters::makeId (const juce::String& parameterId)
{
    // The string hash is masked to 31 bits, e.g. 0xFFFFFFFF becomes 0x7FFFFFFF, so no id can equal
    // CLAP_INVALID_ID, which is the largest 32-bit value.
    return (clap_id) ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
}

juce::AudioProcessorParameter* ClapParameters::find (clap_id id) const noexcept
{
    // Linear search over entries; an unknown id gives nullptr, which every caller checks.
    for (const auto& entry : entries)
        if (entry.id == id)
            return entry.parameter;

    return nullptr;
}

clap_id ClapParameters::getId (int parameterIndex) const noexcept
{
    // An index outside the entries gives CLAP_INVALID_ID instead of reading past the vector.
    return juce::isPositiveAndBelow (parameterIndex, (int) entries.size()) ? entries[(size_t) parameterIndex].id
                                                                           : CLAP_INVALID_ID;
}

double ClapParameters::toPlain (const juce::AudioProcessorParameter& parameter, float normalised) const
{
    // The normalised value is clamped to 0 to 1 before conversion, so the plain value always lies
    // within the range.
    if (auto* range = getRange (parameter))
        return (double) range->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));

    return (double) normalised;
}

float ClapParameters::toNormalised (const juce::AudioProcessorParameter& parameter, double plain) const
{
    // Limited before it becomes a float: a double beyond the float range has no float value.
    if (auto* range = getRange (parameter))
        return range->convertTo0to1 ((float) juce::jlimit ((double) range->start, (double) range->end, plain));

    // Without a range the plain value is the normalised one, clamped to 0 to 1.
    return (float) juce::jlimit (0.0, 1.0, plain);
}

bool ClapParameters::getInfo (uint32_t index, clap_param_info& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    const auto& parameter = *entry.parameter;

    // Zeroed first so flags start empty and every field not set below is zero.
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.cookie = nullptr;

    if (parameter.isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;

    // Discrete and boolean parameters are both reported as stepped.
    if (parameter.isDiscrete() || parameter.isBoolean())
        info.flags |= CLAP_PARAM_IS_STEPPED;

    // The name is asked for in at most CLAP_NAME_SIZE - 1 characters; copyString still cuts in
    // bytes, since one character can take several.
    copyString (info.name, sizeof (info.name), parameter.getName (CLAP_NAME_SIZE - 1));
    copyString (info.module, sizeof (info.module), {});

    const auto* range = getRange (parameter);
    info.min_value = range != nullptr ? (double) range->start : 0.0;
    info.max_value = range != nullptr ? (double) range->end : 1.0;
    // The default is stored normalised and is reported in plain units, like min and max.
    info.default_value = toPlain (parameter, parameter.getDefaultValue());
    return true;
}

bool ClapParameters::getValue (clap_id id, double& plain) const
{
    auto* parameter = find (id);

    if (parameter == nullptr)
        return false;

    plain = toPlain (*parameter, parameter->getValue());
    return true;
}

bool ClapParameters::valueToText (clap_id id, double plain, char* display, uint32_t size) const
{
    auto* parameter = find (id);

    if (parameter == nullptr || display == nullptr || size == 0)
        return false;

    // NaN names no value and has no text; every other value maps as it does for automation.
    const auto normalised = std::isnan (plain) ? plain : (double) toNormalised (*parameter, plain);
    // One byte is kept back for the terminator.
    auto text = textForNormalisedValue (*parameter, normalised, (int) size - 1);

    // A value with no text, NaN among them, fails rather than writing an empty string.
    if (! text.has_value())
        return false;

    // CLAP has no separate unit field, so the unit joins the text.
    const auto label = parameter->getLabel();

    if (label.isNotEmpty())
        *text << " " << label;

    copyString (display, size, *text);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* display, double& plain) const
{
    auto* parameter = find (id);

    if (parameter == nullptr || display == nullptr)
        return false;

    // The host's bytes are read as text only when readUntrustedUtf8 accepts them.
    const auto hostText = readUntrustedUtf8 (display);

    if (! hostText.has_value())
        return false;

    auto text = hostText->trim();
    const auto label = parameter->getLabel();

    // A host may send the unit back with the number; e.g. with label "dB", "-6.0 db" becomes
    // "-6.0", since the match ignores case.
    if (label.isNotEmpty() && text.endsWithIgnoreCase (label))
        text = text.dropLastCharacters (label.length()).trimEnd();

    // Text that was only whitespace or only the unit is refused.
    if (text.isEmpty())
        return false;

    const auto normalised = normalisedValueForText (*parameter, text);

    if (! normalised.has_value())
        return false;

    // The parsed normalised value goes back to plain units for the host.
    plain = toPlain (*parameter, *normalised);
    return true;
}
} // namespace torvanel_clap
