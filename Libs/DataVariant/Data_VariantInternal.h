#pragma once
// Shared pieces of the variant library's sources; not for use outside Libs/DataVariant.
#include <string>

#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_VariantContainer.h"

namespace Data
{
namespace Detail
{
// Arrays read from a stream that cannot tell its size are refused above this.
inline constexpr uint64_t kMaxUnsizedArrayBytes = 64ull << 20;
// Smallest encodings, used to refuse counts a sized stream cannot hold.
inline constexpr uint64_t kMinVariantBytes = 8;       // word, element size
inline constexpr uint64_t kMinTypedVariantBytes = 12; // code, flag word, word, element size

// Container objects are kept in payloads as VariantContainer pointers.
inline void* ContainerToPayload(VariantContainer* container)
{
    return container;
}
inline VariantContainer* PayloadToContainer(void* payload)
{
    return static_cast<VariantContainer*>(payload);
}

// The container flag that belongs to a code, 0 for codes that are not containers.
uint32_t ContainerFlagForCode(uint16_t code);
bool IsContainerCode(uint16_t code);

// Reads the count-and-flags word, element size and content. code is the typed form's code
// (checked against the flags), or -1 for the untyped form.
bool ReadVariantBody(Serialization::InputStream& stream, Variant& value, int32_t code, TypedVariantManager* manager,
                     uint32_t depth);
bool WriteVariantBody(Serialization::OutputStream& stream, const Variant& value);
// True when a sized stream can hold count entries of at least minBytes each.
bool CountFits(Serialization::InputStream& stream, uint64_t count, uint64_t minBytes);

void AppendVariantText(std::string& out, uint16_t code, const Variant& value);
void AppendMapText(std::string& out, const TypedVariantMap& map);
void AppendVectorText(std::string& out, const TypedVariantVector& vector);
void AppendVectorMapText(std::string& out, const TypedVariantVectorMap& map);
String::BasicT<char> MakeEngineString(const std::string& text);

// Deep copy of one container entry into dest with the destination's manager.
void CopyEntry(TypedVariant& dest, const TypedVariant& source, TypedVariantManager* manager);
// Whether a scalar store changes the value (the setters notify only then).
bool ScalarDiffers(const TypedVariant& old, uint16_t type, const Variant::Payload& payload);
// Stores a scalar into an existing value after releasing it.
void StoreScalar(TypedVariant& slot, uint16_t type, const Variant::Payload& payload, bool wide,
                 TypedVariantManager* manager);
// SetData on an existing value (see the keyed containers). False when memory is short.
bool StoreData(TypedVariant& slot, uint16_t type, const void* data, uint32_t elementSize, uint32_t count,
               uint32_t flags, TypedVariantManager* manager);
} // namespace Detail
} // namespace Data
