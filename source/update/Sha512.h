#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace oskel
{

/**
    SHA-512 (FIPS 180-4), fed incrementally so that a downloaded installer can
    be checked chunk by chunk without holding the whole file in memory.

    Our own small implementation: the plug-in must not load a crypto library
    inside a host, and JUCE offers only SHA-256.
*/
class Sha512
{
public:
    using Digest = std::array<std::uint8_t, 64>;

    Sha512() noexcept;

    /** Adds bytes to the message. */
    void update (const void* data, std::size_t numBytes) noexcept;

    /** Pads the message and returns its digest; the object then starts a new message. */
    Digest finish() noexcept;

    /** finish() as 128 lower-case hexadecimal digits. */
    juce::String finishAsHex();

    /** The digest of one block of memory, as 128 lower-case hexadecimal digits. */
    static juce::String hexDigestOf (const void* data, std::size_t numBytes);

private:
    void reset() noexcept;
    void processBlock (const std::uint8_t* block) noexcept;

    std::array<std::uint64_t, 8> state {};
    std::array<std::uint8_t, 128> buffer {};
    std::size_t bufferUsed = 0;
    std::uint64_t messageBytes = 0;
};

} // namespace oskel
