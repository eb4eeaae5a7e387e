/*
 * Turns record numbers into addresses inside a package's bytes, so a test can find an allocation
 * record by its class or text and change it before loading. The constructor copies the stored
 * header, and the stripe starts in that copy locate the record table and the data. Records are
 * read as copies, while the two setters write into the caller's vector, which must outlive the
 * view. Type names and user data are record numbers themselves, and the searches return 0 when
 * nothing matches.
 */
#pragma once
// The stored header and allocation records of a written package, read and patched in place by
// the damage tests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Serialization/Package/PackageFormat.h"

namespace PackageTest
{
struct PackageBytesView
{
    using PackageAllocation = Serialization::PackageAllocation;
    using PackageHeader = Serialization::PackageHeader;

    // The vector must already hold the whole preamble and header, because the copy is
    // unconditional. Later changes to the stored header do not reach this copy.
    explicit PackageBytesView(std::vector<uint8_t>& b) : bytes(b)
    {
        std::memcpy(&header, bytes.data() + sizeof(Serialization::PackagePreamble), sizeof(header));
    }
    uint32_t Temp() const { return header.stripes[PackageHeader::kTempDataStripe].uiStart; }
    uint32_t Block() const { return header.stripes[PackageHeader::kPackageBlockStripe].uiStart; }
    uint32_t RecordCount() const
    {
        return (header.stripes[PackageHeader::kTempDataStripe].uiSize - header.uiLinkerDataOffset) /
               uint32_t(sizeof(PackageAllocation));
    }
    uint8_t* RecordBytes(uint32_t number)
    {
        // Numbers start at 1, so record 1 lies at the first byte of the table.
        return bytes.data() + Temp() + header.uiLinkerDataOffset + (number - 1) * sizeof(PackageAllocation);
    }
    PackageAllocation Record(uint32_t number)
    {
        PackageAllocation r;
        std::memcpy(static_cast<void*>(&r), RecordBytes(number), sizeof(r));
        return r;
    }
    uint8_t* Data(const PackageAllocation& r)
    {
        // `dwOffset` counts from the start of the record's own stripe, and a stripe other than the
        // package block is taken as temp data.
        return bytes.data() + (r.byStripe == PackageAllocation::kPackageBlock ? Block() : Temp()) + r.dwOffset;
    }
    // The text a type-name or user-data reference numbers, never read past its allocation.
    std::string Text(uint64_t reference)
    {
        // The test is made on the full 64 bits, so the narrowing below loses nothing.
        if (reference == 0 || reference > RecordCount())
            return "";
        const PackageAllocation r = Record(uint32_t(reference));
        const char* data = reinterpret_cast<const char*>(Data(r));
        return std::string(data, strnlen(data, r.dwAllocSize));
    }
    std::string TypeOf(uint32_t number) { return Text(reinterpret_cast<uint64_t>(Record(number).sTypeName.m_sz)); }
    // The first allocation whose user data names `className`.
    uint32_t FirstOfClass(const char* className)
    {
        for (uint32_t n = 1; n <= RecordCount(); ++n)
            if (Record(n).qwUserData != 0 && Text(Record(n).qwUserData) == className)
                return n;
        return 0;
    }
    // The reference of the type-name text `name`, as an allocation's type field holds it.
    uint64_t TypeNameReference(const char* name)
    {
        for (uint32_t n = 1; n <= RecordCount(); ++n)
        {
            const uint64_t reference = reinterpret_cast<uint64_t>(Record(n).sTypeName.m_sz);
            if (Text(reference) == name)
                return reference;
        }
        return 0;
    }
    // The first plain text allocation holding exactly `text`.
    uint32_t FindText(const char* text)
    {
        for (uint32_t n = 1; n <= RecordCount(); ++n)
        {
            PackageAllocation r = Record(n);
            // The size is compared first, which keeps memcmp inside the allocation: "Scout" needs
            // exactly 6 bytes.
            if (TypeOf(n) == "char" && r.dwAllocSize == std::strlen(text) + 1 &&
                std::memcmp(Data(r), text, r.dwAllocSize) == 0)
                return n;
        }
        return 0;
    }
    // The package-string block (capacity, length, characters, zero) holding `text`.
    uint32_t FindPackageString(const char* text)
    {
        const size_t length = std::strlen(text);
        for (uint32_t n = 1; n <= RecordCount(); ++n)
        {
            PackageAllocation r = Record(n);
            // Eight bytes precede the characters and a zero follows them, so "Scout" takes 5 + 9 =
            // 14 bytes.
            if (TypeOf(n) == "char" && r.byStripe == PackageAllocation::kPackageBlock && r.dwAllocSize == length + 9 &&
                std::memcmp(Data(r) + 8, text, length + 1) == 0)
                return n;
        }
        return 0;
    }
    void SetUserData(uint32_t number, uint64_t value)
    {
        std::memcpy(RecordBytes(number) + offsetof(PackageAllocation, qwUserData), &value, 8);
    }
    void SetTypeName(uint32_t number, uint64_t reference)
    {
        std::memcpy(RecordBytes(number) + offsetof(PackageAllocation, sTypeName), &reference, 8);
    }

    std::vector<uint8_t>& bytes;
    PackageHeader header;
};
} // namespace PackageTest
