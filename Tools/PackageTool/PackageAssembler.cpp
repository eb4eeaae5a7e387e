/*
 * Turns an object in memory, described by its type info, into the bytes of one package. A
 * PackageWriter first walks the object and gathers its allocations in arenas; the assembler then
 * lays these out one after another as stripes, noting each one's offset and size in the header. A
 * type-info stripe, when asked for, is itself a package made by a recursive call. Failures of the
 * writer come back as false with a message.
 */
#include "PackageTool/PackageAssembler.h"

#include <cstring>

#include "Serialization/Package/PackageWriter.h"
#include "Serialization/Package/TypeCollector.h"
#include "Serialization/Package/TypeInfoStripe.h"

namespace PackageTool
{
namespace
{
// Works for any non-zero a, not just powers of two: AlignUp(20, 16) is 35 / 16 * 16 = 32, and 32
// stays 32.
uint64_t AlignUp(uint64_t v, uint64_t a)
{
    return (v + a - 1) / a * a;
}

// Grows out when needed but never shrinks it; gaps left by alignment are filled with zeros. An
// empty vector may hand in a null pointer, so a size of zero skips the copy.
void Place(std::vector<uint8_t>& out, uint64_t position, const void* bytes, uint64_t size)
{
    if (out.size() < position + size)
        out.resize(position + size);
    if (size)
        std::memcpy(out.data() + position, bytes, size);
}
} // namespace

// Reserves room for the whole array in the package block, then serializes the elements one by one
// into that copy, type->size bytes apart. A null or empty array writes nothing.
void WriteArrayFirst(Serialization::PackageWriter& writer, const void* elements, const Reflection::TypeInfo* type,
                     uint32_t count)
{
    using namespace Serialization;
    uint64_t word = reinterpret_cast<uintptr_t>(elements);
    if (count == 0 || word == 0)
        return;
    auto* copy =
        static_cast<uint8_t*>(AllocateResource(writer, type, &word, count, PackageAllocation::kPackageBlock, 16));
    // A failure ends the loop without a return value; it stays in the writer, where the caller has
    // to look for it.
    for (uint32_t i = 0; copy != nullptr && i < count && !writer.HasFailed(); ++i)
        SerializeResource(writer, copy + uint64_t(i) * type->size, type);
}

bool AssemblePackage(std::vector<uint8_t>& out, const void* root, const Reflection::TypeInfo* type,
                     const AssembleOptions& options, std::string* error)
{
    using namespace Serialization;
    out.clear();
    TypeCollector collector;
    PackageWriter writer(options.context, &collector);
    // Runs ahead of WriteRoot, so the hook can put data into the writer before the root is walked.
    if (options.prepare)
        options.prepare(writer);
    writer.WriteRoot(root, type);
    writer.Finish();
    // Tested before anything is placed, so out is still empty on this return.
    if (writer.HasFailed())
    {
        if (error)
            *error = writer.GetError();
        return false;
    }

    std::vector<uint8_t> nested;
    if (options.typeInfoStripe)
    {
        TypeInfoStripe stripe{};
        collector.BuildStripe(stripe, true);
        AssembleOptions inner;
        // Stops the recursion after one level.
        inner.typeInfoStripe = false;
        const bool ok = AssemblePackage(nested, &stripe, GetTypeInfo<TypeInfoStripe>(), inner, error);
        // Released before ok is tested, so both outcomes free it; nested already holds its own
        // bytes.
        stripe.Release();
        if (!ok)
            return false;
    }

    PackagePreamble preamble;
    preamble.uiPackageVersion = PackagePreamble::kCurrentVersion;
    PackageHeader header;
    // Leaves room for the preamble and header, which are copied in at the end, once every stripe
    // is known.
    uint64_t position = AlignUp(sizeof(preamble) + sizeof(header), 16);

    // Temp data: the root and stripe-1 allocations, then the allocation table.
    PackageArena& temp = writer.GetStripe(PackageAllocation::kTempData);
    // Relative to the temp stripe, not the file: 100 bytes of temp data put the allocation table
    // at 112.
    const uint32_t linkerOffset = uint32_t(AlignUp(temp.GetTotal(), 16));
    const uint32_t tempSize = linkerOffset + writer.GetRecordCount() * uint32_t(sizeof(PackageAllocation));
    std::vector<uint8_t> tempBytes(tempSize, 0);
    temp.CopyTo(tempBytes.data());
    // Record numbers start at 1, so record n goes into slot n - 1.
    for (uint32_t n = 1; n <= writer.GetRecordCount(); ++n)
    {
        PackageAllocation record;
        writer.GetStoredRecord(n, record);
        std::memcpy(tempBytes.data() + linkerOffset + (n - 1) * sizeof(PackageAllocation), &record, sizeof(record));
    }
    header.stripes[PackageHeader::kTempDataStripe] = {uint32_t(position), tempSize};
    header.uiLinkerDataOffset = linkerOffset;
    Place(out, position, tempBytes.data(), tempSize);
    position += tempSize;

    PackageArena& block = writer.GetStripe(PackageAllocation::kPackageBlock);
    header.uiPackageBlockAlignment = writer.GetPackageBlockAlignment();
    // An empty block adds no padding and leaves its header stripe as it was.
    if (block.GetTotal() != 0)
    {
        position = AlignUp(position, header.uiPackageBlockAlignment);
        std::vector<uint8_t> bytes(block.GetTotal());
        block.CopyTo(bytes.data());
        header.stripes[PackageHeader::kPackageBlockStripe] = {uint32_t(position), block.GetTotal()};
        Place(out, position, bytes.data(), bytes.size());
        position += bytes.size();
    }

    if (options.rootName)
    {
        // The extra byte keeps the name's terminating zero in the stripe.
        const uint32_t size = uint32_t(std::strlen(type->name.m_sz) + 1);
        header.stripes[PackageHeader::kRootTypeName] = {uint32_t(position), size};
        Place(out, position, type->name.m_sz, size);
        position += size;
    }

    if (!nested.empty())
    {
        position = AlignUp(position, 16);
        header.stripes[PackageHeader::kTypeInfoStripe] = {uint32_t(position), uint32_t(nested.size())};
        Place(out, position, nested.data(), nested.size());
        position += nested.size();
    }

    // Resource linker data, ending on a 16-byte boundary so the first blob is aligned.
    const ResourceList& resources = writer.GetResourceList();
    if (resources.GetCount() != 0)
    {
        const uint32_t size = resources.GetStripeBytes();
        // Aligns the stripe's end rather than its start: at position 100 with a size of 20, the
        // stripe runs from 108 to 128, where the blobs begin.
        const uint64_t start = AlignUp(position + size, 16) - size;
        std::vector<uint8_t> bytes(size);
        resources.WriteStripe(bytes.data());
        header.stripes[PackageHeader::kResourceLinkerDataStripe] = {uint32_t(start), size};
        header.uiResourceListOffset = resources.GetNameBytes();
        header.uiLargestResource = resources.GetLargest();
        header.uiSecondLargestResource = resources.GetSecondLargest();
        Place(out, start, bytes.data(), size);
        position = start + size;
        std::vector<uint8_t> blobs(resources.GetBlobBytes());
        resources.WriteBlobs(blobs.data());
        Place(out, position, blobs.data(), blobs.size());
        position += blobs.size();
    }
    out.resize(position);
    std::memcpy(out.data(), &preamble, sizeof(preamble));
    std::memcpy(out.data() + sizeof(preamble), &header, sizeof(header));
    return true;
}
} // namespace PackageTool
