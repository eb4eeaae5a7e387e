// The strategic-view packing and the effect lookup against the plain operations they stand
// beside, same run, one thread:
// - SpriteLibrary::LoadResources packing 256 textures of 64 x 64 with full mips (bytes in
//   memory) into arrays, against memcpy of the same pixel bytes. Goal: at most 3 times memcpy.
// - VFXLibrary::FindEffect over 1,000 effects of one package, against std::unordered_map
//   lookups of the same names. Goal: at most 2 times the map.
// The renderer's resource manager is not started: the arrays keep their copy of the pixels,
// no device upload is timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Renderer.h"
#include "Texture/Texture.h"

namespace StrategicViewAndEffectLibrariesBench
{
constexpr uint32_t kTextures = 256;
constexpr uint32_t kSide = 64;
constexpr uint32_t kMips = 7; // 64 down to 1
constexpr uint32_t kEffects = 1000;

// Fixture of both texture benchmarks: the same source pixels are either copied into a second
// vector or packed by the library.
struct Sprites
{
    Sprites()
    {
        // Bytes of one texture with its whole mip chain: 64 x 64 down to 1 x 1 is 4096 + 1024 +
        // 256 + 64 + 16 + 4 + 1 = 5,461 pixels.
        textureBytes = size_t(Texture::GetSurfaceSize(28, kSide, kSide, 1, kMips));
        pixels.assign(textureBytes * kTextures, 0);
        // Fills the pixels with a varying pattern cut to eight bits, so index 20 gives 260 - 256 =
        // 4; it repeats every 256 bytes.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 13);
        // Writing the target once here keeps the first touch of its memory out of the memcpy
        // timing.
        copy.assign(pixels.size(), 0);
        for (uint32_t i = 0; i < kTextures; ++i)
        {
            BLP::TextureEntry& texture = *package.m_Textures.PushBack();
            texture.m_eFormat = 28;
            texture.m_nWidth = texture.m_nHeight = uint16_t(kSide);
            texture.m_nDepth = texture.m_nArraySize = 1;
            texture.m_nMips = uint8_t(kMips);
            texture.m_nSize = uint32_t(textureBytes);
            // Each entry points at its own slice, so texture 2 starts at twice the texture size.
            // The pixel vector must not be resized after this.
            BLP::BigDataStorage::Set(texture, &pixels[textureBytes * i], nullptr);
        }
        record.m_pHeaderObject = &package;
        record.ResetBigDataBits(package);
        for (uint32_t i = 0; i < kTextures; ++i)
            record.SetBigDataBit(BLP::BigDataType::TEXTURE, i);
        library.AddPackage(&record);
    }
    // The library drops what it built while the package is still registered. The entries then lose
    // their pixel pointers before the vectors are destroyed, and the flush comes last, after
    // everything has been let go.
    ~Sprites()
    {
        library.Clear();
        library.RemovePackage(&record);
        record.m_pHeaderObject = nullptr;
        for (BLP::TextureEntry& texture : package.m_Textures)
            BLP::BigDataStorage::Set(texture, nullptr, nullptr);
        Graphics::Renderer::FlushResources();
    }
    size_t textureBytes = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> copy;
    BLP::Package package;
    BLP::PackageRecord record;
    StrategicView::SpriteLibrary library;
};

// The baseline copies texture by texture, not in one large block, to match the pieces the packing
// has to handle.
void BM_CopyTexturePixels(benchmark::State& state)
{
    Sprites sprites;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kTextures; ++i)
            std::memcpy(&sprites.copy[sprites.textureBytes * i], &sprites.pixels[sprites.textureBytes * i],
                        sprites.textureBytes);
        benchmark::ClobberMemory();
    }
    // Both texture benchmarks report the same byte count per pass, so their throughput figures
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sprites.pixels.size()));
}
BENCHMARK(BM_CopyTexturePixels)->Unit(benchmark::kMicrosecond);

void BM_PackSpriteTextures(benchmark::State& state)
{
    Sprites sprites;
    for (auto _ : state)
    {
        sprites.library.LoadResources(); // releases the last pass's arrays first
        state.PauseTiming();
        // All 256 textures share one format, size and mip count, so a single array is the expected
        // result; more would mean other work was timed.
        if (sprites.library.GetPacks().GetArrays().size() != 1)
            state.SkipWithError("the textures did not pack into one array");
        Graphics::Renderer::FlushResources();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sprites.pixels.size()));
}
BENCHMARK(BM_PackSpriteTextures)->Unit(benchmark::kMicrosecond);

// Fixture of both lookup benchmarks: the library and the map answer the same 1,000 names with
// pointers to the same records. The package is declared before the record and the library, so it
// outlives both.
struct Effects
{
    Effects()
    {
        BLP::RegisterEntryDescriptors();
        for (uint32_t i = 0; i < kEffects; ++i)
        {
            // The factor spreads the numbers while keeping the names distinct: effect 0 ends in 0,
            // effect 1 in 7919 and effect 999 in 7911081.
            names.push_back("FX_Effect_" + std::to_string(i * 7919));
            auto* entry = new VFXPackageEntry();
            entry->m_nAssetNameHash = BLP::HashName(names.back().c_str());
            package.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(entry));
        }
        record.m_pHeaderObject = &package;
        record.ResetBigDataBits(package);
        library.AddPackage(&record);
        // Loading must be finished before the map is filled, because the map stores addresses of
        // the library's own records.
        library.LoadResources();
        library.FinishLoad();
        // Relies on record i belonging to entry i, the order in which the entries were added.
        for (uint32_t i = 0; i < kEffects; ++i)
            map.emplace(names[i], &library.GetPackageSets()[0].pRecords[i]);
    }
    // Unloads the package's effects while the package is still registered, then removes it. The
    // map's pointers are not used after this.
    ~Effects()
    {
        library.UnloadPackage(&record);
        library.RemovePackage(&record);
        record.m_pHeaderObject = nullptr;
        library.Clear();
    }
    std::vector<std::string> names;
    VFXPackage package;
    BLP::PackageRecord record;
    VFXLibrary library{"BenchEffects"};
    std::unordered_map<std::string, const VFXEffectRecord*> map;
};

// The baseline hashes and compares the full string on each lookup. The result of find is used
// untested because every name was inserted.
void BM_FindEffectsInAMap(benchmark::State& state)
{
    Effects effects;
    for (auto _ : state)
    {
        const VFXEffectRecord* last = nullptr;
        for (const std::string& name : effects.names)
            last = effects.map.find(name)->second;
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEffects);
}
BENCHMARK(BM_FindEffectsInAMap)->Unit(benchmark::kMicrosecond);

void BM_FindEffects(benchmark::State& state)
{
    Effects effects;
    // One name is compared with the map before the timing starts, so a library that returns
    // nothing or a wrong record is reported and not measured as fast.
    if (effects.library.FindEffect(&effects.package, effects.names[5].c_str(), uint32_t(effects.names[5].size())) !=
        effects.map[effects.names[5]])
        state.SkipWithError("the library finds another record than the map");
    for (auto _ : state)
    {
        const VFXEffectRecord* last = nullptr;
        for (const std::string& name : effects.names)
            last = effects.library.FindEffect(&effects.package, name.c_str(), uint32_t(name.size()));
        benchmark::DoNotOptimize(last);
    }
    // One pass counts as 1,000 items; the cast comes first so that the product is worked out in 64
    // bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * kEffects);
}
BENCHMARK(BM_FindEffects)->Unit(benchmark::kMicrosecond);
} // namespace StrategicViewAndEffectLibrariesBench
