#pragma once
// Shared by the package header tests: a sample header built on the heap, the package written
// from it, and loading a package back as a header.
#include <cstdint>
#include <string>
#include <vector>

#include "BLP/Package/PackageReflection.h"
#include "Platform/MemoryBuffer.h"

namespace PackageTest
{
// Heap objects the header owns: allocated where its release frees them.
BLP::PackageString* MakeString(const char* text);
BLP::PackageAssetEntry* MakeEntry(const char* name);

// The sample: content version 42; an entry map of "Scout" and "Scout2" (one entry, needing
// TEXTURE 0 and VB 0) and "Ghost" (no entry); one resource entry of each kind with distinct
// fields ("vb", "ib", "tex" of class "Terrain", "anim", "blob", "tbuf", "sbuf"); strings
// "alpha" and "beta".
void BuildSample(BLP::Package& package);

std::vector<uint8_t> WritePackage(const BLP::Package& package);
// The sample written as a package (built once).
const std::vector<uint8_t>& SamplePackage();

// A header (or a derived header) loaded from a package body; the package block is
// registered package memory.
// Destroying the load destroys the header and releases both.
class LoadedPackage
{
public:
    LoadedPackage();
    ~LoadedPackage();
    LoadedPackage(const LoadedPackage&) = delete;
    LoadedPackage& operator=(const LoadedPackage&) = delete;

    bool Load(const uint8_t* bytes, size_t size);
    bool Load(const std::vector<uint8_t>& bytes) { return Load(bytes.data(), bytes.size()); }
    BLP::Package* Get() const { return m_pPackage; }

private:
    void Release();
    BLP::Package* m_pPackage = nullptr;
    Platform::MemoryBuffer m_block;
};

// Runs the independent Python reader `script` (a path below the source folder `root`) on a
// file holding `bytes`, giving it the package tool's folder first; returns what it printed,
// with "(reader failed)" appended when it failed.
std::string RunPackageReader(const std::string& root, const char* script, const std::vector<uint8_t>& bytes);

// Calls every lookup, every image description and every entry's virtual operations.
void ExerciseLookups(const BLP::Package& package);
} // namespace PackageTest
