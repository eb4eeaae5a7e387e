#pragma once
// Character classes of the text layout: where lines may break (spaces, and between CJK
// glyphs except before closing punctuation, small kana and the prolonged sound mark), which
// letters small caps apply to, and the control codes the text control does not draw.
#include <cstdint>

namespace KilnUI::TextClasses
{
bool IsCJKGlyph(uint32_t c);
// True when a line may break before c (CJK rules); sets `cjk` then.
bool IsCJKBreakGlyph(uint32_t c, bool& cjk);
// A break-list character (space-type: cjk cleared) or a CJK break glyph (cjk set).
bool IsBreakGlyph(uint32_t c, bool& cjk);
bool IsSmallCapsable(uint32_t c);
bool IsUnsupportedControlCode(uint32_t c);
} // namespace KilnUI::TextClasses
