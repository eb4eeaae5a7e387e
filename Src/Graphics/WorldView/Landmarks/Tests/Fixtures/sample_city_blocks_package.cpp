// sample_city_blocks_package <file>: writes the run tree's small package of city blocks: two
// filler blocks with outlines of their own, "SampleBlockYard" (4 x 4 units) and
// "SampleBlockRow" (6 x 3). They carry no models, so the package needs no big data, and fillers
// stand on the terrain at their pivot, which needs no model bounds. The "CityGenerators" art of
// Data/Base names them; the headless game's city fills its ring with them.
#include "BLP/Entries/CityBlockEntry.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "Types/Math/ZhqVector.h"
#include "BLP/Tests/LoaderTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
struct SampleBlock
{
    const char* name;
    float halfWidth;
    float halfDepth;
};
// FILLER: the block's own outline is its footprint.
constexpr uint32_t kFillerShape = 8;
constexpr SampleBlock kBlocks[] = {{"SampleBlockYard", 2.0f, 2.0f}, {"SampleBlockRow", 3.0f, 1.5f}};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: sample_city_blocks_package <file>\n");
        return 2;
    }
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    for (const SampleBlock& sample : kBlocks)
    {
        // The package owns its entries.
        auto& block = *new CityBlockPackageEntry();
        block.m_Name.Assign(sample.name);
        block.m_nNameHash = BLP::HashName(sample.name);
        block.m_eShape = kFillerShape;
        const ZhqVector2 corners[4] = {{-sample.halfWidth, -sample.halfDepth},
                                       {-sample.halfWidth, sample.halfDepth},
                                       {sample.halfWidth, sample.halfDepth},
                                       {sample.halfWidth, -sample.halfDepth}};
        for (const ZhqVector2& corner : corners)
            block.m_Obstruction.m_PolygonVertices.PushBack(corner);
        *block.m_Obstruction.m_PolygonIndices.PushBack() = TZhqUInt2{0, 4};
        BLP::Package::EntryMap& row = *package.m_Entries.PushBack();
        row.nNameHash = block.m_nNameHash;
        row.pEntry = &block;
    }
    const std::vector<uint8_t> file = LoaderTest::BuildFile(LoaderTest::FileLayout(PackageTest::WritePackage(package)));
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out || file.empty())
    {
        std::fprintf(stderr, "sample_city_blocks_package: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
