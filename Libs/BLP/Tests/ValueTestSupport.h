#pragma once
// Shared by the value tests: a record holding a value set (and a second pointer to one of its
// values), a set with one value of each class built on the heap from test-owned strings, the
// package written from it, and loading a package back in place.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BLP/Values/ValueReflection.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageManager.h"

namespace ValueTest
{
struct Record
{
    BLP::ValueSet m_Set;
    BLP::BLPPtr<BLP::Value> m_pFavourite; // not owned: one of the set's values
};

// Package strings that outlive the values naming them.
class StringPool
{
public:
    BLP::PackageString* Make(const char* text);

private:
    std::vector<std::unique_ptr<BLP::PackageString>> m_strings;
};

// The names in the sample set, in its order; "Tint" is the collection.
inline constexpr const char* kSampleNames[] = {"Intensity", "Count",    "Visible", "Colour",  "Label",
                                               "Offset",    "Position", "Asset",   "Terrain", "Tint"};
inline constexpr uint32_t kSampleCount = sizeof(kSampleNames) / sizeof(kSampleNames[0]);

// One value of each class, in kSampleNames order: Intensity 2.5, Count 7, Visible true,
// Colour (0.25, 0.5, 0.75), Label "hello", Offset (1, 2), Position (3, 4, 5), Asset (library
// "Units", class "UnitClass", entry "Scout", package "core"; m_pValue set to a live object),
// Terrain (element "Grass", collection "Terrains"), Tint (floats 0.5 and 1.5). m_pFavourite
// points at Label.
void BuildSample(Record& record, StringPool& strings);

// A few values (Intensity 2.5, Label "hello", Asset with its entry name, Tint with one
// float), m_pFavourite at Label: a fixture small enough to damage byte by byte.
void BuildSmallSample(Record& record, StringPool& strings);

// Writes the record with the package writer; empty when the writer fails.
std::vector<uint8_t> WritePackage(const Record& record, const PackageTool::AssembleOptions& options = {});
// The sample record written as a package (built once).
const std::vector<uint8_t>& SamplePackage();

// A package loaded in place: the root is built by the loader, the package block is
// registered package memory. Destroying the load destroys the record and releases both.
class LoadedRecord
{
public:
    LoadedRecord();
    ~LoadedRecord();
    LoadedRecord(const LoadedRecord&) = delete;
    LoadedRecord& operator=(const LoadedRecord&) = delete;

    bool Load(const uint8_t* bytes, size_t size);
    bool Load(const std::vector<uint8_t>& bytes) { return Load(bytes.data(), bytes.size()); }
    Record* Get() const { return m_pRecord; }
    const Platform::MemoryBuffer& Block() const { return m_block; }

private:
    void Release();
    Record* m_pRecord = nullptr;
    Platform::MemoryBuffer m_block;
};

// Calls every lookup and every value's virtual operations (so a wrong virtual table shows).
void ExerciseLookups(const BLP::ValueSet& set);

struct ToolRecord
{
    uint32_t number;
    uint32_t stripe;
    uint32_t offset;
    std::string type;
    std::string userType; // "-" when none
};
// The allocations of a package as the independent Python reader lists them.
bool ListAllocations(const std::vector<uint8_t>& bytes, std::vector<ToolRecord>& out);

// Where a stripe of the package starts in the file (PackageHeader order).
uint32_t StripeStart(const std::vector<uint8_t>& bytes, uint32_t stripe);
} // namespace ValueTest

AUREVANT_REFLECT(ValueTest::Record, void, AUREVANT_FIELD(m_Set) AUREVANT_FIELD(m_pFavourite))
