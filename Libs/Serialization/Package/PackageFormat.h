/*
 * The structs here mirror stored bytes, so member order, widths and padding are part of the
 * format, and the assertions stop the build when a size or a checked offset moves. The preamble
 * and header describe the package as a whole, while each allocation record places one run of
 * elements in a stripe. Fields elsewhere refer to those records by number, counted from 1, with 0
 * for null. The reflection entries at the end describe the preamble and the two record types to
 * the serializer.
 */
#pragma once
// The stored records of a binary serialization package: preamble, header with its stripes,
// allocation records and resource descriptors. Little-endian, 64-bit layouts.
#include <cstddef>
#include <cstdint>

#include "Serialization/Reflect.h"
#include "Types/String/Global.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packages are read on little-endian hosts");

namespace Serialization
{
struct PackagePreamble
{
    static constexpr uint32_t kCurrentVersion = 5;
    static constexpr uint32_t kOldestVersion = 4;

    // The default of 0 lies below kOldestVersion, so whoever fills a preamble has to set the
    // version; the other defaults already describe this layout.
    uint32_t uiPackageVersion = 0;
    uint16_t uiSizeOfVoidPointer = 8;
    uint16_t uiAlignOf64BitStructure = 8;
    uint32_t uiSizeOfPackageHeader = 72;
    // Read in the opposite byte order, a stored 1 would appear as 0x01000000.
    uint32_t uiEndianField = 1;
};
static_assert(sizeof(PackagePreamble) == 16 && offsetof(PackagePreamble, uiSizeOfVoidPointer) == 4 &&
                  offsetof(PackagePreamble, uiAlignOf64BitStructure) == 6 &&
                  offsetof(PackagePreamble, uiSizeOfPackageHeader) == 8 &&
                  offsetof(PackagePreamble, uiEndianField) == 12,
              "preamble layout");

struct PackageHeader
{
    struct StripeInfo
    {
        uint32_t uiStart = 0;
        uint32_t uiSize = 0;
    };
    // The values index the stripes array, so their order is part of the format. Swapping two of
    // them would pass every assertion and still misread existing packages.
    enum Stripe : uint32_t
    {
        kResourceLinkerDataStripe,
        kPackageBlockStripe,
        kTempDataStripe,
        kTypeInfoStripe,
        kRootTypeName,
        kStripeCount
    };

    // Five entries of 8 bytes put the next field at 40, and eight 32-bit fields bring the header
    // to 72. A further stripe would move all of those fields by 8.
    StripeInfo stripes[kStripeCount];
    uint32_t uiLinkerDataOffset = 0;
    uint32_t uiResourceListOffset = 0;
    uint32_t uiLargestResource = 0;
    uint32_t uiSecondLargestResource = 0;
    uint32_t uiPackageBlockAlignment = 16;
    uint32_t uiSizeOfTypeInfoStripe = 48;
    // This default and the next repeat the sizes asserted for PackageAllocation and
    // ResourceAllocationDesc, and have to change together with them.
    uint32_t uiSizeOfPackageAllocation = 40;
    uint32_t uiSizeOfResourceAllocationDesc = 16;
};
static_assert(sizeof(PackageHeader::StripeInfo) == 8, "stripe info layout");
static_assert(sizeof(PackageHeader) == 72 && offsetof(PackageHeader, stripes) == 0 &&
                  offsetof(PackageHeader, uiLinkerDataOffset) == 40 &&
                  offsetof(PackageHeader, uiResourceListOffset) == 44 &&
                  offsetof(PackageHeader, uiLargestResource) == 48 &&
                  offsetof(PackageHeader, uiSecondLargestResource) == 52 &&
                  offsetof(PackageHeader, uiPackageBlockAlignment) == 56 &&
                  offsetof(PackageHeader, uiSizeOfTypeInfoStripe) == 60 &&
                  offsetof(PackageHeader, uiSizeOfPackageAllocation) == 64 &&
                  offsetof(PackageHeader, uiSizeOfResourceAllocationDesc) == 68,
              "header layout");

struct PackageAllocation
{
    // These values are not indices into PackageHeader::stripes: the package block is 0 here but 1
    // there, and temp data is 1 here but 2 there. A kNoData record has no bytes in either stripe,
    // so its offset must not be followed.
    enum : uint8_t
    {
        kPackageBlock = 0,
        kTempData = 1,
        kNoData = 255
    };
    enum : uint8_t
    {
        kStored = 0,
        kLinkedByName = 1
    };

    uint8_t byStripe = 0;
    uint8_t byAllocType = 0;
    // Fills bytes 2 to 5, so that the parent number ends at the 8-byte boundary where dwOffset
    // starts.
    uint8_t byPadding[4] = {};
    // Nonzero when the allocation lies inside another one; ReadText and FindNamedClass both refuse
    // stored text of that kind.
    uint16_t wParentAlloc = 0;
    // Counted from the start of the stripe that byStripe selects, not from the start of the
    // package.
    uint32_t dwOffset = 0;
    uint32_t dwAllocSize = 0;
    uint32_t dwElementCount = 0;
    uint32_t dwPadding = 0;
    // For an object stored through a dynamic pointer, this is the number of the text allocation
    // with its class name. FindNamedClass accepts it only when the upper 32 bits are 0 and the
    // number is at most the allocation count.
    uint64_t qwUserData = 0;
    // Takes 8 bytes from offset 32, which completes the 40 bytes of the record.
    String::Global sTypeName;
};
static_assert(sizeof(PackageAllocation) == 40 && offsetof(PackageAllocation, byAllocType) == 1 &&
                  offsetof(PackageAllocation, byPadding) == 2 && offsetof(PackageAllocation, wParentAlloc) == 6 &&
                  offsetof(PackageAllocation, dwOffset) == 8 && offsetof(PackageAllocation, dwAllocSize) == 12 &&
                  offsetof(PackageAllocation, dwElementCount) == 16 && offsetof(PackageAllocation, qwUserData) == 24 &&
                  offsetof(PackageAllocation, sTypeName) == 32,
              "allocation record layout");

// Four 32-bit fields without gaps give the 16 bytes announced by uiSizeOfResourceAllocationDesc.
struct ResourceAllocationDesc
{
    uint32_t dwOffset = 0;
    uint32_t dwSize = 0;
    uint32_t dwTypeIndex = 0;
    uint32_t dwShareId = 0;
};
static_assert(sizeof(ResourceAllocationDesc) == 16 && offsetof(ResourceAllocationDesc, dwSize) == 4 &&
                  offsetof(ResourceAllocationDesc, dwTypeIndex) == 8 &&
                  offsetof(ResourceAllocationDesc, dwShareId) == 12,
              "resource descriptor layout");

// Most resource type names one package may list.
inline constexpr uint32_t kMaxResourceTypes = 16;
} // namespace Serialization

AUREVANT_REFLECT(Serialization::PackagePreamble, void,
                 AUREVANT_FIELD(uiPackageVersion) AUREVANT_FIELD(uiSizeOfVoidPointer)
                     AUREVANT_FIELD(uiAlignOf64BitStructure) AUREVANT_FIELD(uiSizeOfPackageHeader)
                         AUREVANT_FIELD(uiEndianField))
AUREVANT_REFLECT(Serialization::PackageAllocation, void,
                 AUREVANT_FIELD(byStripe) AUREVANT_FIELD(byAllocType) AUREVANT_FIELD(byPadding)
                     AUREVANT_FIELD(wParentAlloc) AUREVANT_FIELD(dwOffset) AUREVANT_FIELD(dwAllocSize)
                         AUREVANT_FIELD(dwElementCount) AUREVANT_FIELD(qwUserData) AUREVANT_FIELD(sTypeName))
AUREVANT_REFLECT(Serialization::ResourceAllocationDesc, void,
                 AUREVANT_FIELD(dwOffset) AUREVANT_FIELD(dwSize) AUREVANT_FIELD(dwTypeIndex) AUREVANT_FIELD(dwShareId))
