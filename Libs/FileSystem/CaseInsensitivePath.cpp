/*
 * Follows a relative path below a base folder and replaces each segment that does not exist as
 * written with the spelling found in a folder listing. Search carries the wanted name into the
 * listing callback and the match back out. The result grows in a local buffer and reaches the
 * caller at the very end, so a failure leaves out unchanged.
 */
#include "FileSystem/CaseInsensitivePath.h"

#include "FileSystem/Path.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/WideString.h"

#include <string>

namespace FileSystem
{
namespace
{
struct Search
{
    const std::u16string* wanted;
    std::u16string found;
};

void TakeFirstMatch(const char16_t* path, int, void* data)
{
    Search& search = *static_cast<Search*>(data);
    // The callback has no way to end the listing, so later matches are passed over here.
    if (!search.found.empty())
        return;
    const char16_t* name = Path::FindFileName(path);
    if (Platform::wcsicmp(name, search.wanted->c_str()) == 0)
        search.found = name;
}
} // namespace

bool FindPathIgnoringCase(const char16_t* base, const char16_t* relative, PathBuffer& out)
{
    if (!base || !*base || !relative)
        return false;
    PathBuffer current;
    if (!current.Assign(base))
        return false;

    const std::u16string text(relative);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = start;
        while (end < text.size() && !Path::IsSeparator(text[end]))
            ++end;
        const std::u16string segment = text.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == u".")
            continue;
        if (segment == u"..")
            return false;

        PathBuffer next = current;
        if (!next.Append(segment.c_str()))
            return false;
        // The spelling as written is tried first, which spares a listing and prefers an exact name
        // over one differing in case.
        if (!Platform::FileExists(next.c_str()))
        {
            // One listing of the folder; names are compared by us, so wildcards in the
            // segment stay plain characters.
            Search search{&segment, {}};
            Platform::FindFiles(current.c_str(), u"*", false, &TakeFirstMatch, &search);
            if (search.found.empty())
                return false;
            // Starts again from the parent, as next already ends in the wrong spelling.
            next = current;
            if (!next.Append(search.found.c_str()))
                return false;
        }
        current = next;
    }
    // Covers a relative path without real segments, such as "" or ".", where the loop never tested
    // the base.
    if (!Platform::FileExists(current.c_str()))
        return false;
    out = current;
    return true;
}
} // namespace FileSystem
