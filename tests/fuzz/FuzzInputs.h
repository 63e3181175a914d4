#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/** Deterministic choices for reproducible runs. */
class Rng
{
public:
    explicit Rng (std::uint64_t seed) : engine (seed) {}

    /** 0 to n - 1. */
    int below (int n) { return (int) (engine() % (std::uint64_t) n); }
    int between (int low, int high) { return low + below (high - low + 1); }
    bool chance (double probability) { return uniform (0.0, 1.0) < probability; }
    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (engine); }

    template <typename Container>
    const auto& pick (const Container& items) { return items[(size_t) below ((int) std::size (items))]; }

private:
    std::mt19937_64 engine;
};

/** The magic, the length field, the text and a zero byte, as the framework writes them. */
Bytes wrapInBlob (const std::string& text);
void setLengthField (Bytes& blob, std::uint32_t length);

/** Any bytes, mostly short; some start like a blob so that the text gets read. */
Bytes randomBytes (Rng&);

/** Byte-level edits: flips, inserts, deletes, truncation, splices, header edits. */
void mutateBytes (Bytes& blob, Rng&, const std::vector<Bytes>& corpus);

/** Parses the text and edits the document: tags, attributes, odd ids and values, nesting.
    Unparsable text is returned as it is. */
std::string mutateXmlStructure (const std::string& text, Rng&);

/** Edits the text itself: odd characters, invalid UTF-8, entities, markup fragments. */
void mutateXmlText (std::string& text, Rng&);

/** A document from a small grammar, well-formed or nearly so. */
std::string randomXmlDocument (Rng&);

/** Text that numbers, ids and names are unlikely to be: odd numbers, unicode, control characters. */
std::string oddNumber (Rng&);
std::string oddText (Rng&);

/** Nested elements around a PARAM, at most maxDepth deep. */
std::string deeplyNested (Rng&, int maxDepth);
