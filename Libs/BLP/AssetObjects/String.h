#pragma once
// The string of the asset objects: its text either lies in the arena of the read context
// that read it (not owned) or in a heap copy of its own. The text pointer is never null.
#include <cstdint>

#include "Types/String/BasicT.h"

namespace AssetObjects
{
class String
{
public:
    String();
    explicit String(const char* text);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String();

    // Takes an owned copy; an empty or null text, or a failed copy, leaves the empty string.
    void Assign(const char* text);
    // Points at text that someone else keeps alive (the read context's arena).
    void AssignBorrowed(const char* text, uint32_t length, bool keepCopy);
    void Clear();

    const char* c_str() const { return m_pText; }
    bool IsEmpty() const { return m_pText[0] == '\0'; }
    bool operator==(const String& other) const;
    bool operator==(const char* text) const;

    // The one text every empty string points at.
    static const char* EmptyText();

    const char* m_pText;
    ::String::BasicT<char> m_String;
    bool m_bOwned;
};
static_assert(sizeof(String) == 24, "an asset string is three words");
} // namespace AssetObjects
