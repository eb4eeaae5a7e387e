#pragma once
// The string of the asset objects: its text either lies in the arena of the read context
// that read it (not owned) or in a heap copy of its own. The text pointer is never null.
// The text's name hash rides in the spare bytes, so readers that key tables by names, or look
// values up by name, tell most names apart without reading the text (which lies elsewhere).
#include <cstdint>

#include "Platform/TextHash.h"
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
    // Platform::HashString of the text (the empty text's is the hash basis).
    uint32_t Hash() const { return m_nHash; }
    // The text's length, or kLongText for one of kLongText bytes or more.
    static constexpr uint16_t kLongText = 0xFFFF;
    uint16_t ShortLength() const { return m_nLength; }
    // Only a text that hashes as the empty one is read.
    bool IsEmpty() const { return m_nHash == Platform::kFnv1aBasis && m_pText[0] == '\0'; }
    bool operator==(const String& other) const;
    bool operator==(const char* text) const;

    // The one text every empty string points at.
    static const char* EmptyText();

    const char* m_pText;
    // An owned text lies in this string's storage, so a copy costs one allocation.
    ::String::BasicT<char> m_String;
    uint32_t m_nHash;
    uint16_t m_nLength;
    bool m_bOwned;
};
static_assert(sizeof(String) == 24, "an asset string is three words");
} // namespace AssetObjects
