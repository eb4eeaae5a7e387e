/*
 * Builds and queries immutable path values. Constructor text is normalised first and then stored
 * in both encodings by FromNormalized; the parts cut out by GetDirectory and GetFileName go
 * through it again. A set m_text therefore holds non-empty text, which the queries rely on, and a
 * null m_text is the empty path.
 */
#include "Modding/FilePath.h"

#include "Platform/Utf.h"
#include "Platform/WideString.h"

#include <cstring>
#include <strings.h>

namespace Modding
{
namespace
{
std::u16string Normalize(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        if (c == u'\\')
            c = u'/';
        // Looks at the last kept character, after '\' was turned into '/', so a mixed run
        // collapses too: "a\/b" becomes "a/b". A leading double slash also shrinks to one.
        if (c == u'/' && !out.empty() && out.back() == u'/')
            continue;
        out.push_back(c);
    }
    return out;
}
} // namespace

FilePath FilePath::FromNormalized(std::u16string wide)
{
    FilePath path;
    if (wide.empty())
        return path;
    bool ok = false;
    std::string utf8 = Platform::Utf16ToUtf8(wide, &ok);
    if (!ok)
        return path;
    path.m_text = std::make_shared<const Text>(Text{std::move(wide), std::move(utf8)});
    return path;
}

FilePath::FilePath(std::u16string_view wide) : FilePath(FromNormalized(Normalize(wide)))
{
}

FilePath::FilePath(std::string_view utf8)
{
    bool ok = false;
    std::u16string wide = Platform::Utf8ToUtf16(utf8, &ok);
    if (ok)
        *this = FromNormalized(Normalize(wide));
}

const char16_t* FilePath::GetWide() const
{
    return m_text ? m_text->wide.c_str() : u"";
}

const char* FilePath::GetUtf8() const
{
    return m_text ? m_text->utf8.c_str() : "";
}

size_t FilePath::GetLength() const
{
    return m_text ? m_text->wide.size() : 0;
}

FilePath FilePath::GetDirectory() const
{
    if (!m_text)
        return {};
    const size_t slash = m_text->wide.rfind(u'/');
    if (slash == std::u16string::npos)
        return {};
    // "/file" has its last slash at 0, so its directory is the empty path and not "/".
    return FromNormalized(m_text->wide.substr(0, slash));
}

FilePath FilePath::GetFileName() const
{
    if (!m_text)
        return {};
    const size_t slash = m_text->wide.rfind(u'/');
    if (slash == std::u16string::npos)
        return *this;
    // Text ending in '/' has no file name: "dir/" gives the empty path.
    return FromNormalized(m_text->wide.substr(slash + 1));
}

bool FilePath::operator==(const FilePath& other) const
{
    if (!m_text || !other.m_text)
        return !m_text && !other.m_text;
    // Copies share one Text, so equal pointers settle the common case without comparing
    // characters.
    return m_text == other.m_text || m_text->wide == other.m_text->wide;
}

bool FilePath::IsPrefixOf(const FilePath& folder, const FilePath& path)
{
    if (folder.IsEmpty() || path.IsEmpty())
        return false;
    const std::u16string& f = folder.m_text->wide;
    const std::u16string& p = path.m_text->wide;
    if (p.size() < f.size() || Platform::wcsnicmp(f.c_str(), p.c_str(), f.size()) != 0)
        return false;
    // back() is valid because stored text is not empty. "/mods/" already ends at a separator;
    // "/mods" accepts "/mods" and "/mods/a" but not "/mods2".
    return f.back() == u'/' || p.size() == f.size() || p[f.size()] == u'/';
}

bool FilePath::HasExtension(const FilePath& path, const char* extension)
{
    if (path.IsEmpty() || !extension)
        return false;
    size_t dots = 0;
    for (const char* c = extension; *c; ++c)
        dots += *c == '.';
    if (dots == 0)
        return false;
    const std::string& text = path.m_text->utf8;
    // Scan back to the dot that leaves as many dots after it as the extension holds.
    size_t at = text.size();
    // For ".tar.gz" on "a.tar.gz" dots starts at 2; the scan passes the dot at 5 and stops with at
    // = 1. A '/' met first ends the search, so dots in folder names do not count.
    while (dots > 0 && at > 0)
    {
        --at;
        if (text[at] == '/')
            return false;
        if (text[at] == '.')
            --dots;
    }
    if (dots > 0 || at == 0 || text[at - 1] == '/')
        return false;
    return strncasecmp(text.c_str() + at, extension, std::strlen(extension)) == 0;
}
} // namespace Modding
