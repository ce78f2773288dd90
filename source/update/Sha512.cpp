/*
 * Computes SHA-512 over a message that may arrive in pieces of any size. update() collects bytes
 * into 128-byte blocks and hands each full one to processBlock(), which folds it into the
 * eight-word state; finish() adds the padding and the length, writes the state out as 64 bytes and
 * resets the object. The members form one running message, so calls on one object must not
 * overlap. The hexadecimal methods are thin wrappers around finish().
 */
#include "update/Sha512.h"

#include <algorithm>
#include <cstring>

namespace oskel
{
namespace
{
    // processBlock() adds entry t in round t, so the order matters as much as the values. One
    // wrong digit gives digests that look normal but match nobody else's.
    constexpr std::array<std::uint64_t, 80> kRoundConstants {
        0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
        0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
        0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
        0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
        0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
        0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
        0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
        0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
        0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
        0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
        0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
        0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
        0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
        0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
        0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
        0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
        0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
        0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
        0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
        0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL
    };

    constexpr std::array<std::uint64_t, 8> kInitialState {
        0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
        0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL
    };

    // Needs n from 1 to 63, since n = 0 would shift a 64-bit value by 64, which C++ leaves
    // undefined. The callers here pass fixed amounts from 1 to 61.
    constexpr std::uint64_t rotateRight (std::uint64_t x, int n) noexcept { return (x >> n) | (x << (64 - n)); }

    // Builds the word byte by byte, so the result does not depend on the machine's byte order and
    // p needs no alignment. The caller must provide eight readable bytes.
    std::uint64_t readBigEndian64 (const std::uint8_t* p) noexcept
    {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    // Fills from the last byte backwards: 0x0102 puts 02 in p[7], 01 in p[6] and zero in the rest.
    void writeBigEndian64 (std::uint64_t value, std::uint8_t* p) noexcept
    {
        for (int i = 7; i >= 0; --i)
        {
            p[i] = (std::uint8_t) (value & 0xff);
            value >>= 8;
        }
    }
} // namespace

Sha512::Sha512() noexcept
{
    reset();
}

void Sha512::reset() noexcept
{
    state = kInitialState;
    // The old buffer bytes may stay, because nothing past bufferUsed is read before update() or
    // finish() has overwritten it.
    bufferUsed = 0;
    messageBytes = 0;
}

// Leaves fewer than 128 bytes in the buffer on return, which finish() relies on. With 100 bytes
// waiting, a call with 200 tops up 28 and processes that block, processes 128 directly and keeps
// the last 44.
void Sha512::update (const void* data, std::size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    messageBytes += numBytes;

    if (bufferUsed > 0)
    {
        const auto toCopy = std::min (numBytes, buffer.size() - bufferUsed);
        std::memcpy (buffer.data() + bufferUsed, bytes, toCopy);
        bufferUsed += toCopy;
        bytes += toCopy;
        numBytes -= toCopy;

        if (bufferUsed < buffer.size())
            return;

        processBlock (buffer.data());
        bufferUsed = 0;
    }

    // Whole blocks straight from the caller's memory, without a copy.
    for (; numBytes >= buffer.size(); numBytes -= buffer.size(), bytes += buffer.size())
        processBlock (bytes);

    if (numBytes > 0)
    {
        std::memcpy (buffer.data(), bytes, numBytes);
        bufferUsed = numBytes;
    }
}

Sha512::Digest Sha512::finish() noexcept
{
    // The message length in bits is a 128-bit number; messages this service
    // handles stay below 2^64 bytes, so its top bits come from the byte count's.
    const auto bitsHigh = messageBytes >> 61;
    // The shift drops the top three bits, which bitsHigh has kept: 2^61 bytes give high 1 and low
    // 0.
    const auto bitsLow = messageBytes << 3;

    // There is room for this byte because update() never leaves the buffer full.
    buffer[bufferUsed++] = 0x80;

    // The last 16 bytes of the final block hold the length. With 111 waiting bytes the marker
    // makes 112 and everything fits; with 112 it makes 113, so this block is zero-filled and the
    // length goes into another one.
    if (bufferUsed > buffer.size() - 16)
    {
        std::fill (buffer.begin() + (std::ptrdiff_t) bufferUsed, buffer.end(), (std::uint8_t) 0);
        processBlock (buffer.data());
        bufferUsed = 0;
    }

    std::fill (buffer.begin() + (std::ptrdiff_t) bufferUsed, buffer.end() - 16, (std::uint8_t) 0);
    writeBigEndian64 (bitsHigh, buffer.data() + 112);
    writeBigEndian64 (bitsLow, buffer.data() + 120);
    processBlock (buffer.data());

    Digest digest {};
    for (size_t i = 0; i < state.size(); ++i)
        writeBigEndian64 (state[i], digest.data() + i * 8);

    // Must follow the copy into digest, as it overwrites the state.
    reset();
    return digest;
}

juce::String Sha512::finishAsHex()
{
    const auto digest = finish();
    // Group size 0 leaves out the spaces between bytes, so 64 bytes give exactly 128 characters.
    return juce::String::toHexString (digest.data(), (int) digest.size(), 0);
}

juce::String Sha512::hexDigestOf (const void* data, std::size_t numBytes)
{
    Sha512 hasher;
    hasher.update (data, numBytes);
    return hasher.finishAsHex();
}

// Reads exactly 128 bytes at block, which may be the internal buffer or the caller's own memory.
// All additions wrap modulo 2^64, as the algorithm requires, so the words must stay unsigned.
void Sha512::processBlock (const std::uint8_t* block) noexcept
{
    std::array<std::uint64_t, 80> w;

    for (size_t t = 0; t < 16; ++t)
        w[t] = readBigEndian64 (block + t * 8);

    // Stretches the 16 message words to 80. Each new word needs words up to 16 places back, so the
    // loop must run upwards.
    for (size_t t = 16; t < 80; ++t)
    {
        const auto s0 = rotateRight (w[t - 15], 1) ^ rotateRight (w[t - 15], 8) ^ (w[t - 15] >> 7);
        const auto s1 = rotateRight (w[t - 2], 19) ^ rotateRight (w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }

    auto a = state[0], b = state[1], c = state[2], d = state[3];
    auto e = state[4], f = state[5], g = state[6], h = state[7];

    for (size_t t = 0; t < 80; ++t)
    {
        const auto sum1 = rotateRight (e, 14) ^ rotateRight (e, 18) ^ rotateRight (e, 41);
        // Takes the bit of f where e has a 1 and the bit of g where e has a 0.
        const auto choice = (e & f) ^ (~e & g);
        const auto temp1 = h + sum1 + choice + kRoundConstants[t] + w[t];
        const auto sum0 = rotateRight (a, 28) ^ rotateRight (a, 34) ^ rotateRight (a, 39);
        const auto majority = (a & b) ^ (a & c) ^ (b & c);
        const auto temp2 = sum0 + majority;

        // The order of these moves matters: each variable is read before it is overwritten, e
        // takes the old d, and a comes last because b needs its old value.
        h = g;
        g = f;
        f = e;
        e = d + temp1;
        d = c;
        c = b;
        b = a;
        a = temp1 + temp2;
    }

    // Adding to the previous state, rather than replacing it, chains this block to all earlier
    // ones.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace oskel
