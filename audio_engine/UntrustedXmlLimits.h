#pragma once

#include <cstddef>

/**
    How much saved state and preset files from outside may hold. The product writes one root
    with one attribute and ten children with two attributes each; these bounds lie far above
    that, and keep what grows with the tree (saving, the editor's modified check, restoring)
    fast whatever a file or host hands over.
*/
struct UntrustedXmlLimits
{
    // Longer text is refused unread.
    static constexpr std::size_t maximumTextBytes = 1 << 20;

    // The longest state blob read: the framework's header (magic number and length), the
    // longest text and the zero byte after it.
    static constexpr std::size_t maximumStateBlobBytes = 8 + maximumTextBytes + 1;

    // Text counts too: the framework makes it elements, and walks siblings to append one.
    static constexpr int maximumElements = 4096;

    // Setting an attribute walks those the element already has.
    static constexpr int maximumAttributesPerElement = 256;

    // The framework keeps names in one sorted array; each new one moves those after it.
    static constexpr int maximumAttributes = 4096;

    // The framework's tree code recurses once per level.
    static constexpr int maximumDepth = 64;
};
