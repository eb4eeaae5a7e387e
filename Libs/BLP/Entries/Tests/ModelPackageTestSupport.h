#pragma once
// Shared by the model package tests: a model package built on the heap (fog-of-war data of
// two assets, two model entries, a fog-of-war texture entry, one of each user-data kind),
// written by our writer, and loaded back through the package loader from a file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Loader/PackageLoader.h"
#include "BLP/Tests/LoaderTestSupport.h"

namespace ModelPackageTest
{
// The effect material's colour curves: owned here, the user data only points at them.
struct Curves
{
    Curves();
    ~Curves();
    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;

    VFXModelColorCurve layer0;
    VFXModelColorCurve layer1;
};

// Values the run-time slots hold before writing: none of them may reach the package.
inline constexpr uint32_t kRuntimeWord = 0x5EEDu;

// Resources: 2 vertex buffers, 3 index buffers, 4 textures ("t1" 64 x 32, handle 0x10007),
// 2 typed buffers. Fog-of-war data: 2 materials, 3 batches (the first two of asset 0, the
// third of asset 1), 2 boxes, every run-time slot set. Entries: "ModelA" (a "Unit" container
// with the four Asset kinds, material 0 with ModelMaterialData, ModelBurnMaterialData and
// ModelSnowMaterialData, material 1 with ModelMaterialData_VFX and UILensMaterialData, a
// primitive group with ModelPrimGroupData; fog-of-war asset 0), "ModelB" (a behaviour and a
// box, no fog-of-war asset), "Fog" (texture "t1").
void BuildSample(ModelPackage& package, Curves& curves);
// The fog-of-war data alone with `batches` batches in one asset, for the checks.
void BuildBatches(ModelPackage& package, uint32_t batches);

std::vector<uint8_t> Write(const ModelPackage& package);
// The sample written once.
const std::vector<uint8_t>& SampleBytes();

// A package file loaded through the loader: the header object stays until destruction.
class LoadedFile
{
public:
    LoadedFile() = default;
    ~LoadedFile();
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    // Writes the body into a package file and loads it; null when the loader dropped it.
    const BLP::Package* Load(const std::vector<uint8_t>& body, const char* name = "models.blp");

private:
    LoaderTest::TempFolder m_folder;
    BLP::PackageLoader m_loader;
    LoaderTest::RecordingLibrary m_library;
    const BLP::Package* m_pPackage = nullptr;
};

// Reads every index of the fog-of-war data, the entries and the user data that the checks
// let through, so a damaged package shows under the sanitizers.
void Exercise(const BLP::Package& package);
} // namespace ModelPackageTest
