// Descriptors and package handlers of the pointer and container wrappers: "T*", ptr64<T>,
// Ptr64Support::Storage<T>, LinearAlloc::LinearBlock<T> and Types::Vector<T, A>.
#include <cstdio>
#include <cstring>

#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"
#include "Serialization/Package/Vector.h"

namespace Serialization
{
namespace Detail
{
// Uses a fixed buffer: text beyond 255 characters is cut, whereas FormatTwo measures its text
// first.
String::Global FormatPair(const char* format, int a, int b)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return String::Global(buffer);
}

namespace
{
String::Global FormatTwo(const char* format, const char* a, const char* b)
{
    // The first pass writes nothing and only returns the length, without the terminator; hence the
    // + 1 in the allocation and in the second pass.
    const int length = std::snprintf(nullptr, 0, format, a, b);
    if (length < 0)
        return String::Global("");
    char* text = static_cast<char*>(Platform::Allocate(size_t(length) + 1));
    if (text == nullptr)
        return String::Global("");
    std::snprintf(text, size_t(length) + 1, format, a, b);
    String::Global name(text, size_t(length));
    Platform::Free(text);
    return name;
}

// A construct function receives the storage but no size, so each size needs its own function. The
// 16 has to match info.size in BuildBlockDescriptor, as the 24 below does in
// BuildVectorDescriptor.
void ZeroFill16(void* storage)
{
    std::memset(storage, 0, 16);
}

void ZeroFill24(void* storage)
{
    std::memset(storage, 0, 24);
}
} // namespace

// Describes a wrapper as a record with one field at offset 0. `info` is filled in place and its
// address returned, so it must live as long as the descriptor is used.
const Reflection::TypeInfo* BuildWrapperDescriptor(Reflection::TypeInfo& info, const char* format,
                                                   const char* elementName, TypeProvider self,
                                                   const Reflection::TypeInfo* fieldType, const char* fieldName,
                                                   uint32_t size, Reflection::ConstructFunction construct)
{
    String::Global name = FormatName(format, elementName, 0);
    // The registry is given the provider function, not `info`, which is still unfilled at this
    // point.
    TypeRegistry::Instance().Register(name, self);
    info.name = name;
    info.size = size;
    info.construct = construct;
    FieldTableBuilder builder;
    builder.AddField(fieldType, fieldName, 0, nullptr, 0);
    builder.Finish(info);
    return &info;
}

// The pointer takes bytes 0 to 7 and the count 8 to 11; the last 4 of the 16 bytes are padding and
// get no field.
const Reflection::TypeInfo* BuildBlockDescriptor(Reflection::TypeInfo& info, const char* elementName, TypeProvider self,
                                                 const Reflection::TypeInfo* pointer, const Reflection::TypeInfo* count)
{
    String::Global name = FormatName("LinearAlloc::LinearBlock<%s>", elementName, 0);
    TypeRegistry::Instance().Register(name, self);
    info.name = name;
    info.size = 16;
    info.construct = &ZeroFill16;
    FieldTableBuilder builder;
    builder.AddField(pointer, "pBlock", 0, nullptr, 0);
    builder.AddField(count, "nElements", 8, nullptr, 0);
    builder.Finish(info);
    return &info;
}

// One name keys the type registry and both handler registries, so each pair of element and policy
// gets its own handlers. The 24 bytes are the 16-byte block, the count at 16 and 4 bytes of
// padding without a field.
const Reflection::TypeInfo* BuildVectorDescriptor(Reflection::TypeInfo& info, const char* elementName,
                                                  const char* policyName, TypeProvider self,
                                                  const Reflection::TypeInfo* block, const Reflection::TypeInfo* count,
                                                  PackageHandlerFunction write, PackageHandlerFunction read)
{
    String::Global name = FormatTwo("Types::Vector<%s, %s>", elementName, policyName);
    TypeRegistry::Instance().Register(name, self);
    GetSerializerRegistry().Register(name, MakePackageHandler(write));
    GetDeserializerRegistry().Register(name, MakePackageHandler(read));
    info.name = name;
    info.size = 24;
    info.construct = &ZeroFill24;
    FieldTableBuilder builder;
    builder.AddField(block, "m_kBlock", 0, nullptr, 0);
    builder.AddField(count, "m_nCurrSize", 16, nullptr, 0);
    builder.Finish(info);
    return &info;
}

void RegisterPointerHandlers(String::Global name, PackageHandlerFunction write, PackageHandlerFunction read)
{
    GetSerializerRegistry().Register(name, MakePackageHandler(write));
    GetDeserializerRegistry().Register(name, MakePackageHandler(read));
}

namespace
{
// Resolves `count` objects of `type` at `objects`, one nesting level deeper.
void ResolveElements(PackageReader& reader, uint8_t* objects, const Reflection::TypeInfo* type, uint64_t count)
{
    // A type without a plan has nothing to resolve, so it returns before the depth is counted.
    const ReaderPlan* plan = FindTypeHandler(type);
    if (plan == nullptr || count == 0)
        return;
    // Counted before the test and taken back on both ways out, so the depth stays balanced after a
    // failure too. Exactly kMaxDepth nested calls pass; the next one fails.
    if (++reader.depth > PackageReader::kMaxDepth)
    {
        reader.Fail("pointers nest deeper than %u levels", PackageReader::kMaxDepth);
        --reader.depth;
        return;
    }
    PackageManager::Get().ResolveObjects(reader, objects, type->size, count, plan);
    --reader.depth;
}
} // namespace

void WritePointerField(void* field, const PackageFieldContext& context, TypeProvider pointee)
{
    // The owner is untyped and cast unchecked: write handlers must run under a PackageWriter, read
    // handlers under a PackageReader.
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    const Reflection::TypeInfo* type = pointee();
    if (void* copy = AllocateResource(writer, type, field, 1, PackageAllocation::kTempData, 16))
        SerializeResource(writer, copy, type);
}

// Takes the allocation behind the field, in place or as a copy, resolves the objects in it and
// finishes the slot. When slot.done is already set, copying and resolving are skipped and only
// Finish runs.
void ReadPointerField(void* field, const PackageFieldContext& context, TypeProvider pointee)
{
    auto& reader = *static_cast<PackageReader*>(context.owner);
    const Reflection::TypeInfo* type = pointee();
    ResourceSlot slot(reader, field);
    if (!slot.Expect(type, 0))
        return;
    if (!slot.done && slot.elementCount == 0)
    {
        // Nothing in it would be resolved, yet a package-block object would be used in place.
        reader.Fail("allocation %u holds no %s", slot.number, type->name.m_sz);
        slot.Assign(nullptr);
        return;
    }
    if (!slot.done)
    {
        // The stored object may be of a derived type, and the allocation an array: take all of it.
        const Reflection::TypeInfo* stored = slot.GetType();
        // Widened before multiplying: 65536 elements of 65536 bytes would wrap to 0 in 32 bits,
        // and the copy below would be skipped.
        const uint64_t bytes = uint64_t(slot.elementCount) * stored->size;
        uint8_t* object = nullptr;
        if (slot.inPackageBlock)
        {
            object = static_cast<uint8_t*>(slot.Commit());
        }
        else if (bytes != 0)
        {
            object = static_cast<uint8_t*>(reader.AllocateObject(bytes));
            if (object == nullptr)
            {
                reader.Fail("out of memory copying allocation %u", slot.number);
                slot.Finish();
                return;
            }
            slot.CopyIn(object, bytes);
        }
        // Runs after the bytes are in their final place, because handlers such as ReadVectorField
        // rewrite the fields where they lie. It uses the stored type, whose size may differ from
        // that of the field's pointee.
        if (object != nullptr)
            ResolveElements(reader, object, stored, slot.elementCount);
    }
    slot.Finish();
}

// The elements lie inside the owning object, so nothing is allocated for them. The loop stops at
// the first writer failure.
void WriteFixedArrayField(void* field, const PackageFieldContext& context, TypeProvider element, uint32_t count)
{
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    const Reflection::TypeInfo* type = element();
    for (uint32_t i = 0; i < count && !writer.HasFailed(); ++i)
        SerializeResource(writer, static_cast<uint8_t*>(field) + uint64_t(i) * type->size, type);
}

void ReadFixedArrayField(void* field, const PackageFieldContext& context, TypeProvider element, uint32_t count)
{
    auto& reader = *static_cast<PackageReader*>(context.owner);
    ResolveElements(reader, static_cast<uint8_t*>(field), element(), count);
}

namespace
{
// Raw view of any Types::Vector, which lets one untemplated handler serve every element type. It
// must match that layout: pointer at 0, capacity at 8, count at 16.
struct VectorWords
{
    uint64_t block;
    uint32_t capacity;
    uint32_t padding;
    uint32_t count;
    uint32_t padding2;
};
static_assert(sizeof(VectorWords) == 24, "vector words");
} // namespace

void WriteVectorField(void* field, const PackageFieldContext& context, TypeProvider element)
{
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    auto* v = static_cast<VectorWords*>(field);
    const Reflection::TypeInfo* type = element();
    // Spare capacity is not stored: a vector of 5 elements with room for 16 is written as 5 and 5,
    // and only 5 elements are allocated.
    v->capacity = v->count;
    // Either sign of emptiness clears all three words, so a count never goes out without an array,
    // nor an array without a count.
    if (v->count == 0 || v->block == 0)
    {
        v->block = 0;
        v->capacity = v->count = 0;
        return;
    }
    // Asks for 16-byte alignment, the least that Vector::Reserve uses, and for the package block,
    // where WritePointerField asks for temp data.
    auto* copy = static_cast<uint8_t*>(
        AllocateResource(writer, type, &v->block, v->count, PackageAllocation::kPackageBlock, 16));
    if (copy != nullptr)
    {
        for (uint32_t i = 0; i < v->count && !writer.HasFailed(); ++i)
            SerializeResource(writer, copy + uint64_t(i) * type->size, type);
    }
}

void ReadVectorField(void* field, const PackageFieldContext& context, TypeProvider element)
{
    auto& reader = *static_cast<PackageReader*>(context.owner);
    auto* v = static_cast<VectorWords*>(field);
    const Reflection::TypeInfo* type = element();
    // Only the low 32 bits decide: a stored word of 0x100000000 counts as null, and the whole word
    // is then cleared.
    if (uint32_t(v->block) == 0)
    {
        v->block = 0;
        v->capacity = v->count = 0;
        return;
    }
    ResourceSlot slot(reader, &v->block);
    // The allocation was already settled as null, so the counts are cleared to keep the vector
    // from claiming elements it lacks.
    if (slot.done && slot.pointer == nullptr)
    {
        v->capacity = v->count = 0;
        return;
    }
    // Compares descriptor addresses, which works because each Descriptor hands out one static
    // TypeInfo. An allocation without a type fails here too.
    if (slot.GetType() != type)
    {
        // Elements are stepped by the running element size: only the exact type will do.
        reader.Fail("vector allocation %u is a %s where a %s is expected", slot.number,
                    slot.GetType() ? slot.GetType()->name.m_sz : "?", type->name.m_sz);
        v->block = 0;
        v->capacity = v->count = 0;
        return;
    }
    // A smaller count is fine, since vectors may share an allocation: over 8 elements, a count of
    // 3 passes and 9 fails.
    if (v->count > slot.elementCount)
    {
        reader.Fail("vector of %u elements over allocation %u of %u", v->count, slot.number, slot.elementCount);
        v->block = 0;
        v->capacity = v->count = 0;
        return;
    }
    if (!slot.done)
    {
        // The whole allocation is taken, so every vector that shares it stays in bounds.
        const uint64_t bytes = uint64_t(slot.elementCount) * type->size;
        uint8_t* array = nullptr;
        if (slot.inPackageBlock)
        {
            array = static_cast<uint8_t*>(slot.Commit());
        }
        else if (bytes != 0)
        {
            array = static_cast<uint8_t*>(reader.AllocateObject(bytes));
            if (array == nullptr)
            {
                reader.Fail("out of memory copying allocation %u", slot.number);
                slot.Finish();
                return;
            }
            slot.CopyIn(array, bytes);
        }
        if (array != nullptr)
            ResolveElements(reader, array, type, slot.elementCount);
    }
    slot.Finish();
    // Set to the vector's own count, not the allocation's: with 3 of 8 shared elements the
    // capacity is 3, so the next PushBack moves to a new array instead of writing over the fourth
    // element.
    v->capacity = v->count;
}
} // namespace Detail

// This text becomes part of the reflected name of every vector with this policy, so changing it
// changes the key its type and handlers are registered under.
const char* PolicyName<LinearAlloc::DefaultPackage>::Get()
{
    static const String::Global s_name("Types::LinearAlloc::DefaultPackage");
    return s_name.m_sz;
}
} // namespace Serialization
