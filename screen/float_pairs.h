#pragma once
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "screen/bits.h"

// Two doubles, two floats, two 64-bit and two 32-bit integers side by side: an SSE2
// register on x86-64, a NEON one on arm64 (the compilers' vector extensions). Each
// operation acts lane by lane, rounded as the scalar one is.
typedef double double_pair __attribute__((vector_size(16)));
typedef float float_pair __attribute__((vector_size(8)));
typedef int64_t int64_pair __attribute__((vector_size(16)));
typedef int32_t int32_pair __attribute__((vector_size(8)));

// The conversions between floats and doubles are made opaque to the optimiser: GCC 12
// drops a rounding to float that its vectoriser has paired with a widening (a float pair
// built from rounded scalars and widened gives the unrounded doubles). On x86-64 the
// instructions themselves, elsewhere the bits passed through an empty asm statement.
inline double_pair widened(float_pair f) {
#ifdef __SSE2__
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_cvtsi64_si128(selfsim::bit_cast<int64_t>(f))));
#else
    uint64_t bits = selfsim::bit_cast<uint64_t>(f);
    asm("" : "+r"(bits));
    return __builtin_convertvector(selfsim::bit_cast<float_pair>(bits), double_pair);
#endif
}

inline float_pair rounded_to_floats(double_pair d) {
#ifdef __SSE2__
    return selfsim::bit_cast<float_pair>(_mm_cvtsi128_si64(_mm_castps_si128(_mm_cvtpd_ps(d))));
#else
    uint64_t bits = selfsim::bit_cast<uint64_t>(__builtin_convertvector(d, float_pair));
    asm("" : "+r"(bits));
    return selfsim::bit_cast<float_pair>(bits);
#endif
}

inline double_pair magnitude(double_pair d) { return (double_pair)((int64_pair)d & INT64_MAX); }

// Both lanes truncated toward zero into `truncated` where both lie below 2^31 in magnitude,
// or false. On x86-64 one instruction, whose answer for a lane without a 32-bit integer
// (NaN too) is INT32_MIN: taken as false, and so is a lane at -2^31 itself.
inline bool truncated_below_2_31(double_pair d, int32_pair& truncated) {
#ifdef __SSE2__
    truncated = selfsim::bit_cast<int32_pair>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(d)));
    return truncated[0] != INT32_MIN && truncated[1] != INT32_MIN;
#else
    const int64_pair below = magnitude(d) < 0x1p31;
    if (!below[0] || !below[1]) return false;
    truncated = __builtin_convertvector(d, int32_pair);
    return true;
#endif
}
