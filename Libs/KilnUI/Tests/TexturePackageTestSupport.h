#pragma once
// Shared by the atlas and texture package tests: UI texture package bodies loaded in memory,
// and package files written to a temporary folder and loaded through a package loader.
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageLoader.h"
#include "KilnUI/Textures/TexturePackage.h"
#include "Platform/MemoryBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TexturePackageTest
{
// A texture package body loaded in memory (no loader, so its textures have no blocks to read).
class LoadedBody
{
public:
    LoadedBody();
    ~LoadedBody();
    LoadedBody(const LoadedBody&) = delete;
    LoadedBody& operator=(const LoadedBody&) = delete;

    // False when the bytes are not a texture package.
    bool Load(const uint8_t* bytes, size_t size);
    KilnUI::TexturePackage* Get() const { return m_pPackage; }

private:
    void Release();
    KilnUI::TexturePackage* m_pPackage = nullptr;
    Platform::MemoryBuffer m_block;
};

// The UI texture library's header rule: the 64-bit word at 40 must be 0.
class UITextureTestLibrary final : public BLP::PackageLibrary
{
public:
    bool AcceptPackage(const uint8_t* header) override;
};

// Package files in a temporary folder, loaded by one loader into one library.
class PackageFiles
{
public:
    PackageFiles();
    ~PackageFiles();
    PackageFiles(const PackageFiles&) = delete;
    PackageFiles& operator=(const PackageFiles&) = delete;

    // Writes the 512-byte header, the package and the big-data area; loads it; the record, or
    // null when the load failed.
    BLP::PackageRecord* WriteAndLoad(const std::string& name, const std::vector<uint8_t>& body,
                                     const std::vector<uint8_t>& bigData);

    BLP::PackageLoader loader;
    UITextureTestLibrary library;

private:
    std::string m_folder;
};
} // namespace TexturePackageTest
