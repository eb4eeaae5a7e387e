// Default payload images of the GameCore events, built once from the field text of the
// table by one small interpreter.
#include "Events/Systems/GameCorePayloads.h"

#include "Events/Systems/GameCoreEvents.h"

#include <cstdlib>
#include <cstring>

namespace Events
{

namespace
{

// The payload of a 1120-byte record, 1040 bytes. For a larger size BuildGameCorePayload returns
// false and leaves the payload zeroed.
constexpr uint32_t kMaxPayload = 1120 - 80;

void Put(uint8_t* payload, uint32_t offset, const void* value, uint32_t bytes)
{
    std::memcpy(payload + offset, value, bytes);
}

void PutRef(uint8_t* payload, uint32_t offset, uint16_t objectClass)
{
    const GameCoreObjectRef ref = GameCoreObjectRef::Unset(objectClass);
    Put(payload, offset, &ref, sizeof ref);
}

// A pair is two 32-bit words, both defaulting to -9999 instead of zero. "pair[32]" has width 256,
// so count is 32 and 64 words are written.
void PutPairs(uint8_t* payload, uint32_t offset, uint32_t count)
{
    const int32_t none = -9999;
    for (uint32_t i = 0; i < count * 2; ++i)
        Put(payload, offset + i * 4, &none, 4);
}

// One field "offset/kind[=value]"; false when it does not parse or fit.
bool ApplyField(const char* begin, const char* end, uint8_t* payload, uint32_t size)
{
    char* cursor = nullptr;
    const unsigned long offset = std::strtoul(begin, &cursor, 10);
    if (cursor == begin || cursor >= end || *cursor != '/')
        return false;
    const char* kind = cursor + 1;
    const char* equals = static_cast<const char*>(std::memchr(kind, '=', size_t(end - kind)));
    const char* kindEnd = equals ? equals : end;
    const size_t kindLength = size_t(kindEnd - kind);
    auto is = [&](const char* name) {
        return std::strlen(name) == kindLength && std::memcmp(kind, name, kindLength) == 0;
    };

    uint32_t width = 0; // bytes
    // A bare "ref" means class 0; "ref:" needs at least one character after the colon, otherwise
    // it matches no kind and the field fails.
    if (is("ref") || (kindLength > 4 && std::memcmp(kind, "ref:", 4) == 0))
        width = 8;
    else if (is("pair"))
        width = 8;
    else if (is("pair[32]"))
        width = 256;
    else if (is("text[256]"))
        width = 256;
    else if (is("f32") || is("hash") || is("32"))
        width = 4;
    else if (is("8"))
        width = 1;
    else if (is("16"))
        width = 2;
    else if (is("64"))
        width = 8;
    else
        return false;
    // Offsets 0 to 3 belong to the sequence word. In a 48-byte payload 44/32 just fits, while
    // 44/64 would end at 52 and is refused.
    if (offset < 4 || offset + width > size)
        return false;

    if (kind[0] == 'r')
    {
        unsigned long objectClass = 0;
        if (kindLength > 3)
        {
            char* classEnd = nullptr;
            objectClass = std::strtoul(kind + 4, &classEnd, 10);
            // The digits must run to the end of the kind and fit 16 bits, so ref:70000 fails.
            if (classEnd != kindEnd || objectClass > 0xFFFF)
                return false;
        }
        PutRef(payload, uint32_t(offset), uint16_t(objectClass));
    }
    else if (kind[0] == 'p')
    {
        PutPairs(payload, uint32_t(offset), width / 8);
    }
    if (equals)
    {
        // These kinds take no value. A reference or pair has already written its default by now,
        // so it stays in the payload although the field fails.
        if (kind[0] == 'r' || kind[0] == 'p' || kind[0] == 't' || kind[0] == 'f')
            return false;
        char* valueEnd = nullptr;
        // Base 0 accepts decimal and 0x forms, and the 64-bit parse takes both -1 and 0x6B25012E
        // for a 32-bit field.
        const long long value = std::strtoll(equals + 1, &valueEnd, 0);
        if (valueEnd != end)
            return false;
        Put(payload, uint32_t(offset), &value, width); // little-endian: the low bytes
    }
    return true;
}

// Owns one heap image per table row, indexed by event number. Slots without a row stay null with
// size 0, which FillGameCoreDefaults answers with a zeroed payload.
struct DefaultImages
{
    uint8_t* m_apImages[kGameCoreNameTableSize] = {};
    uint32_t m_auSizes[kGameCoreNameTableSize] = {};

    DefaultImages()
    {
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields) Build(number, bytes - 80, fields);
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
    }
    ~DefaultImages()
    {
        for (uint8_t* image : m_apImages)
            delete[] image;
    }
    // Runs once per table row. Numbers must be unique in the table, since a second row would
    // overwrite the pointer to the first image and leak it.
    void Build(uint32_t number, uint32_t size, const char* fields)
    {
        m_apImages[number] = new uint8_t[size];
        m_auSizes[number] = size;
        BuildGameCorePayload(fields, m_apImages[number], size);
    }
};

const DefaultImages& Images()
{
    // Built on the first call, so a payload constructed during static initialisation of another
    // unit still finds its images.
    static const DefaultImages s_Images;
    return s_Images;
}

} // namespace

bool BuildGameCorePayload(const char* fields, uint8_t* payload, uint32_t size)
{
    std::memset(payload, 0, size);
    if (!fields || size < 4 || size > kMaxPayload)
        return false;
    // A failed field clears the result but does not stop the scan, so later fields are still
    // applied and the payload may be partly filled.
    bool ok = true;
    const char* cursor = fields;
    while (*cursor)
    {
        while (*cursor == ' ')
            ++cursor;
        const char* end = cursor;
        while (*end && *end != ' ')
            ++end;
        if (end > cursor && !ApplyField(cursor, end, payload, size))
            ok = false;
        cursor = end;
    }
    return ok;
}

void FillGameCoreDefaults(uint32_t number, void* payload, size_t size)
{
    std::memset(payload, 0, size);
    if (number >= kGameCoreNameTableSize)
        return;
    const DefaultImages& images = Images();
    // Copies the smaller of the two sizes: a shorter payload gets the start of the image, a longer
    // one keeps zeros past its end.
    if (const uint8_t* image = images.m_apImages[number])
        std::memcpy(payload, image, size < images.m_auSizes[number] ? size : images.m_auSizes[number]);
}

} // namespace Events
