#pragma once
// Splitting, joining and normalising wide paths. '/' and '\' are both separators on input;
// normalised paths use '/'. A root is either a drive ("C:", one ASCII letter and ':' at the
// start) or a server ("//server/"); elsewhere ':' is an ordinary file-name character.
//
// Buffer convention: functions taking (source, out, outChars) return the length of the
// answer (terminator excluded), or -1 when there is none. The answer is written only when
// out is given and outChars holds it with its terminator, so a caller can size a buffer
// with a first call and retry.
#include <cstdint>

namespace String
{
template <typename CharT> class BasicT;
}

namespace FileSystem
{
namespace Path
{

inline bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

int32_t Combine(const char16_t* dir, const char16_t* name, char16_t* out, uint32_t outChars);
// The same join into a growable string; false when memory runs out.
bool CombineString(const char16_t* dir, const char16_t* name, String::BasicT<char16_t>& outString);

// Index of the root's last character (the ':' of a drive, or the separator after a server
// name; the last character when the server name ends the path); -1 without a root.
int32_t GetRootLength(const char16_t* path);
int32_t GetRoot(const char16_t* path, char16_t* out, uint32_t outChars);
// Up to and including the last separator; 0 for null or empty. Without a separator a bare
// name is returned whole, while "C:name" has no directory (-1).
int32_t GetDirectory(const char16_t* path, char16_t* out, uint32_t outChars);
// After the root up to and including the last separator ("C:/a/b/c.txt" gives "/a/b/").
int32_t GetFolderWithoutRoot(const char16_t* path, char16_t* out, uint32_t outChars);
// After the last separator, else after the root, else the whole path; 0 for null.
int32_t GetFileName(const char16_t* path, char16_t* out, uint32_t outChars);
// From the last '.' of the file name, dot included; -1 when the file name has no '.'.
int32_t GetExtension(const char16_t* path, char16_t* out, uint32_t outChars);
int32_t GetFileNameWithoutExtension(const char16_t* path, char16_t* out, uint32_t outChars);

// The character after the last separator, or the path itself when there is none.
const char16_t* FindFileName(const char16_t* path);
// The last '.' of the file-name part, or its terminator when the name has no '.'.
const char16_t* FindExtension(const char16_t* path);

// In place: '\' becomes '/', runs of '/' collapse (the first two characters are never
// merged, so a server path keeps its leading pair). With ensureTrailing a '/' is appended
// when missing (an empty text becomes "/"); false only when that '/' does not fit.
bool Normalize(char16_t* buffer, uint32_t capacity, bool ensureTrailing);

} // namespace Path
} // namespace FileSystem
