#pragma once
// Shared by the entry tests: a package holding one entry of each class (two landmarks, a city
// block, an environment, two colour keys, a light), built on the heap, written, and loaded
// back in place; and a walk that reads everything an entry reaches.
#include <cstdint>
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "ValueTestSupport.h"

namespace EntryTest
{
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

std::vector<uint8_t> Write(const BLP::Package& package);

// The package that a Python writer of Fixtures/ writes (given the package tool's and the asset
// fixtures' folders and an output file); empty when the writer fails.
std::vector<uint8_t> RunPythonWriter(const char* script);

// True for the bytes a damage sweep flips: every byte outside the type layouts (the serializer's
// own sweeps cover those, where every 61st byte is enough).
bool IsSweptByte(const std::vector<uint8_t>& bytes, size_t at);

// Reads every field, index and value an entry reaches (indices only once CheckIndices said
// yes), so a damaged package shows under the sanitizers.
void Exercise(const BLP::Package& package);
} // namespace EntryTest
