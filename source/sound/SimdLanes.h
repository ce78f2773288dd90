#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// SSE2 is part of every x86-64 processor, so it needs no compiler flag; other
// processors get plain four-element arrays, which the compiler may vectorise.
// A build may define KORVU_LANES_USE_SSE2=0 to try the portable path on x86.
#ifndef KORVU_LANES_USE_SSE2
    #if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
        #define KORVU_LANES_USE_SSE2 1
    #else
        #define KORVU_LANES_USE_SSE2 0
    #endif
#endif

#if KORVU_LANES_USE_SSE2
    #include <emmintrin.h>
#endif

// For the small functions every voice calls per sample: inlined, they share
// registers with the loop instead of spilling every vector register around
// a call, which the compiler's size limits would otherwise leave to chance.
#if defined(__GNUC__) || defined(__clang__)
    #define KORVU_ALWAYS_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
    #define KORVU_ALWAYS_INLINE __forceinline
#else
    #define KORVU_ALWAYS_INLINE inline
#endif

namespace Korvu
{

/**
    The number types the preview voices are written in, so one piece of DSP
    code runs either on one voice (float, double, std::uint32_t, bool), on
    four voices at once (Float4, Double4, UInt4, Mask4) or on eight (Float8,
    Double8, UInt8, Mask8).

    Every lane operation is the plain IEEE operation of its scalar twin
    (no reciprocal estimates, no fused multiply-add), so lane i of a
    vector result is bit for bit what the scalar code computes for the
    voice in lane i.
*/
namespace Lanes
{
#if KORVU_LANES_USE_SSE2
    /** A per-lane true/false, all bits set or clear, as SSE comparisons give it. */
    struct Mask4
    {
        __m128 bits;
    };

    inline Mask4 operator&& (Mask4 a, Mask4 b) noexcept { return { _mm_and_ps (a.bits, b.bits) }; }
    inline Mask4 operator|| (Mask4 a, Mask4 b) noexcept { return { _mm_or_ps (a.bits, b.bits) }; }
    inline Mask4 operator!(Mask4 a) noexcept
    {
        return { _mm_xor_ps (a.bits, _mm_castsi128_ps (_mm_set1_epi32 (-1))) };
    }
    /** Bit i set for lane i. */
    inline int laneBits (Mask4 m) noexcept { return _mm_movemask_ps (m.bits); }

    /** All bits of 32-bit lane i set, the others clear. setLane blends with
        it in registers: a scalar store into a vector just stored, then
        loaded whole, stalls the load until the stores retire, and moving
        voices into lanes does that for every field. */
    inline __m128i laneMask (int i) noexcept { return _mm_cmpeq_epi32 (_mm_set1_epi32 (i), _mm_setr_epi32 (0, 1, 2, 3)); }

    inline __m128i blend (__m128i mask, __m128i whenSet, __m128i otherwise) noexcept
    {
        return _mm_or_si128 (_mm_and_si128 (mask, whenSet), _mm_andnot_si128 (mask, otherwise));
    }

    struct Float4
    {
        Float4() noexcept : v (_mm_setzero_ps()) {}
        Float4 (float x) noexcept : v (_mm_set1_ps (x)) {}  // NOLINT: literals broadcast as in scalar code
        explicit Float4 (__m128 x) noexcept : v (x) {}

        float lane (int i) const noexcept
        {
            alignas (16) float values[4];
            _mm_store_ps (values, v);
            return values[i];
        }

        void setLane (int i, float x) noexcept
        {
            v = _mm_castsi128_ps (blend (laneMask (i), _mm_castps_si128 (_mm_set1_ps (x)), _mm_castps_si128 (v)));
        }

        void storeTo (float* destination) const noexcept { _mm_storeu_ps (destination, v); }
        static Float4 loadFrom (const float* source) noexcept { return Float4 (_mm_loadu_ps (source)); }

        __m128 v;
    };

    inline Float4 operator+ (Float4 a, Float4 b) noexcept { return Float4 (_mm_add_ps (a.v, b.v)); }
    inline Float4 operator- (Float4 a, Float4 b) noexcept { return Float4 (_mm_sub_ps (a.v, b.v)); }
    inline Float4 operator* (Float4 a, Float4 b) noexcept { return Float4 (_mm_mul_ps (a.v, b.v)); }
    inline Float4 operator/ (Float4 a, Float4 b) noexcept { return Float4 (_mm_div_ps (a.v, b.v)); }
    inline Float4 operator- (Float4 a) noexcept { return Float4 (_mm_xor_ps (a.v, _mm_set1_ps (-0.0f))); }
    inline Mask4 operator< (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
    inline Mask4 operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
    inline Mask4 operator> (Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
    inline Mask4 operator>= (Float4 a, Float4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
    inline Mask4 operator== (Float4 a, Float4 b) noexcept { return { _mm_cmpeq_ps (a.v, b.v) }; }
    inline Mask4 operator!= (Float4 a, Float4 b) noexcept { return { _mm_cmpneq_ps (a.v, b.v) }; }

    inline Float4 select (Mask4 m, Float4 whenTrue, Float4 whenFalse) noexcept
    {
        return Float4 (_mm_or_ps (_mm_and_ps (m.bits, whenTrue.v), _mm_andnot_ps (m.bits, whenFalse.v)));
    }

    inline Float4 abs (Float4 a) noexcept { return Float4 (_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)); }
    /** a < b ? a : b, as the scalar twin. */
    inline Float4 min (Float4 a, Float4 b) noexcept { return Float4 (_mm_min_ps (a.v, b.v)); }
    /** a > b ? a : b, as the scalar twin. */
    inline Float4 max (Float4 a, Float4 b) noexcept { return Float4 (_mm_max_ps (a.v, b.v)); }

    /** Rows become columns: lane j of row i moves to lane i of row j. */
    inline void transpose (Float4& r0, Float4& r1, Float4& r2, Float4& r3) noexcept
    {
        _MM_TRANSPOSE4_PS (r0.v, r1.v, r2.v, r3.v);
    }

    /** Four doubles in two SSE2 registers (lanes 0 and 1 in lo). */
    struct Double4
    {
        Double4() noexcept : lo (_mm_setzero_pd()), hi (_mm_setzero_pd()) {}
        Double4 (double x) noexcept : lo (_mm_set1_pd (x)), hi (_mm_set1_pd (x)) {}  // NOLINT: as Float4
        Double4 (__m128d l, __m128d h) noexcept : lo (l), hi (h) {}

        double lane (int i) const noexcept
        {
            alignas (16) double values[4];
            _mm_store_pd (values, lo);
            _mm_store_pd (values + 2, hi);
            return values[i];
        }

        void setLane (int i, double x) noexcept
        {
            // 64-bit lane i % 2 of its half: 32-bit lanes 2 (i % 2) and 2 (i % 2) + 1.
            const __m128i mask = _mm_or_si128 (laneMask (2 * (i % 2)), laneMask (2 * (i % 2) + 1));
            __m128d& half = i < 2 ? lo : hi;
            half = _mm_castsi128_pd (blend (mask, _mm_castpd_si128 (_mm_set1_pd (x)), _mm_castpd_si128 (half)));
        }

        __m128d lo, hi;
    };

    inline Double4 operator+ (Double4 a, Double4 b) noexcept { return { _mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi) }; }
    inline Double4 operator- (Double4 a, Double4 b) noexcept { return { _mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi) }; }
    inline Double4 operator* (Double4 a, Double4 b) noexcept { return { _mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi) }; }
    inline Double4 operator/ (Double4 a, Double4 b) noexcept { return { _mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi) }; }

    /** Rounded to nearest, as a (float) cast rounds. */
    inline Float4 toFloat (Double4 a) noexcept
    {
        return Float4 (_mm_movelh_ps (_mm_cvtpd_ps (a.lo), _mm_cvtpd_ps (a.hi)));
    }

    /** Four unsigned 32-bit integers that wrap around, as std::uint32_t does. */
    struct UInt4
    {
        UInt4() noexcept : v (_mm_setzero_si128()) {}
        UInt4 (std::uint32_t x) noexcept : v (_mm_set1_epi32 ((int) x)) {}  // NOLINT: as Float4
        explicit UInt4 (__m128i x) noexcept : v (x) {}

        std::uint32_t lane (int i) const noexcept
        {
            alignas (16) std::uint32_t values[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (values), v);
            return values[i];
        }

        void setLane (int i, std::uint32_t x) noexcept { v = blend (laneMask (i), _mm_set1_epi32 ((int) x), v); }

        __m128i v;
    };

    inline UInt4 operator+ (UInt4 a, UInt4 b) noexcept { return UInt4 (_mm_add_epi32 (a.v, b.v)); }

    /** A whole turn of 2^32 as cycles in [0, 1]: the top 31 bits, rounded to
        float (to nearest, as the scalar int-to-float conversion rounds). */
    inline Float4 toCycles (UInt4 a) noexcept
    {
        return Float4 (_mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (a.v, 1)), _mm_set1_ps (0x1p-31f)));
    }

    /** To the nearest whole number (ties to even), wrapped into 32 bits; |x| < 2^31. */
    inline UInt4 roundToUInt (Float4 a) noexcept { return UInt4 (_mm_cvtps_epi32 (a.v)); }

    inline Float4 toFloat (UInt4 a) noexcept { return Float4 (_mm_cvtepi32_ps (a.v)); }
#else
    struct Mask4
    {
        bool bits[4];
    };

    template <typename Op>
    inline Mask4 eachMaskLane (Op op) noexcept
    {
        Mask4 m {};
        for (int i = 0; i < 4; ++i)
            m.bits[i] = op (i);
        return m;
    }

    inline Mask4 operator&& (Mask4 a, Mask4 b) noexcept { return eachMaskLane ([&] (int i) { return a.bits[i] && b.bits[i]; }); }
    inline Mask4 operator|| (Mask4 a, Mask4 b) noexcept { return eachMaskLane ([&] (int i) { return a.bits[i] || b.bits[i]; }); }
    inline Mask4 operator!(Mask4 a) noexcept { return eachMaskLane ([&] (int i) { return ! a.bits[i]; }); }
    inline int laneBits (Mask4 m) noexcept { return (m.bits[0] ? 1 : 0) | (m.bits[1] ? 2 : 0) | (m.bits[2] ? 4 : 0) | (m.bits[3] ? 8 : 0); }

    /** Four of T with the operations lane by lane. */
    template <typename T>
    struct Array4
    {
        Array4() noexcept : v {} {}
        Array4 (T x) noexcept : v { x, x, x, x } {}  // NOLINT: literals broadcast as in scalar code

        T lane (int i) const noexcept { return v[i]; }
        void setLane (int i, T x) noexcept { v[i] = x; }
        void storeTo (T* destination) const noexcept { std::memcpy (destination, v, sizeof (v)); }
        static Array4 loadFrom (const T* source) noexcept { return each ([&] (int i) { return source[i]; }); }

        template <typename Op>
        static Array4 each (Op op) noexcept
        {
            Array4 r;
            for (int i = 0; i < 4; ++i)
                r.v[i] = op (i);
            return r;
        }

        T v[4];
    };

    using Float4 = Array4<float>;
    using Double4 = Array4<double>;

    template <typename T> inline Array4<T> operator+ (Array4<T> a, Array4<T> b) noexcept { return Array4<T>::each ([&] (int i) { return a.v[i] + b.v[i]; }); }
    template <typename T> inline Array4<T> operator- (Array4<T> a, Array4<T> b) noexcept { return Array4<T>::each ([&] (int i) { return a.v[i] - b.v[i]; }); }
    template <typename T> inline Array4<T> operator* (Array4<T> a, Array4<T> b) noexcept { return Array4<T>::each ([&] (int i) { return a.v[i] * b.v[i]; }); }
    template <typename T> inline Array4<T> operator/ (Array4<T> a, Array4<T> b) noexcept { return Array4<T>::each ([&] (int i) { return a.v[i] / b.v[i]; }); }
    template <typename T> inline Array4<T> operator+ (T a, Array4<T> b) noexcept { return Array4<T> (a) + b; }
    template <typename T> inline Array4<T> operator+ (Array4<T> a, T b) noexcept { return a + Array4<T> (b); }
    template <typename T> inline Array4<T> operator- (T a, Array4<T> b) noexcept { return Array4<T> (a) - b; }
    template <typename T> inline Array4<T> operator- (Array4<T> a, T b) noexcept { return a - Array4<T> (b); }
    template <typename T> inline Array4<T> operator* (T a, Array4<T> b) noexcept { return Array4<T> (a) * b; }
    template <typename T> inline Array4<T> operator* (Array4<T> a, T b) noexcept { return a * Array4<T> (b); }
    template <typename T> inline Array4<T> operator/ (T a, Array4<T> b) noexcept { return Array4<T> (a) / b; }
    template <typename T> inline Array4<T> operator/ (Array4<T> a, T b) noexcept { return a / Array4<T> (b); }
    inline Float4 operator- (Float4 a) noexcept { return Float4::each ([&] (int i) { return -a.v[i]; }); }

    inline Mask4 operator< (Float4 a, Float4 b) noexcept { return eachMaskLane ([&] (int i) { return a.v[i] < b.v[i]; }); }
    inline Mask4 operator<= (Float4 a, Float4 b) noexcept { return eachMaskLane ([&] (int i) { return a.v[i] <= b.v[i]; }); }
    inline Mask4 operator> (Float4 a, Float4 b) noexcept { return eachMaskLane ([&] (int i) { return a.v[i] > b.v[i]; }); }
    inline Mask4 operator>= (Float4 a, Float4 b) noexcept { return eachMaskLane ([&] (int i) { return a.v[i] >= b.v[i]; }); }
    inline Mask4 operator== (Float4 a, Float4 b) noexcept { return eachMaskLane ([&] (int i) { return a.v[i] == b.v[i]; }); }
    inline Mask4 operator!= (Float4 a, Float4 b) noexcept { return eachMaskLane ([&] (int i) { return a.v[i] != b.v[i]; }); }
    inline Mask4 operator< (Float4 a, float b) noexcept { return a < Float4 (b); }
    inline Mask4 operator<= (Float4 a, float b) noexcept { return a <= Float4 (b); }
    inline Mask4 operator> (Float4 a, float b) noexcept { return a > Float4 (b); }
    inline Mask4 operator>= (Float4 a, float b) noexcept { return a >= Float4 (b); }
    inline Mask4 operator== (Float4 a, float b) noexcept { return a == Float4 (b); }

    inline Float4 select (Mask4 m, Float4 whenTrue, Float4 whenFalse) noexcept
    {
        return Float4::each ([&] (int i) { return m.bits[i] ? whenTrue.v[i] : whenFalse.v[i]; });
    }

    inline Float4 abs (Float4 a) noexcept { return Float4::each ([&] (int i) { return std::abs (a.v[i]); }); }
    inline Float4 min (Float4 a, Float4 b) noexcept { return Float4::each ([&] (int i) { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; }); }
    inline Float4 max (Float4 a, Float4 b) noexcept { return Float4::each ([&] (int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; }); }

    inline void transpose (Float4& r0, Float4& r1, Float4& r2, Float4& r3) noexcept
    {
        Float4* rows[4] { &r0, &r1, &r2, &r3 };
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap (rows[i]->v[j], rows[j]->v[i]);
    }

    inline Float4 toFloat (Double4 a) noexcept { return Float4::each ([&] (int i) { return (float) a.v[i]; }); }

    using UInt4 = Array4<std::uint32_t>;
    inline Float4 toCycles (UInt4 a) noexcept { return Float4::each ([&] (int i) { return (float) (std::int32_t) (a.v[i] >> 1) * 0x1p-31f; }); }
    inline UInt4 roundToUInt (Float4 a) noexcept { return UInt4::each ([&] (int i) { return (std::uint32_t) (std::int32_t) std::lrint (a.v[i]); }); }
    inline Float4 toFloat (UInt4 a) noexcept { return Float4::each ([&] (int i) { return (float) (std::int32_t) a.v[i]; }); }
#endif

    inline Float4& operator+= (Float4& a, Float4 b) noexcept { return a = a + b; }
    inline Float4& operator-= (Float4& a, Float4 b) noexcept { return a = a - b; }
    inline Float4& operator*= (Float4& a, Float4 b) noexcept { return a = a * b; }
    inline Double4& operator+= (Double4& a, Double4 b) noexcept { return a = a + b; }
    inline UInt4& operator+= (UInt4& a, UInt4 b) noexcept { return a = a + b; }

    inline bool anyLane (Mask4 m) noexcept { return laneBits (m) != 0; }
    inline bool allLanes (Mask4 m) noexcept { return laneBits (m) == 0xf; }
    inline bool laneIsSet (Mask4 m, int i) noexcept { return (laneBits (m) >> i & 1) != 0; }

    //==============================================================================
    /**
        Eight lanes as two four-lane halves, every operation issued on both
        halves side by side. A voice's sample is one long chain of dependent
        operations (a sine feeding a sine feeding a saturator), which leaves
        the processor waiting on each result; with two groups of voices in
        one loop, it works on one half while the other's result is on its way.
    */
    template <typename Half, typename Scalar>
    struct TwoHalves
    {
        TwoHalves() noexcept = default;
        TwoHalves (Scalar x) noexcept : lo (x), hi (x) {}  // NOLINT: as Float4
        TwoHalves (Half l, Half h) noexcept : lo (l), hi (h) {}

        Scalar lane (int i) const noexcept { return i < 4 ? lo.lane (i) : hi.lane (i - 4); }

        void setLane (int i, Scalar x) noexcept
        {
            if (i < 4)
                lo.setLane (i, x);
            else
                hi.setLane (i - 4, x);
        }

        static TwoHalves loadFrom (const Scalar* source) noexcept { return { Half::loadFrom (source), Half::loadFrom (source + 4) }; }

        Half lo, hi;
    };

    using Float8 = TwoHalves<Float4, float>;
    using Double8 = TwoHalves<Double4, double>;
    using UInt8 = TwoHalves<UInt4, std::uint32_t>;

    struct Mask8
    {
        Mask4 lo, hi;
    };

    inline Mask8 operator&& (Mask8 a, Mask8 b) noexcept { return { a.lo && b.lo, a.hi && b.hi }; }
    inline Mask8 operator|| (Mask8 a, Mask8 b) noexcept { return { a.lo || b.lo, a.hi || b.hi }; }
    inline Mask8 operator!(Mask8 a) noexcept { return { ! a.lo, ! a.hi }; }
    inline int laneBits (Mask8 m) noexcept { return laneBits (m.lo) | laneBits (m.hi) << 4; }
    inline bool anyLane (Mask8 m) noexcept { return laneBits (m) != 0; }
    inline bool allLanes (Mask8 m) noexcept { return laneBits (m) == 0xff; }
    inline bool laneIsSet (Mask8 m, int i) noexcept { return (laneBits (m) >> i & 1) != 0; }

    // Plain functions, not templates, so that literals convert as they do for Float4.
    inline Float8 operator+ (Float8 a, Float8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    inline Float8 operator- (Float8 a, Float8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    inline Float8 operator* (Float8 a, Float8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
    inline Float8 operator/ (Float8 a, Float8 b) noexcept { return { a.lo / b.lo, a.hi / b.hi }; }
    inline Float8 operator- (Float8 a) noexcept { return { -a.lo, -a.hi }; }
    inline Mask8 operator< (Float8 a, Float8 b) noexcept { return { a.lo < b.lo, a.hi < b.hi }; }
    inline Mask8 operator<= (Float8 a, Float8 b) noexcept { return { a.lo <= b.lo, a.hi <= b.hi }; }
    inline Mask8 operator> (Float8 a, Float8 b) noexcept { return { a.lo > b.lo, a.hi > b.hi }; }
    inline Mask8 operator>= (Float8 a, Float8 b) noexcept { return { a.lo >= b.lo, a.hi >= b.hi }; }
    inline Mask8 operator== (Float8 a, Float8 b) noexcept { return { a.lo == b.lo, a.hi == b.hi }; }
    inline Mask8 operator!= (Float8 a, Float8 b) noexcept { return { a.lo != b.lo, a.hi != b.hi }; }
    inline Float8& operator+= (Float8& a, Float8 b) noexcept { return a = a + b; }
    inline Float8& operator-= (Float8& a, Float8 b) noexcept { return a = a - b; }
    inline Float8& operator*= (Float8& a, Float8 b) noexcept { return a = a * b; }

    inline Float8 select (Mask8 m, Float8 whenTrue, Float8 whenFalse) noexcept
    {
        return { select (m.lo, whenTrue.lo, whenFalse.lo), select (m.hi, whenTrue.hi, whenFalse.hi) };
    }
    inline Float8 abs (Float8 a) noexcept { return { abs (a.lo), abs (a.hi) }; }
    inline Float8 min (Float8 a, Float8 b) noexcept { return { min (a.lo, b.lo), min (a.hi, b.hi) }; }
    inline Float8 max (Float8 a, Float8 b) noexcept { return { max (a.lo, b.lo), max (a.hi, b.hi) }; }
    inline Float8 toFloat (Double8 a) noexcept { return { toFloat (a.lo), toFloat (a.hi) }; }

    inline UInt8 operator+ (UInt8 a, UInt8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    inline UInt8& operator+= (UInt8& a, UInt8 b) noexcept { return a = a + b; }
    inline Float8 toCycles (UInt8 a) noexcept { return { toCycles (a.lo), toCycles (a.hi) }; }
    inline UInt8 roundToUInt (Float8 a) noexcept { return { roundToUInt (a.lo), roundToUInt (a.hi) }; }
    inline Float8 toFloat (UInt8 a) noexcept { return { toFloat (a.lo), toFloat (a.hi) }; }

    //==============================================================================
    // The one-lane twins, so the same code compiles on plain float and double.
    inline float select (bool m, float whenTrue, float whenFalse) noexcept { return m ? whenTrue : whenFalse; }
    inline float abs (float a) noexcept { return std::abs (a); }
    inline float min (float a, float b) noexcept { return a < b ? a : b; }
    inline float max (float a, float b) noexcept { return a > b ? a : b; }
    inline float toFloat (double a) noexcept { return (float) a; }
    inline float toFloat (std::uint32_t a) noexcept { return (float) (std::int32_t) a; }
    inline float toCycles (std::uint32_t a) noexcept { return (float) (std::int32_t) (a >> 1) * 0x1p-31f; }
    inline std::uint32_t roundToUInt (float a) noexcept
    {
#if KORVU_LANES_USE_SSE2
        return (std::uint32_t) _mm_cvtss_si32 (_mm_set_ss (a));  // what the four-lane conversion does per lane
#else
        return (std::uint32_t) (std::int32_t) std::lrint (a);
#endif
    }
    inline bool anyLane (bool m) noexcept { return m; }
    inline bool allLanes (bool m) noexcept { return m; }
    inline int laneBits (bool m) noexcept { return m ? 1 : 0; }
    inline bool laneIsSet (bool m, int) noexcept { return m; }

    //==============================================================================
    /** The number types of one lane width, as the voice code names them. */
    template <typename FloatType, typename DoubleType, typename UIntType, typename MaskType, int size>
    struct LaneWidth
    {
        using Float = FloatType;
        using Double = DoubleType;
        using UInt = UIntType;
        using Mask = MaskType;
        static constexpr int kSize = size;
    };

    /** One voice at a time: the reference the vector paths are held to. */
    using OneLane = LaneWidth<float, double, std::uint32_t, bool, 1>;
    /** Four voices at a time. */
    using FourLanes = LaneWidth<Float4, Double4, UInt4, Mask4, 4>;
    /** Eight voices at a time, in two interleaved halves. */
    using EightLanes = LaneWidth<Float8, Double8, UInt8, Mask8, 8>;

    /** Lane access that also works on the one-lane types. */
    template <typename T>
    inline auto laneOf (const T& lanes, int i) noexcept { return lanes.lane (i); }
    inline float laneOf (float x, int) noexcept { return x; }
    inline double laneOf (double x, int) noexcept { return x; }
    inline std::uint32_t laneOf (std::uint32_t x, int) noexcept { return x; }

    /** Lanes from consecutive values: one for float, four for Float4. */
    template <typename F>
    inline F loadLanes (const float* values) noexcept { return F::loadFrom (values); }
    template <>
    inline float loadLanes<float> (const float* values) noexcept { return values[0]; }

    template <typename T, typename V>
    inline void setLaneOf (T& lanes, int i, V x) noexcept { lanes.setLane (i, x); }
    inline void setLaneOf (float& lanes, int, float x) noexcept { lanes = x; }
    inline void setLaneOf (double& lanes, int, double x) noexcept { lanes = x; }
    inline void setLaneOf (std::uint32_t& lanes, int, std::uint32_t x) noexcept { lanes = x; }
} // namespace Lanes

} // namespace Korvu
