#pragma once
// The class mask's word change over runs of cells: a word meeting the condition becomes
// (word & keep) | set. Four words at a time with SSE2, eight with AVX2 where the processor
// has it (chosen at run time; both give the same words).

#include <cstddef>
#include <cstdint>

namespace Synthesis::MaskFill
{
struct WordChange
{
    uint32_t condition;
    uint32_t keep;
    uint32_t set;
};

// `count` words of each of `rows` rows, `pitch` words apart.
void ChangeRows(uint32_t* words, size_t pitch, int32_t rows, int32_t count, const WordChange& change);

// Words n < count (at most 32) whose bit n is set in `bits`.
void ChangeMasked(uint32_t* words, uint32_t bits, int32_t count, const WordChange& change);

// The two forms themselves, for tests; the wide ones only where HasWideWords().
bool HasWideWords();
void ChangeRowsNarrow(uint32_t* words, size_t pitch, int32_t rows, int32_t count, const WordChange& change);
void ChangeRowsWide(uint32_t* words, size_t pitch, int32_t rows, int32_t count, const WordChange& change);
void ChangeMaskedNarrow(uint32_t* words, uint32_t bits, int32_t count, const WordChange& change);
void ChangeMaskedWide(uint32_t* words, uint32_t bits, int32_t count, const WordChange& change);
} // namespace Synthesis::MaskFill
