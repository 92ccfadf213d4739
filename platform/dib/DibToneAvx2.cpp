// The AVX2 kernels of the tone operations (DibToneKernels.h); each computes the bytes of its plain
// counterpart in DibTone.cpp.

#include "platform/dib/DibToneKernels.h"
#include "platform/simd/VectorKernels.h"

#ifdef ORVEX_AVX2_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace dib {
namespace {

// The table as sixteen 16-byte pieces, each in both lanes: a byte's high nibble picks the piece, its low
// nibble the entry (one shuffle per piece, kept where the high nibble matches).
struct TablePiecesAvx2 {
    explicit TablePiecesAvx2(const std::uint8_t* t) {
        for (int k = 0; k < 16; ++k)
            piece[k] =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * k)));
    }
    __m256i piece[16];
};

inline __m256i LookUp32(__m256i x, const TablePiecesAvx2& t) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(x, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    __m256i out = _mm256_setzero_si256();
    for (int k = 0; k < 16; ++k) {
        const __m256i here = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(k)));
        out = _mm256_or_si256(out, _mm256_and_si256(here, _mm256_shuffle_epi8(t.piece[k], low)));
    }
    return out;
}

} // namespace

void TableRunAvx2(std::uint8_t* p, std::size_t n, const std::uint8_t* table) {
    const TablePiecesAvx2 t(table);
    std::size_t i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        __builtin_prefetch(p + i + kAhead, 1);
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        const __m256i a = LookUp32(_mm256_loadu_si256(q), t);
        const __m256i b = LookUp32(_mm256_loadu_si256(q + 1), t);
        _mm256_storeu_si256(q, a);
        _mm256_storeu_si256(q + 1, b);
    }
    for (; i + 32 <= n; i += 32) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(q, LookUp32(_mm256_loadu_si256(q), t));
    }
}

namespace {

__m256i WeightPair(int first, int second) {
    return _mm256_set1_epi32(
        static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16) |
                                  static_cast<std::uint16_t>(first)));
}

// How the whole multiples of 65536 in the channels' slopes are added: none, one of green (through the
// blue and green pair itself, which read as one 32-bit lane is b + 65536 g), or any.
enum class Wholes { None, OneGreen, Any };

Wholes WholesOf(const GreyWeights& w) {
    if (w.blue.whole == 0 && w.green.whole == 0 && w.red.whole == 0)
        return Wholes::None;
    if (w.blue.whole == 0 && w.green.whole == 1 && w.red.whole == 0 && w.blue.low > -32768)
        return Wholes::OneGreen;
    return Wholes::Any;
}

struct GreyConstantsAvx2 {
    GreyConstantsAvx2(const GreyWeights& w, Wholes wholes)
        : lowBlueGreen(WeightPair(w.blue.low - (wholes == Wholes::OneGreen ? 1 : 0), w.green.low)),
          lowRed(WeightPair(w.red.low, 0)), wholeBlueGreen(WeightPair(w.blue.whole, w.green.whole)),
          wholeRed(WeightPair(w.red.whole, 0)), aBlueGreen(WeightPair(w.blue.a, w.green.a)),
          cBlueGreen(WeightPair(w.blue.c, w.green.c)), aRed(WeightPair(w.red.a, 0)),
          cRed(WeightPair(w.red.c, 0)) {}
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i blueGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1,
                                               1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i red = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1,
                                         -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i half = _mm256_set1_epi32(32768);
    __m256i lowBlueGreen, lowRed, wholeBlueGreen, wholeRed, aBlueGreen, cBlueGreen, aRed, cRed;
};

// The rests (((x << 8) a >> 16) + c) >> 8 of 16-bit lanes x.
inline __m256i Rests(__m256i x, __m256i a, __m256i c) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(x, 8), a), c), 8);
}

// The levels of the eight pixels whose bytes start at p: (blue, green) and (red, 0) as 16-bit pairs, the
// rests t of all three in 16-bit lanes, each pair times its weights in one multiply.
template <Wholes W>
inline __attribute__((always_inline)) __m256i GreyGroupAvx2(const std::uint8_t* p,
                                                            const GreyConstantsAvx2& c) {
    const __m256i v =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), c.spread);
    const __m256i bg = _mm256_shuffle_epi8(v, c.blueGreen), r0 = _mm256_shuffle_epi8(v, c.red);
    const __m256i rests = _mm256_add_epi16(Rests(bg, c.aBlueGreen, c.cBlueGreen), Rests(r0, c.aRed, c.cRed));
    __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(bg, c.lowBlueGreen), _mm256_madd_epi16(r0, c.lowRed)),
        _mm256_add_epi32(_mm256_madd_epi16(rests, c.ones), c.half));
    if constexpr (W == Wholes::OneGreen)
        sum = _mm256_add_epi32(sum, bg);
    sum = _mm256_srai_epi32(sum, 16);
    if constexpr (W == Wholes::Any)
        sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_madd_epi16(bg, c.wholeBlueGreen),
                                                     _mm256_madd_epi16(r0, c.wholeRed)));
    return sum;
}

// Sixteen pixels at a time, in two groups of eight.
template <Wholes W>
std::size_t GreyRowWith(const std::uint8_t* s, std::uint8_t* d, std::size_t width,
                        const GreyConstantsAvx2& c) {
    std::size_t x = 0;
    for (; 3 * x + 56 <= 3 * width; x += 16) {
        const std::uint8_t* p = s + 3 * x;
        // The hardware's own prefetching falls behind this loop on a large picture.
        __builtin_prefetch(p + 3072);
        const __m256i a = GreyGroupAvx2<W>(p, c), b = GreyGroupAvx2<W>(p + 24, c);
        // Saturated to 0..255 as the clamp does; the packs work within 128-bit halves, the permutes put the
        // sixteen levels back in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        const __m256i bytes =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(words, _mm256_setzero_si256()), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

} // namespace

std::size_t GreyRowAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t width, const GreyWeights& w) {
    const Wholes wholes = WholesOf(w);
    const GreyConstantsAvx2 c(w, wholes);
    switch (wholes) {
    case Wholes::None:
        return GreyRowWith<Wholes::None>(s, d, width, c);
    case Wholes::OneGreen:
        return GreyRowWith<Wholes::OneGreen>(s, d, width, c);
    case Wholes::Any:
        break;
    }
    return GreyRowWith<Wholes::Any>(s, d, width, c);
}

// Thirty-two grey levels to ninety-six bytes: each 16-byte half of an output vector repeats five or six
// consecutive levels, shuffled from the 16 levels that hold them. The output lines are asked for ahead
// (to be written): the loop waits on them otherwise. Returns how many pixels were made.
std::size_t GreyToBgrRowAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t width) {
    const __m256i first = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7,
                                           7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i second = _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 0,
                                            0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i third = _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11,
                                           12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    std::size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        std::uint8_t* out = d + 3 * x;
        __builtin_prefetch(out + 2048, 1);
        __builtin_prefetch(out + 2048 + 64, 1);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i low = _mm256_permute2x128_si256(v, v, 0x00),
                      high = _mm256_permute2x128_si256(v, v, 0x11);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(low, first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_shuffle_epi8(v, second));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_shuffle_epi8(high, third));
    }
    return x;
}

namespace {

// Display pixels, eight at a time: three bytes a pixel spread to four with the alpha byte set, or one grey
// level repeated in three. Output lines are asked for ahead, as above; with `stream` they go past the
// caches instead (from the first 32-byte boundary on: the pixels before it are left to the caller, who
// must fence), for outputs too large to stay there. Return how many pixels were made from `from` on.
template <bool Stream> inline void StoreArgb(std::uint32_t* d, __m256i v) {
    if constexpr (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
}

template <bool Stream>
std::size_t BgrToArgb(const std::uint8_t* s, std::uint32_t* d, std::size_t from, std::size_t width) {
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i pixels = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                            3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t x = from;
    for (; 3 * x + 32 <= 3 * width; x += 8) {
        if constexpr (Stream)
            __builtin_prefetch(s + 3 * x + 4096);
        else
            __builtin_prefetch(d + x + 512, 1);
        const __m256i v = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 3 * x)), spread);
        StoreArgb<Stream>(d + x, _mm256_or_si256(_mm256_shuffle_epi8(v, pixels), alpha));
    }
    return x - from;
}

template <bool Stream>
std::size_t GreyToArgb(const std::uint8_t* s, std::uint32_t* d, std::size_t from, std::size_t width) {
    const __m256i repeat = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1, 4, 4, 4, -1,
                                            5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t x = from;
    for (; x + 8 <= width; x += 8) {
        if constexpr (!Stream)
            __builtin_prefetch(d + x + 512, 1);
        const __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + x)));
        StoreArgb<Stream>(d + x, _mm256_or_si256(_mm256_shuffle_epi8(v, repeat), alpha));
    }
    return x - from;
}

} // namespace

std::size_t BgrToArgbRowAvx2(const std::uint8_t* s, std::uint32_t* d, std::size_t from, std::size_t width,
                             bool stream) {
    return stream ? BgrToArgb<true>(s, d, from, width) : BgrToArgb<false>(s, d, from, width);
}

std::size_t GreyToArgbRowAvx2(const std::uint8_t* s, std::uint32_t* d, std::size_t from, std::size_t width,
                              bool stream) {
    return stream ? GreyToArgb<true>(s, d, from, width) : GreyToArgb<false>(s, d, from, width);
}

} // namespace dib

#pragma GCC pop_options
#endif
