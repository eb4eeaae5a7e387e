// The package string's descriptor and handlers.
#include "Serialization/Package/PackageString.h"

#include <cstring>
#include <new>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/LinearAlloc.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"
#include "Serialization/StringEncoding.h"

namespace Serialization
{
namespace
{
// The capacity and length words in front of the characters. A string field points past them, while
// allocations and resolved[] refer to the start of the block.
constexpr uint32_t kHeaderBytes = sizeof(String::BasicHeader);

void ConstructEmpty(void* storage)
{
    if (storage != nullptr)
        ::new (storage) String::BasicT<char>();
}

String::Global ComposeName()
{
    // The allocator part, then the encoding's enum name, each interned on the way.
    const char* allocator = PolicyName<StaticPackageAllocator<Platform::StaticHeapAllocator<5, 0>>>::Get();
    String::Global encoding;
    EnumToString(encoding, String::ASCII, GetEnumTable<String::Encoding>());
    String::Global name;
    name.Format("String::BasicT<%s, %s>", allocator, encoding.m_sz);
    return name;
}

// An empty string is never left as a null pointer: the field gets the address of the shared empty
// string.
void SetEmpty(uint64_t* field)
{
    *field = reinterpret_cast<uint64_t>(EXP_GetEmptyBasicString());
}

// The common string: a text of the package block that no field took yet, read where it lies
// with the same checks as through a slot. False leaves everything as it was for the slot.
bool ReadFreshBlockString(PackageReader& reader, uint64_t* word)
{
    // The caller has already handled 0, which would wrap to a huge index below, and numbers with
    // high bits set.
    const uint64_t number = *word;
    if (number > reader.allocationCount || reader.HasFailed())
        return false;
    const uint32_t index = uint32_t(number) - 1;
    const PackageAllocation& record = reader.allocations[index];
    // Array elements, links by name, temp data and blocks already taken go to the slot path, which
    // resolves them or reports why not. The size test guarantees that the header and at least a
    // closing zero can be read.
    if (reader.resolved[index] != nullptr || record.byStripe != PackageAllocation::kPackageBlock ||
        record.byAllocType != PackageAllocation::kStored || record.wParentAlloc != 0 ||
        record.dwAllocSize < kHeaderBytes + 1 || reader.types[index] != GetTypeInfo<char>())
        return false;
    uint8_t* block = reader.packageBlock->Data() + record.dwOffset;
    String::BasicHeader header;
    std::memcpy(&header, block, kHeaderBytes);
    // Five characters need 5 + 8 + 1 = 14 bytes, with the zero at block[13]. The sum is made in 64
    // bits so that a huge length cannot wrap and pass, and it is tested before the length is used
    // as an index.
    if (uint64_t(header.length) + kHeaderBytes + 1 > record.dwAllocSize || block[kHeaderBytes + header.length] != 0)
        return false;
    // Records the start of the block, not the characters, just as a slot would. The next field
    // with this number then finds it through ResourceSlot and adds the header itself.
    reader.resolved[index] = block;
    // A length of 5 gives a capacity of 6: the characters and their zero.
    const String::BasicHeader trusted{header.length + 1, header.length};
    std::memcpy(block, &trusted, kHeaderBytes);
    reader.owned[index] |= PackageReader::kPackageStringBlock;
    *word = reinterpret_cast<uint64_t>(block + kHeaderBytes);
    return true;
}
} // namespace

const Reflection::TypeInfo* Descriptor<String::BasicT<char>, void>::Get()
{
    static const Reflection::TypeInfo* const s_pInfo = [] {
        static Reflection::TypeInfo s_info{};
        const Reflection::TypeInfo* text = GetTypeInfo<ptr64<char>>();
        const String::Global name = ComposeName();
        TypeRegistry::Instance().Register(name, &Get);
        // m_sz points kHeaderBytes into its allocation, so the type has handlers of its own, which
        // step back over the header when writing and forward again when reading.
        Detail::RegisterPointerHandlers(name, &WritePackageString, &ReadPackageString);
        s_info.name = name;
        s_info.size = sizeof(String::BasicT<char>);
        s_info.construct = &ConstructEmpty;
        Detail::FieldTableBuilder builder;
        builder.AddField(text, "m_sz", 0, nullptr, 0);
        builder.Finish(s_info);
        return &s_info;
    }();
    return s_pInfo;
}

uint32_t PackageString::GetHash(const ptr64<String::BasicT<char>>& string)
{
    // A null pointer hashes to 0 instead of being followed.
    return string ? Platform::HashString(string->c_str()) : 0;
}

void WritePackageString(void* field, PackageFieldContext context)
{
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    auto* word = static_cast<uint64_t*>(field);
    const char* chars = reinterpret_cast<const char*>(*word);
    String::BasicHeader header{};
    if (chars != nullptr)
        std::memcpy(&header, chars - kHeaderBytes, kHeaderBytes);
    // Null and empty strings are both stored as 0, so a null string comes back as the shared empty
    // one.
    if (chars == nullptr || header.length == 0)
    {
        *word = 0;
        return;
    }
    // The byte count passed below is a 32-bit sum of the length, 8 header bytes and the zero, so
    // the longest length that does not wrap is 4294967286.
    if (header.length > UINT32_MAX - kHeaderBytes - 1)
    {
        writer.Fail("a package string of %u characters is too long", header.length);
        *word = 0;
        return;
    }
    // The block from the header on; the characters are written once however many fields share them.
    *word = reinterpret_cast<uint64_t>(chars - kHeaderBytes);
    // The element type is char, so the count is in bytes: 14 for five characters.
    // ReadPackageString checks for this same type.
    auto* copy = static_cast<uint8_t*>(AllocateResource(
        writer, GetTypeInfo<char>(), word, header.length + kHeaderBytes + 1, PackageAllocation::kPackageBlock, 4));
    if (copy != nullptr)
    {
        // The source string may have more capacity than was copied, so the header is rewritten to
        // match the stored block.
        const String::BasicHeader stored{header.length + 1, header.length};
        std::memcpy(copy, &stored, kHeaderBytes);
        copy[kHeaderBytes + header.length] = 0;
    }
}

void ReadPackageString(void* field, PackageFieldContext context)
{
    auto& reader = *static_cast<PackageReader*>(context.owner);
    auto* word = static_cast<uint64_t*>(field);
    // Must come before the slot, which keeps only the low 32 bits: 0x100000001 would otherwise
    // pass as allocation 1.
    if ((*word >> 32) != 0)
    {
        reader.Refuse("a package string reference %llu has high bits set", static_cast<unsigned long long>(*word));
        SetEmpty(word);
        return;
    }
    if (*word == 0)
    {
        SetEmpty(word);
        return;
    }
    if (ReadFreshBlockString(reader, word))
        return;
    ResourceSlot slot(reader, field);
    // The slot has already nulled the field, because the number is out of range or the load has
    // failed; a string field needs the empty string instead.
    if (slot.number == 0)
    {
        SetEmpty(word);
        return;
    }
    const uint32_t index = slot.number - 1;
    if (slot.done)
    {
        // Only a block an earlier string field took is a string: anything else has no header.
        if (slot.pointer != nullptr && (reader.owned[index] & PackageReader::kPackageStringBlock) != 0)
        {
            *word = reinterpret_cast<uint64_t>(static_cast<uint8_t*>(slot.pointer) + kHeaderBytes);
            return;
        }
        // A refusal, not a failure: this field becomes empty and the load goes on.
        reader.Refuse("allocation %u is not a package string", slot.number);
        SetEmpty(word);
        return;
    }
    const PackageAllocation& record = reader.allocations[index];
    String::BasicHeader header{};
    const bool isText = slot.GetType() == GetTypeInfo<char>() && record.wParentAlloc == 0 &&
                        record.byAllocType == PackageAllocation::kStored && slot.data != nullptr;
    // In an allocation under 9 bytes the header is not read and stays zero, so the refusal below
    // reports 0 characters.
    if (isText && record.dwAllocSize >= kHeaderBytes + 1)
        std::memcpy(&header, slot.data, kHeaderBytes);
    // Capacity, length, the characters and their zero, all inside the allocation.
    const bool fits = isText && record.dwAllocSize >= kHeaderBytes + 1 &&
                      uint64_t(header.length) + kHeaderBytes + 1 <= record.dwAllocSize &&
                      slot.data[kHeaderBytes + header.length] == 0;
    if (!fits)
    {
        if (!isText)
            reader.Refuse("allocation %u is a %s where a package string is expected", slot.number,
                          slot.GetType() ? slot.GetType()->name.m_sz : "?");
        else
            reader.Refuse("package string allocation %u: %u characters and a zero do not fit in %u bytes", slot.number,
                          header.length, record.dwAllocSize);
        // Assign writes null into the field, so SetEmpty has to come after it. resolved[] stays
        // null too, and another field with this number goes through the same checks again.
        slot.Assign(nullptr);
        SetEmpty(word);
        return;
    }
    uint8_t* block = nullptr;
    // Cannot wrap: the same sum was found above to fit in dwAllocSize.
    const uint32_t bytes = header.length + kHeaderBytes + 1;
    if (slot.inPackageBlock)
    {
        block = static_cast<uint8_t*>(slot.Commit());
    }
    else
    {
        // Only the text is copied: the stored capacity word is not trusted for a size.
        block = static_cast<uint8_t*>(reader.AllocateObject(bytes));
        // Running out of memory fails the whole load, unlike the refusals above. Finish closes the
        // slot with null before the field is set to the empty string.
        if (block == nullptr)
        {
            reader.Fail("out of memory copying package string %u", slot.number);
            slot.Finish();
            SetEmpty(word);
            return;
        }
        slot.CopyIn(block, bytes);
    }
    // The capacity says what the block really holds, whatever the file claimed.
    const String::BasicHeader trusted{header.length + 1, header.length};
    std::memcpy(block, &trusted, kHeaderBytes);
    // Tells later string fields that this block has a checked header. Commit or CopyIn left the
    // start of the block in both the field and resolved[]; only the field is moved on to the
    // characters.
    reader.owned[index] |= PackageReader::kPackageStringBlock;
    *word = reinterpret_cast<uint64_t>(block + kHeaderBytes);
}
} // namespace Serialization
