/*
 * Composes report texts in a std::string and hands each out as a malloc'd copy that the caller
 * owns. When composing fails, a fixed constant is returned through the same char* type, so callers
 * release either kind with ArtReportFree.
 */
#include "Graphics/WorldView/Map/ArtReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

const char kArtReportFailedTag[] = "@assign <unknown> @summary TagConstructionFailed";
const char kArtReportFailedTree[] = "<TreeString Construction Failed>\r\n";

namespace
{
// Casts away const only to fit the return type; the text must not be written through the result.
char* Fixed(const char* text)
{
    return const_cast<char*>(text);
}

char* CopyOut(const std::string& text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out)
        return nullptr;
    text.copy(out, text.size());
    out[text.size()] = '\0';
    return out;
}
} // namespace

char* ArtReportTag(const char* owner, const char* summaryFormat, ...)
{
    if (!summaryFormat)
        return Fixed(kArtReportFailedTag);
    va_list args;
    va_start(args, summaryFormat);
    va_list again;
    // The measuring vsnprintf uses up args, so the formatting pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, summaryFormat, args);
    va_end(args);
    if (length < 0)
    {
        va_end(again);
        return Fixed(kArtReportFailedTag);
    }
    // One extra char holds the terminator vsnprintf writes; the resize below drops it again, so a
    // length of 5 formats into 6 chars and ends as 5.
    std::string summary(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(summary.data(), summary.size(), summaryFormat, again);
    va_end(again);
    summary.resize(static_cast<size_t>(length));
    char* tag = CopyOut(std::string("@assign ") + (owner ? owner : "") + " @summary " + summary);
    return tag ? tag : Fixed(kArtReportFailedTag);
}

char* ArtReportTree(const char* root, uint32_t count, const char* const* items)
{
    if (count > 8)
        count = 8;
    std::string text = std::string(root ? root : "") + ":";
    // Each item sits one level deeper than the last: item 0 is indented by 4 spaces, item 2 by 12.
    for (uint32_t i = 0; i < count; ++i)
        text += "\r\n" + std::string(4 * (i + 1), ' ') + ">> " + (items && items[i] ? items[i] : "");
    char* tree = CopyOut(text);
    return tree ? tree : Fixed(kArtReportFailedTree);
}

void ArtReportFree(char* text)
{
    // Compares addresses, not contents, and a null text falls through to free, which ignores it.
    if (text != kArtReportFailedTag && text != kArtReportFailedTree)
        std::free(text);
}
