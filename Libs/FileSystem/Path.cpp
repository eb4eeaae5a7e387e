/*
 * Answers path questions by scanning the text for separators, a root or a dot, with no state kept
 * between calls. The splitting functions work out a start and a length and leave the size check
 * and the copy to Answer. Joining is done in two steps, PlanCombine for the length and the kind of
 * joint and WriteCombine for the characters, so the fixed-buffer and string versions share the
 * same rules.
 */
#include "FileSystem/Path.h"

#include "Platform/Memory.h"
#include "Platform/WideString.h"
#include "Types/String/BasicT.h"

namespace FileSystem
{
namespace Path
{
namespace
{

int32_t Length(const char16_t* text)
{
    return text != nullptr ? static_cast<int32_t>(Platform::wcslen(text)) : 0;
}

// Gives -1 when there is none, so that adding 1 yields the start of the text.
int32_t LastSeparator(const char16_t* path, int32_t length)
{
    for (int32_t i = length - 1; i >= 0; --i)
        if (IsSeparator(path[i]))
            return i;
    return -1;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Writes length characters of source and a terminator when they fit; returns length.
int32_t Answer(const char16_t* source, int32_t length, char16_t* out, uint32_t outChars)
{
    if (length < 0)
        return -1;
    // Compared in 64 bits so that adding 1 for the terminator cannot overflow.
    if (out != nullptr && static_cast<uint64_t>(outChars) >= static_cast<uint64_t>(length) + 1)
    {
        // memmove lets out overlap source, so a path can be split within its own buffer.
        if (length > 0)
            Platform::memmove(out, source, static_cast<size_t>(length) * sizeof(char16_t));
        out[length] = 0;
    }
    return length;
}

// Start of the file name inside path: after the last separator, else after the root.
int32_t FileNameStart(const char16_t* path, int32_t length)
{
    const int32_t separator = LastSeparator(path, length);
    if (separator >= 0)
        return separator + 1;
    // "C:name" has its root end at index 1, so the name starts at 2.
    return GetRootLength(path) + 1; // 0 without a root
}

// How the two parts meet: the answer's length and whether a '/' is inserted or the name's
// first character dropped.
struct Joint
{
    int32_t length;
    bool insert;
    bool dropFirst;
};

// "a/" and "/b" give 2 + 2 - 1 = 3 characters, "a/b"; "a" and "b" give 1 + 1 + 1 = 3, the same
// text. An empty name adds no separator, and an empty dir returns the name unchanged, leading
// separator included. A root in name gets no special treatment: "a" and "C:/b" give "a/C:/b".
Joint PlanCombine(const char16_t* dir, const char16_t* name)
{
    const int32_t d = Length(dir);
    const int32_t n = Length(name);
    if (d == 0)
        return {n, false, false};
    const bool dirEnds = IsSeparator(dir[d - 1]);
    const bool nameStarts = n > 0 && IsSeparator(name[0]);
    if (dirEnds && nameStarts)
        return {d + n - 1, false, true};
    if (dirEnds || nameStarts || n == 0)
        return {d + n, false, false};
    return {d + n + 1, true, false};
}

// The caller must have checked that out holds joint.length characters and a terminator.
void WriteCombine(const char16_t* dir, const char16_t* name, const Joint& joint, char16_t* out)
{
    // Measured before anything is written: when out is dir, the name overwrites dir's terminator.
    const int32_t d = Length(dir);
    int32_t n = Length(name);
    if (d == 0)
    {
        Platform::memmove(out, name, static_cast<size_t>(n) * sizeof(char16_t));
        out[n] = 0;
        return;
    }
    // The name goes in first: out may be the same memory as dir, never as name.
    const char16_t* tail = name;
    if (joint.dropFirst)
    {
        ++tail;
        --n;
    }
    // For "ab" and "cd" the name goes to index 3, the '/' to index 2 and the terminator to index
    // 5.
    const int32_t tailAt = d + (joint.insert ? 1 : 0);
    if (n > 0)
        Platform::memmove(out + tailAt, tail, static_cast<size_t>(n) * sizeof(char16_t));
    if (out != dir)
        Platform::memmove(out, dir, static_cast<size_t>(d) * sizeof(char16_t));
    if (joint.insert)
        out[d] = u'/';
    out[tailAt + n] = 0;
}

} // namespace

int32_t Combine(const char16_t* dir, const char16_t* name, char16_t* out, uint32_t outChars)
{
    const Joint joint = PlanCombine(dir, name);
    if (out != nullptr && static_cast<uint64_t>(outChars) >= static_cast<uint64_t>(joint.length) + 1)
        WriteCombine(dir, name, joint, out);
    return joint.length;
}

bool CombineString(const char16_t* dir, const char16_t* name, String::BasicT<char16_t>& outString)
{
    const Joint joint = PlanCombine(dir, name);
    // Built apart from outString, so dir or name may point into its text, and a failed Resize
    // leaves it unchanged.
    String::BasicT<char16_t> result;
    if (!result.Resize(static_cast<uint32_t>(joint.length), u' '))
        return false;
    if (joint.length > 0)
        WriteCombine(dir, name, joint, result.Data());
    String::BasicT<char16_t>::Swap(result, outString);
    return true;
}

int32_t GetRootLength(const char16_t* path)
{
    if (path == nullptr || path[0] == 0)
        return -1;
    // Both leading characters must be the same separator, so "/\server" has no root; neither has
    // "/a".
    if (IsSeparator(path[0]) && path[1] == path[0])
    {
        // "//server/share" gives 8, the separator after the name; "//server" runs to its end and
        // gives 7.
        for (int32_t i = 2; path[i] != 0; ++i)
            if (IsSeparator(path[i]))
                return i;
        return Length(path) - 1;
    }
    if (IsAsciiLetter(path[0]) && path[1] == u':')
        return 1;
    return -1;
}

int32_t GetRoot(const char16_t* path, char16_t* out, uint32_t outChars)
{
    const int32_t last = GetRootLength(path);
    if (last < 0)
        return -1;
    // The root's index plus one is its length: "C:/a" gives "C:", 2 characters.
    return Answer(path, last + 1, out, outChars);
}

int32_t GetDirectory(const char16_t* path, char16_t* out, uint32_t outChars)
{
    const int32_t length = Length(path);
    if (length == 0)
        return Answer(u"", 0, out, outChars);
    const int32_t separator = LastSeparator(path, length);
    if (separator >= 0)
        return Answer(path, separator + 1, out, outChars);
    // Reached only without a separator, so a root here means a drive followed directly by a name
    // or by nothing.
    if (GetRootLength(path) >= 0)
        return -1;
    return Answer(path, length, out, outChars);
}

int32_t GetFolderWithoutRoot(const char16_t* path, char16_t* out, uint32_t outChars)
{
    const int32_t length = Length(path);
    if (length == 0)
        return -1;
    const int32_t separator = LastSeparator(path, length);
    const int32_t start = GetRootLength(path) + 1;
    // Refuses paths with no folder after the root: in "//server/" the last separator is at 8 but
    // the start is 9. "//server/a/b" passes with 10 and gives "a/", without the leading '/' a
    // drive path would have.
    if (separator < start)
        return -1;
    return Answer(path + start, separator + 1 - start, out, outChars);
}

int32_t GetFileName(const char16_t* path, char16_t* out, uint32_t outChars)
{
    if (path == nullptr)
        return Answer(u"", 0, out, outChars);
    const int32_t length = Length(path);
    const int32_t start = FileNameStart(path, length);
    // A path ending in a separator gives length 0 and an empty name, not -1.
    return Answer(path + start, length - start, out, outChars);
}

int32_t GetExtension(const char16_t* path, char16_t* out, uint32_t outChars)
{
    const int32_t length = Length(path);
    const int32_t start = FileNameStart(path, length);
    // Stopping at the name's start keeps dots in folder names out: "a.b/c" has no extension.
    for (int32_t i = length - 1; i >= start; --i)
        if (path[i] == u'.')
            return Answer(path + i, length - i, out, outChars);
    return -1;
}

int32_t GetFileNameWithoutExtension(const char16_t* path, char16_t* out, uint32_t outChars)
{
    const int32_t length = Length(path);
    const int32_t start = length > 0 ? FileNameStart(path, length) : 0;
    int32_t end = length;
    for (int32_t i = length - 1; i >= start; --i)
        if (path[i] == u'.')
        {
            // Only the last dot cuts: "a.tar.gz" gives "a.tar", and ".txt" gives an empty name.
            end = i;
            break;
        }
    return Answer(path != nullptr ? path + start : u"", end - start, out, outChars);
}

// Looks at separators only, so "C:name" comes back whole, whereas GetFileName gives "name".
const char16_t* FindFileName(const char16_t* path)
{
    if (path == nullptr)
        return nullptr;
    const int32_t separator = LastSeparator(path, Length(path));
    return path + separator + 1;
}

const char16_t* FindExtension(const char16_t* path)
{
    if (path == nullptr)
        return nullptr;
    const char16_t* name = FindFileName(path);
    const char16_t* dot = nullptr;
    const char16_t* p = name;
    for (; *p != 0; ++p)
        if (*p == u'.')
            dot = p;
    // With no dot, p has stopped on the terminator, so a non-null path gives a readable pointer
    // into its own text.
    return dot != nullptr ? dot : p;
}

bool Normalize(char16_t* buffer, uint32_t capacity, bool ensureTrailing)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    // write does not overtake read, so the text can be rewritten in place: "a\\b//c" becomes
    // "a/b/c".
    uint32_t write = 0;
    for (uint32_t read = 0; read < capacity && buffer[read] != 0; ++read)
    {
        const char16_t c = buffer[read] == u'\\' ? u'/' : buffer[read];
        // Index 1 is never merged into index 0: "//server" keeps its pair.
        if (c == u'/' && write >= 2 && buffer[write - 1] == u'/')
            continue;
        buffer[write++] = c;
    }
    if (write == capacity)
        --write; // unterminated input: cut at the last slot
    buffer[write] = 0;
    if (!ensureTrailing || (write > 0 && buffer[write - 1] == u'/'))
        return true;
    // Needs room for '/' and the terminator: "abc" in 4 characters fails, with the text already
    // normalised and terminated.
    if (write + 2 > capacity)
        return false;
    buffer[write] = u'/';
    buffer[write + 1] = 0;
    return true;
}

} // namespace Path
} // namespace FileSystem
