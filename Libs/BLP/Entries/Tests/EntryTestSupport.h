#pragma once
// Shared by the entry tests: a package holding one entry of each class (two landmarks, a city
// block, an environment, two colour keys, a light), built on the heap, written, and loaded
// back in place; and a walk that reads everything an entry reaches.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "PackageTool/PackageAssembler.h"
#include "BLP/Tests/ValueTestSupport.h"

namespace EntryTest
{
// A heap entry of class E named `name` (and its hash), added to the package's entry map
// (which owns it).
template <class E> E* MakeEntry(BLP::Package& package, const char* name)
{
    auto* entry = new E();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return entry;
}

// The entry names of the sample, in entry-map order.
inline constexpr const char* kNames[] = {"Tower", "Empty", "Block", "Dawn", "KeyNone", "KeyTex", "Lamp"};

// The sample package: two textures, a vertex and an index buffer; "Tower" a landmark with two
// decals, an obstruction profile, two attachment points, a model description with user data
// and a behaviour; "Empty" a landmark with nothing; "Block" a city block of shape 12; "Dawn" an
// environment on texture 1 with spherical harmonics; "KeyNone" a colour key without a texture,
// "KeyTex" one on texture 0; "Lamp" a "Generic_PointLight" with "Color", "Intensity", "Radius".
void BuildSample(BLP::Package& package, ValueTest::StringPool& strings);
// One landmark only, small enough to damage byte by byte.
void BuildLandmarkOnly(BLP::Package& package, ValueTest::StringPool& strings);
// The written bytes of that landmark-only package, made once.
const std::vector<uint8_t>& LandmarkOnlyBytes();

std::vector<uint8_t> Write(const BLP::Package& package);
// A package whose root is `root` of descriptor `type`, written with `options`; empty (and a
// line on stderr) when the writer fails.
std::vector<uint8_t> Write(const void* root, const Reflection::TypeInfo* type,
                           const PackageTool::AssembleOptions& options);

// Loads whatever it is given into `loaded` and walks what loaded; true when it loaded.
bool LoadAndWalk(PackageTest::LoadedPackage& loaded, const uint8_t* bytes, size_t size,
                 void (*walk)(const BLP::Package& package));

// What a descriptor must say of itself; the fields as DescribeFields lists them.
struct DescriptorRow
{
    const Reflection::TypeInfo* type;
    const char* name;
    uint32_t size;
    uint32_t traits;
    const Reflection::TypeInfo* base;
    const char* fields;
};
// Expects each descriptor to match its row and to be registered under its name.
void ExpectDescriptors(const DescriptorRow* rows, size_t count);

// The package that a Python writer of Fixtures/ writes (given the package tool's and the asset
// fixtures' folders and an output file); empty when the writer fails.
std::vector<uint8_t> RunPythonWriter(const char* script);

// "name@offset" of each field of the descriptor, in its order.
std::string DescribeFields(const Reflection::TypeInfo* type);

// Flips each swept byte (IsSweptByte) of part `part` of `parts` in turn and hands the damaged
// package to `loadAndWalk`; the number of damaged copies that loaded.
uint32_t SweepFlippedBytes(const std::vector<uint8_t>& bytes, uint32_t part, uint32_t parts,
                           const std::function<bool(const std::vector<uint8_t>&)>& loadAndWalk);

// True for the bytes a damage sweep flips: every byte outside the type layouts (the serializer's
// own sweeps cover those, where every 61st byte is enough).
bool IsSweptByte(const std::vector<uint8_t>& bytes, size_t at);

// Reads every field, index and value an entry reaches (indices only once CheckIndices said
// yes), so a damaged package shows under the sanitizers.
void Exercise(const BLP::Package& package);
} // namespace EntryTest
