#pragma once

#include "sound/SimdLanes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <limits>

namespace Korvu
{

/** juce::Random's generator and its nextFloat, inline, since voices draw
    noise every sample (juce's are out-of-line calls): the same seed gives
    the same numbers, which NoiseGeneratorTests holds to juce::Random. */
struct NoiseGenerator
{
    juce::int64 seed = 1;  // as juce::Random (1)

    /** In [0, 1). */
    float nextFloat() noexcept
    {
        seed = (juce::int64) ((((juce::uint64) seed) * 0x5deece66dLL + 11) & 0xffffffffffffLL);
        const auto drawn = (juce::uint32) (int) (seed >> 16);
        const float result = (float) drawn / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    /** White noise in [-1, 1), or 0 without a draw when not drawing. */
    float nextSigned (bool drawing) noexcept { return drawing ? 2.0f * nextFloat() - 1.0f : 0.0f; }
};

/** Four NoiseGenerators in lanes, drawing at once: each lane gives what
    its generator alone gives, bit for bit (VoiceLaneTests). */
class NoiseGenerator4
{
public:
    juce::int64 getSeed (int lane) const noexcept;
    void setSeed (int lane, juce::int64 seed) noexcept;

    /** White noise in [-1, 1) from the drawing lanes; 0 in the others, whose generators stay put. */
    Lanes::Float4 nextSigned (Lanes::Mask4 drawing) noexcept;

private:
#if KORVU_LANES_USE_SSE2
    // Lanes 0 and 1, then 2 and 3, as 64-bit seeds.
    __m128i seeds[2] { _mm_set1_epi64x (1), _mm_set1_epi64x (1) };
#else
    std::array<NoiseGenerator, 4> generators {};
#endif
};

#if KORVU_LANES_USE_SSE2
inline juce::int64 NoiseGenerator4::getSeed (int lane) const noexcept
{
    alignas (16) juce::int64 values[2];
    _mm_store_si128 (reinterpret_cast<__m128i*> (values), seeds[lane / 2]);
    return values[lane % 2];
}

inline void NoiseGenerator4::setSeed (int lane, juce::int64 seed) noexcept
{
    alignas (16) juce::int64 values[2];
    _mm_store_si128 (reinterpret_cast<__m128i*> (values), seeds[lane / 2]);
    values[lane % 2] = seed;
    seeds[lane / 2] = _mm_load_si128 (reinterpret_cast<const __m128i*> (values));
}

KORVU_ALWAYS_INLINE Lanes::Float4 NoiseGenerator4::nextSigned (Lanes::Mask4 drawing) noexcept
{
    // seed * 0x5deece66d + 11 modulo 2^48 from 32 x 32-bit products: with
    // seed = hi 2^32 + lo, the hi x 5 term lies beyond 2^64 and drops.
    const auto step = [] (__m128i s) {
        const __m128i low = _mm_set1_epi64x (0xdeece66d), high = _mm_set1_epi64x (5);
        const __m128i cross = _mm_add_epi64 (_mm_mul_epu32 (_mm_srli_epi64 (s, 32), low), _mm_mul_epu32 (s, high));
        const __m128i product = _mm_add_epi64 (_mm_mul_epu32 (s, low), _mm_slli_epi64 (cross, 32));
        return _mm_and_si128 (_mm_add_epi64 (product, _mm_set1_epi64x (11)), _mm_set1_epi64x (0xffffffffffffLL));
    };
    const __m128i next01 = step (seeds[0]), next23 = step (seeds[1]);

    // Bits 16..47 of each seed, lanes in order.
    const __m128i drawn = _mm_castps_si128 (_mm_shuffle_ps (_mm_castsi128_ps (_mm_srli_epi64 (next01, 16)),
                                                            _mm_castsi128_ps (_mm_srli_epi64 (next23, 16)),
                                                            _MM_SHUFFLE (2, 0, 2, 0)));
    // The unsigned conversion in two exact halves and one rounding add, as (float) drawn rounds.
    const __m128 upper = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (drawn, 16)), _mm_set1_ps (65536.0f));
    const __m128 lower = _mm_cvtepi32_ps (_mm_and_si128 (drawn, _mm_set1_epi32 (0xffff)));
    const Lanes::Float4 unit (_mm_mul_ps (_mm_add_ps (upper, lower), _mm_set1_ps (0x1p-32f)));
    const auto result = Lanes::select (unit == 1.0f, Lanes::Float4 (1.0f - std::numeric_limits<float>::epsilon()), unit);

    const __m128i mask = _mm_castps_si128 (drawing.bits);
    const auto keep = [] (__m128i m, __m128i next, __m128i old) {
        return _mm_or_si128 (_mm_and_si128 (m, next), _mm_andnot_si128 (m, old));
    };
    seeds[0] = keep (_mm_unpacklo_epi32 (mask, mask), next01, seeds[0]);
    seeds[1] = keep (_mm_unpackhi_epi32 (mask, mask), next23, seeds[1]);

    return Lanes::select (drawing, 2.0f * result - 1.0f, Lanes::Float4 (0.0f));
}
#else
inline juce::int64 NoiseGenerator4::getSeed (int lane) const noexcept { return generators[(size_t) lane].seed; }
inline void NoiseGenerator4::setSeed (int lane, juce::int64 seed) noexcept { generators[(size_t) lane].seed = seed; }

inline Lanes::Float4 NoiseGenerator4::nextSigned (Lanes::Mask4 drawing) noexcept
{
    return Lanes::Float4::each ([&] (int i) { return generators[(size_t) i].nextSigned (Lanes::laneIsSet (drawing, i)); });
}
#endif

/** Eight NoiseGenerators in lanes: two NoiseGenerator4, lanes 0..3 and 4..7. */
class NoiseGenerator8
{
public:
    juce::int64 getSeed (int lane) const noexcept { return halfOf (lane).getSeed (lane % 4); }
    void setSeed (int lane, juce::int64 seed) noexcept { halfOf (lane).setSeed (lane % 4, seed); }

    KORVU_ALWAYS_INLINE Lanes::Float8 nextSigned (Lanes::Mask8 drawing) noexcept
    {
        return { lo.nextSigned (drawing.lo), hi.nextSigned (drawing.hi) };
    }

private:
    NoiseGenerator4& halfOf (int lane) noexcept { return lane < 4 ? lo : hi; }
    const NoiseGenerator4& halfOf (int lane) const noexcept { return lane < 4 ? lo : hi; }

    NoiseGenerator4 lo, hi;
};

} // namespace Korvu
