// The package handlers registered when the package manager is built: interned strings,
// palette ids, type descriptor pointers and package memory buffers.
#include <cstring>

#include "Platform/MemoryBuffer.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageMemoryBuffer.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"

namespace Serialization
{
namespace
{
// Stores the text at `text` as a char allocation; the word at `field` takes its number.
void WriteText(PackageWriter& writer, uint64_t* field, const char* text)
{
    // Null and empty text both become 0, so a reader cannot tell them apart; ReadGlobal turns
    // either one into the empty text.
    if (text == nullptr || text[0] == '\0')
    {
        *field = 0;
        return;
    }
    *field = reinterpret_cast<uint64_t>(text);
    // The count includes the terminator, because ReadText refuses a text without one: "tree" is
    // stored as 5 chars.
    AllocateResource(writer, GetTypeInfo<char>(), field, uint32_t(std::strlen(text) + 1), PackageAllocation::kTempData,
                     16);
}

// Resolves the text allocation numbered in `field` to its interned pointer; empty for 0.
String::Global ReadText(PackageReader& reader, uint64_t* field)
{
    String::Global text;
    ResourceSlot slot(reader, field);
    // Both cases must leave before the number is used below: allocations are numbered from 1, so
    // number 0 would wrap when 1 is subtracted to get the index.
    if (slot.number == 0 || !slot.Expect(GetTypeInfo<char>(), 0))
        return text;
    const PackageAllocation& record = reader.allocations[slot.number - 1];
    if (record.wParentAlloc != 0 && record.byAllocType == PackageAllocation::kStored)
    {
        reader.Fail("text allocation %u lies inside another allocation", slot.number);
        *field = 0;
        return text;
    }
    // Only the first reference to an allocation interns its chars. Later ones find slot.done set
    // and take the pointer that is already recorded.
    if (!slot.done)
    {
        // The search stops at the record's size, so a text without a terminator cannot run on into
        // the bytes behind it. A slot without data takes the same failure path. For the 5 bytes of
        // "tree" the zero is found at 4, which is also the length.
        const void* end = slot.data ? std::memchr(slot.data, 0, record.dwAllocSize) : nullptr;
        if (end == nullptr)
        {
            reader.Fail("text allocation %u has no terminator", slot.number);
            *field = 0;
            return text;
        }
        const size_t length = size_t(static_cast<const uint8_t*>(end) - slot.data);
        text.Set(reinterpret_cast<const char*>(slot.data), length);
        // The interned pointer is recorded, not the address inside the package data, so other
        // references to this allocation resolve to the same interned text.
        slot.Assign(const_cast<char*>(text.m_sz));
    }
    slot.Finish();
    // Finish has to come first: until then the word may still hold an allocation number instead of
    // an address.
    text.m_sz = reinterpret_cast<const char*>(*field);
    return text;
}

void WriteGlobal(void* value, PackageFieldContext context)
{
    // The String::Global and the word are the same storage. The text pointer is passed by value,
    // so WriteText can overwrite the word and still read the text.
    auto* global = static_cast<String::Global*>(value);
    WriteText(*static_cast<PackageWriter*>(context.owner), static_cast<uint64_t*>(value), global->m_sz);
}

void ReadGlobal(void* value, PackageFieldContext context)
{
    auto* word = static_cast<uint64_t*>(value);
    String::Global text;
    if (uint32_t(*word) != 0)
        text = ReadText(*static_cast<PackageReader*>(context.owner), word);
    // A zero word and a failed read both end here, so the field holds the interned empty text
    // instead of an allocation number.
    if (text.IsEmpty())
        text.Set("");
    *static_cast<String::Global*>(value) = text;
}

void WriteGlobalID(void* value, PackageFieldContext context)
{
    auto* id = static_cast<int32_t*>(value);
    // An id without text is written as kNone, just like kNone itself, and takes no allocation.
    const char* text = *id == String::GlobalID::kNone ? nullptr : String::GlobalID::GetString(*id);
    if (text == nullptr)
    {
        *id = String::GlobalID::kNone;
        return;
    }
    // The field is only 32 bits wide while WriteText stores 64-bit values. Working on the field
    // directly would overwrite the four bytes after it; the allocation number is narrowed when it
    // is copied back.
    uint64_t word = 0;
    WriteText(*static_cast<PackageWriter*>(context.owner), &word, text);
    if (text[0] == '\0')
    {
        // The empty text still needs an allocation: a null reference would read as no text.
        word = reinterpret_cast<uint64_t>(text);
        AllocateResource(*static_cast<PackageWriter*>(context.owner), GetTypeInfo<char>(), &word, 1,
                         PackageAllocation::kTempData, 16);
    }
    *reinterpret_cast<uint32_t*>(value) = uint32_t(word);
}

void ReadGlobalID(void* value, PackageFieldContext context)
{
    auto* id = static_cast<uint32_t*>(value);
    // This value marks the absence of an id and stays as it is. It must be caught before the word
    // is taken for an allocation number.
    if (*id == 0xFFFFFFFFu)
        return;
    // ReadText leaves a full 64-bit address in the word, which would not fit the 32-bit field.
    uint64_t word = *id;
    String::Global text = ReadText(*static_cast<PackageReader*>(context.owner), &word);
    *reinterpret_cast<int32_t*>(value) = text.IsEmpty() ? String::GlobalID::kNone : text.GetID();
}

void WriteTypePointer(void* value, PackageFieldContext context)
{
    // The descriptor is fetched before WriteText replaces the same word with the number of its
    // name's allocation. A null descriptor is stored as 0.
    auto* type = *static_cast<const Reflection::TypeInfo**>(value);
    WriteText(*static_cast<PackageWriter*>(context.owner), static_cast<uint64_t*>(value),
              type ? type->name.m_sz : nullptr);
}

void ReadTypePointer(void* value, PackageFieldContext context)
{
    auto* word = static_cast<uint64_t*>(value);
    const Reflection::TypeInfo* type = nullptr;
    if (uint32_t(*word) != 0)
    {
        // This leaves the address of the name in the field, so the store at the end has to run on
        // every path to replace it with the descriptor or null.
        String::Global name = ReadText(*static_cast<PackageReader*>(context.owner), word);
        if (!name.IsEmpty())
            type = TypeRegistry::Instance().FindTypeInfo(name);
    }
    *static_cast<const Reflection::TypeInfo**>(value) = type;
}

void ClearBuffer(void* value, PackageFieldContext)
{
    // The bytes are overwritten without running a destructor, so nothing the buffer refers to is
    // released here.
    std::memset(value, 0, sizeof(Platform::MemoryBuffer));
}
} // namespace

namespace Detail
{
void RegisterBuiltInPackageHandlers()
{
    struct Row
    {
        const char* name;
        PackageHandlerFunction write;
        PackageHandlerFunction read;
    };
    // The buffer reads back empty: its bytes are not part of the package.
    static const Row kRows[] = {
        {"String::Global", &WriteGlobal, &ReadGlobal},
        {"String::GlobalID", &WriteGlobalID, &ReadGlobalID},
        {"const Reflection::TypeInfo*", &WriteTypePointer, &ReadTypePointer},
        {"Serialization::PackageMemoryBuffer", &ClearBuffer, &ClearBuffer},
    };
    // Handlers are registered under the type's name, so each string must match the name in the
    // type's descriptor exactly, including "const" and the asterisk.
    for (const Row& row : kRows)
    {
        GetSerializerRegistry().Register(row.name, MakePackageHandler(row.write));
        GetDeserializerRegistry().Register(row.name, MakePackageHandler(row.read));
    }
    // The results are dropped on purpose: asking for a descriptor builds it, and building the one
    // for the pointer type also registers its name, which a lookup by name depends on.
    GetTypeInfo<const Reflection::TypeInfo*>();
    GetTypeInfo<PackageMemoryBuffer>();
}
} // namespace Detail

const Reflection::TypeInfo* Descriptor<const Reflection::TypeInfo*, void>::Get()
{
    static const Reflection::TypeInfo* const s_pInfo = [] {
        static Reflection::TypeInfo s_info{};
        // The registry receives the function, not the descriptor, which is still unfilled here.
        // Calling Get from inside Register would re-enter the initialisation of s_pInfo, which is
        // undefined behaviour.
        TypeRegistry::Instance().Register("const Reflection::TypeInfo*", &Get);
        s_info.name = String::Global("const Reflection::TypeInfo*");
        s_info.size = 8;
        s_info.traits = Reflection::TRAIT_POINTER;
        // The table is finished without fields: the pointer is handled as a whole by the two
        // handlers registered under its name.
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }();
    return s_pInfo;
}
} // namespace Serialization
