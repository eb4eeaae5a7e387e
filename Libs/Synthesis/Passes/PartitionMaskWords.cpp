/*
 * Rewrites 32-bit words in place: a word that shares a bit with the condition becomes (word &
 * keep) | set, the rest stay as they are. ChangeRows and ChangeMasked choose on each call, through
 * HasWideWords, between a version that takes eight words a step with AVX2 and a narrower one;
 * leftover words are done one at a time. All versions must give the same words for the same input,
 * since the processor decides which of them runs.
 */
#include "Synthesis/Passes/PartitionMaskWords.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SYNTHESIS_WIDE_WORDS 1
#endif

namespace Synthesis::MaskFill
{
namespace
{
// The rule the vector code has to match. With condition 0x100, keep 0xFF00 and set 0x2, the word
// 0x105 becomes 0x102, while 0x005 stays. A condition of zero changes nothing.
inline uint32_t Changed(uint32_t word, const WordChange& c)
{
    return (word & c.condition) != 0 ? (word & c.keep) | c.set : word;
}

// i goes on from where the vector loop stopped and indexes the bits as well as the words. count
// may be at most 32, the width of bits, as a longer shift is undefined.
void ChangeMaskedTail(uint32_t* words, uint32_t bits, int32_t i, int32_t count, const WordChange& c)
{
    for (; i < count; ++i)
        if ((bits >> i) & 1u)
            words[i] = Changed(words[i], c);
}
} // namespace

void ChangeRowsNarrow(uint32_t* words, size_t pitch, int32_t rows, int32_t count, const WordChange& c)
{
#if defined(__SSE2__)
    const __m128i condition = _mm_set1_epi32(static_cast<int32_t>(c.condition));
    const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(c.keep));
    const __m128i set = _mm_set1_epi32(static_cast<int32_t>(c.set));
    const __m128i zero = _mm_setzero_si128();
    // A word meeting the condition becomes (w & keep) | set: w ^ (((w & keep) | set) ^ w).
    const auto change = [&](__m128i w) {
        // All ones in a lane that misses the condition; the and-not below then clears that lane's
        // flip, so its word is xored with zero and stays.
        const __m128i miss = _mm_cmpeq_epi32(_mm_and_si128(w, condition), zero);
        const __m128i flip = _mm_xor_si128(_mm_or_si128(_mm_and_si128(w, keep), set), w);
        return _mm_xor_si128(w, _mm_andnot_si128(miss, flip));
    };
#endif
    for (int32_t r = 0; r < rows; ++r)
    {
        uint32_t* row = words + static_cast<size_t>(r) * pitch;
        int32_t i = 0;
#if defined(__SSE2__)
        // Two groups a round: the loop's bounds are known only at run time, which leaves it
        // scalar for the vectoriser.
        for (; i + 8 <= count; i += 8)
        {
            __m128i* cells = reinterpret_cast<__m128i*>(row + i);
            const __m128i a = _mm_loadu_si128(cells), b = _mm_loadu_si128(cells + 1);
            _mm_storeu_si128(cells, change(a));
            _mm_storeu_si128(cells + 1, change(b));
        }
        // Of 15 words the loop above takes 8, this one 4 and the scalar loop the last 3; without
        // SSE2 the scalar loop takes them all.
        for (; i + 4 <= count; i += 4)
        {
            __m128i* cells = reinterpret_cast<__m128i*>(row + i);
            _mm_storeu_si128(cells, change(_mm_loadu_si128(cells)));
        }
#endif
        for (; i < count; ++i)
            row[i] = Changed(row[i], c);
    }
}

void ChangeMaskedNarrow(uint32_t* words, uint32_t bits, int32_t count, const WordChange& c)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i condition = _mm_set1_epi32(static_cast<int32_t>(c.condition));
    const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(c.keep));
    const __m128i set = _mm_set1_epi32(static_cast<int32_t>(c.set));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lane = _mm_setr_epi32(1, 2, 4, 8);
    for (; i + 4 <= count; i += 4)
    {
        const uint32_t group = (bits >> i) & 15u;
        if (group == 0)
            continue;
        // Spreads four bits over four lanes: a group of 5 meets the lane values 1 and 4, so lanes
        // 0 and 2 become all ones.
        const __m128i chosen = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int32_t>(group)), lane), lane);
        __m128i* cells = reinterpret_cast<__m128i*>(words + i);
        const __m128i w = _mm_loadu_si128(cells);
        const __m128i hit = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(w, condition), zero), chosen);
        const __m128i flip = _mm_xor_si128(_mm_or_si128(_mm_and_si128(w, keep), set), w);
        // Stores the whole group, unselected words as they were loaded, so no other thread may
        // change those words meanwhile.
        _mm_storeu_si128(cells, _mm_xor_si128(w, _mm_and_si128(hit, flip)));
    }
#endif
    ChangeMaskedTail(words, bits, i, count, c);
}

#if defined(SYNTHESIS_WIDE_WORDS)
bool HasWideWords()
{
    return __builtin_cpu_supports("avx2");
}

// The attribute lets this function use AVX2 in a file built without it, so it may be called only
// where HasWideWords returns true.
__attribute__((target("avx2"))) void ChangeRowsWide(uint32_t* words, size_t pitch, int32_t rows, int32_t count,
                                                    const WordChange& c)
{
    const __m256i condition = _mm256_set1_epi32(static_cast<int32_t>(c.condition));
    const __m256i keep = _mm256_set1_epi32(static_cast<int32_t>(c.keep));
    const __m256i set = _mm256_set1_epi32(static_cast<int32_t>(c.set));
    const __m256i zero = _mm256_setzero_si256();
    for (int32_t r = 0; r < rows; ++r)
    {
        uint32_t* row = words + static_cast<size_t>(r) * pitch;
        int32_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            __m256i* cells = reinterpret_cast<__m256i*>(row + i);
            const __m256i w = _mm256_loadu_si256(cells);
            const __m256i miss = _mm256_cmpeq_epi32(_mm256_and_si256(w, condition), zero);
            const __m256i changed = _mm256_or_si256(_mm256_and_si256(w, keep), set);
            // blendv takes its second operand where the mask is set, so the words that miss the
            // condition keep w.
            _mm256_storeu_si256(cells, _mm256_blendv_epi8(changed, w, miss));
        }
        for (; i < count; ++i)
            row[i] = Changed(row[i], c);
    }
}
__attribute__((target("avx2"))) void ChangeMaskedWide(uint32_t* words, uint32_t bits, int32_t count,
                                                      const WordChange& c)
{
    const __m256i condition = _mm256_set1_epi32(static_cast<int32_t>(c.condition));
    const __m256i keep = _mm256_set1_epi32(static_cast<int32_t>(c.keep));
    const __m256i set = _mm256_set1_epi32(static_cast<int32_t>(c.set));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const uint32_t group = (bits >> i) & 255u;
        if (group == 0)
            continue;
        const __m256i chosen =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int32_t>(group)), lane), lane);
        __m256i* cells = reinterpret_cast<__m256i*>(words + i);
        const __m256i w = _mm256_loadu_si256(cells);
        const __m256i miss = _mm256_cmpeq_epi32(_mm256_and_si256(w, condition), zero);
        const __m256i changed = _mm256_or_si256(_mm256_and_si256(w, keep), set);
        // The operands stand the other way round than in ChangeRowsWide, because this mask marks
        // the words to change, not those to keep.
        _mm256_storeu_si256(cells, _mm256_blendv_epi8(w, changed, _mm256_andnot_si256(miss, chosen)));
    }
    ChangeMaskedTail(words, bits, i, count, c);
}
#else
bool HasWideWords()
{
    return false;
}

// Keeps the wide names defined on other processors, with the same result as the narrow version.
void ChangeMaskedWide(uint32_t* words, uint32_t bits, int32_t count, const WordChange& c)
{
    ChangeMaskedNarrow(words, bits, count, c);
}

void ChangeRowsWide(uint32_t* words, size_t pitch, int32_t rows, int32_t count, const WordChange& c)
{
    ChangeRowsNarrow(words, pitch, rows, count, c);
}
#endif

// pitch is the distance between row starts in words, not bytes; words from count up to the next
// row are left alone.
void ChangeRows(uint32_t* words, size_t pitch, int32_t rows, int32_t count, const WordChange& c)
{
    if (HasWideWords())
        ChangeRowsWide(words, pitch, rows, count, c);
    else
        ChangeRowsNarrow(words, pitch, rows, count, c);
}

void ChangeMasked(uint32_t* words, uint32_t bits, int32_t count, const WordChange& c)
{
    if (HasWideWords())
        ChangeMaskedWide(words, bits, count, c);
    else
        ChangeMaskedNarrow(words, bits, count, c);
}
} // namespace Synthesis::MaskFill
