// The "Landmarks" consumer's load: globals and error records, landmarks, grounding
// materials, city generators, then districts (which name their generator).
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/BLPEntryResolver.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Types/Math/ZhqVector.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <algorithm>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ArtDefSet;
using AssetObjects::ValueSet;
using LandmarkArtFields::EntryField;
using LandmarkArtFields::NameHash;
using LandmarkArtFields::ReadEntry;
using LandmarkArtFields::TagHash;

namespace
{
// A world pose from the temp heap (the aligned heap when it is full), given back at the end of
// the load; null only without memory.
class LandmarkPoseBuffer
{
public:
    // The bound is tested while the count is still unsigned, so a count too large for int32_t is
    // refused before the cast. Above kMaxBoneCount no pose is requested and Get returns null, as
    // it also does when the allocation yields nothing, so users of the pose must cope with null.
    explicit LandmarkPoseBuffer(uint32_t bones)
        : m_pPose(bones <= uint32_t(ModelKit::kMaxBoneCount) ? Granny::NewTempWorldPose(int32_t(bones)) : nullptr)
    {
    }
    ~LandmarkPoseBuffer() { Granny::FreeTempWorldPose(m_pPose); }
    // Copying is disabled because two holders of one pointer would each hand the same pose back in
    // their destructors.
    LandmarkPoseBuffer(const LandmarkPoseBuffer&) = delete;
    LandmarkPoseBuffer& operator=(const LandmarkPoseBuffer&) = delete;
    ModelKit::WorldPose* Get() const { return m_pPose; }

private:
    ModelKit::WorldPose* m_pPose;
};

constexpr const char kAdvice[] = "Change one of these strings. Or complain to a programmer.";

// Records the text behind each element's hash, since the art tables are keyed by hash alone. A set
// without the collection is skipped silently and adds no names.
void RegisterNames(const ArtDefSet& art, const char* set, const char* collectionName)
{
    const ArtDefCollection* collection = art.FindCollection(set, collectionName);
    if (!collection)
        return;
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    collection->ForEachElement(
        [&names](const ArtDefElement& element) { names.Register(NameHash(element), element.m_Name.c_str()); });
}

// An improvement's first landmark names its cross reference too.
void RegisterImprovementLandmarkNames(const ArtDefSet& art)
{
    const ArtDefCollection* improvements = art.FindCollection("Improvements", "Improvement");
    if (!improvements)
        return;
    improvements->ForEachElement([](const ArtDefElement& improvement) {
        const ArtDefElement* first = FirstElement(improvement.FindChildCollection("Landmark"));
        if (!first)
            return;
        // The cross reference is a field value and not an element name, so it is hashed here
        // directly instead of through NameHash. An improvement with no landmark, or whose first
        // landmark lacks the field, adds nothing.
        if (const char* xref = first->m_Fields.GetString("XrefName", nullptr))
            LandmarkNameRegistry::Get().Register(Platform::HashString(xref), xref);
    });
}

// Reads every "Globals" element; false when one lacked an error entry (the load stops there).
bool ReadGlobals(LandmarkArtData& data, const ArtDefSet& art)
{
    namespace Names = WorldViewNames::Landmark;
    // Two of these settings are static members shared by every LandmarkArtData. They are reset on
    // each load so that values from an earlier set do not linger when the new one omits the
    // fields, or has no Globals collection at all.
    LandmarkArtData::buildingStateInfluenceRange = 10.0f;
    LandmarkArtData::ignoreUnknownBuildings = true;
    data.terrainFlattening = 0.66f;
    const ArtDefCollection* globals = art.FindCollection("Landmarks", "Globals");
    if (!globals)
        return true;
    bool complete = true;
    globals->ForEachElement([&](const ArtDefElement& element) {
        const ValueSet& fields = element.m_Fields;
        // The current value serves as the fallback, so with several elements a later one overrides
        // only the settings it names: if the first sets the range to 12 and the second omits it,
        // the range stays 12. The error entries below have no such fallback, and each element
        // overwrites all three.
        LandmarkArtData::buildingStateInfluenceRange =
            fields.GetFloat("Var_BuildingStateInfluenceRange", LandmarkArtData::buildingStateInfluenceRange);
        data.terrainFlattening = fields.GetFloat("Var_TerrainFlattening", data.terrainFlattening);
        LandmarkArtData::ignoreUnknownBuildings =
            fields.GetBool("Var_IgnoreUnknownBuildings", LandmarkArtData::ignoreUnknownBuildings);
        data.heroBuildingError = ReadEntry(fields, "Asset_HeroBuildingError").entry;
        data.attachmentBaseError = ReadEntry(fields, "Asset_AttachmentBaseError").entry;
        data.subAttachmentBaseError = ReadEntry(fields, "Asset_SubAttachmentBaseError").entry;

        auto errorAsset = std::make_unique<LandmarkAsset>();
        errorAsset->nameHash = Names::kDefault;
        errorAsset->entry = data.attachmentBaseError;
        // The raw pointer is taken before ownership moves below. Moving a unique_ptr leaves the
        // object where it is, so the pointer stays good for as long as the table or
        // replacedErrorAssets holds the asset.
        data.errorAsset = errorAsset.get();
        // Only the first Globals element fills the kDefault slot. A second one makes errorAsset
        // point at its own asset, which replacedErrorAssets then keeps alive, while the table
        // still holds the first. Neither may be freed early, as landmarks and buildings refer to
        // error assets by plain pointer.
        if (!data.assets.Find(Names::kDefault))
        {
            // The positions beside the table stay in step with it, so the asset reader need
            // not rebuild them.
            if (data.assetPositions.size() == data.assets.Count())
                data.assetPositions.emplace(Names::kDefault, data.assets.Count());
            data.assets.Append(Names::kDefault) = std::move(errorAsset);
        }
        else
            data.replacedErrorAssets.push_back(std::move(errorAsset));

        auto building = std::make_unique<DistrictBuildingArt>();
        building->set.nameHash = Names::kDefault;
        building->districtHash = Names::kDefault;
        building->placement = BuildingPlacementRule::None;
        building->follow = TerrainFollowMode::MaximumHeight;
        building->fallback = data.errorAsset;
        building->set.AddVariant(Names::kDefault, Names::kDefault, Names::kAny, data.errorAsset);
        data.errorBuilding = std::move(building);

        // Once false this stays false: a complete later element does not make up for an earlier
        // one that lacked an entry. The remaining elements are still read, because the test comes
        // after the assignments.
        complete = complete && data.heroBuildingError && data.attachmentBaseError && data.subAttachmentBaseError;
    });
    return complete;
}

void ReadLandmarks(LandmarkArtData& data, const ArtDefSet& art)
{
    const ArtDefCollection* landmarks = art.FindCollection("Landmarks", "Landmarks");
    if (!landmarks)
        return;
    landmarks->ForEachElement([&data](const ArtDefElement& element) {
        // The element is read in full before the duplicate test, so a repeated name still has its
        // broken variants reported even though its record is then dropped.
        std::unique_ptr<LandmarkArt> landmark = LandmarkArtDefinitions::ReadLandmark(element, data);
        if (!landmark)
            return;
        const uint32_t hash = NameHash(element);
        LandmarkNameRegistry::Get().Register(hash, element.m_Name.c_str());
        // The first element of a name wins.
        if (!data.landmarks.Find(hash))
            data.landmarks.Append(hash) = std::move(landmark);
    });
}

// Shared loop for tables of owned records keyed by name hash. The read callback returns an owning
// pointer, and a null one skips the element before its name is registered. When a hash repeats,
// the record already in the table stays and the new one is destroyed.
template <class Table, class Read>
void ReadNamedRecords(const ArtDefCollection* collection, Table& table, const char* context, Read read)
{
    if (!collection)
        return;
    // The table's keys by hash beside it: it is searched linearly, and holds hundreds.
    thread_local AssetPositionTable stored;
    // The index outlives the call, one per thread and template instantiation, so it must be
    // emptied and refilled from this table before use. For the same reason a read callback must
    // not re-enter the same instantiation, which would wipe the index midway.
    stored.clear();
    for (uint32_t i = 0; i < table.Count(); ++i)
        stored.emplace(table.KeyAt(i), i);
    collection->ForEachElement([&](const ArtDefElement& element) {
        auto record = read(element);
        if (!record)
            return;
        const uint32_t hash = NameHash(element);
        // A collision keeps the first name; the record is still stored by its hash.
        LandmarkNameRegistry::Get().RegisterChecked(hash, element.m_Name.c_str(), context, kAdvice);
        if (stored.Find(hash))
            return;
        // Count is read before the append because it is then the position the new record will
        // take: with 5 records stored, the next one is at 5. Adding the hash here also catches
        // duplicates within this same collection.
        stored.emplace(hash, table.Count());
        table.Append(hash) = std::move(record);
    });
}
} // namespace

namespace LandmarkArtDefinitions
{
// Builds one landmark from its element, with one variant for each usable child of "Eras". Without
// that collection the landmark is still returned, holding no variants but with its fallback set,
// so a caller gets a record either way.
std::unique_ptr<LandmarkArt> ReadLandmark(const ArtDefElement& element, LandmarkArtData& data)
{
    namespace Names = WorldViewNames::Landmark;
    auto landmark = std::make_unique<LandmarkArt>();
    landmark->set.nameHash = NameHash(element);
    landmark->flattenTerrain = element.m_Fields.GetBool("FlattenTerrain", false);
    landmark->rotation = ParseRotationType(element.m_Fields.GetString("RotationType", nullptr));
    // This copies the pointer as it stands now, so ReadGlobals has to run first. A landmark read
    // earlier would not pick up the error asset later.
    landmark->fallback = data.errorAsset;
    const ArtDefCollection* eras = element.FindChildCollection("Eras");
    if (!eras)
        return landmark;
    eras->ForEachElement([&](const ArtDefElement& variant) {
        const ValueSet& fields = variant.m_Fields;
        const uint32_t era = TagHash(fields, "Tag_Era");
        const uint32_t culture = TagHash(fields, "Tag_Culture");
        const uint32_t appeal = TagHash(fields, "Tag_Appeal");
        const EntryField entry = ReadEntry(fields, "Asset");
        const LandmarkAsset* asset = BuildLandmarkAsset(data, entry.nameHash, entry.entry);
        // Landmarks vary by era and appeal: the culture must be named but is filed as DEFAULT.
        if (asset && era && culture && appeal)
        {
            landmark->set.AddVariant(Names::kDefault, era, appeal, asset);
            return;
        }
        const char* items[] = {"Landmarks", element.m_Name.c_str(), "Eras", variant.m_Name.c_str()};
        LandmarkArtDiagnostics::Report("BrokenLandmark-%s", element.m_Name.c_str(), variant.m_Path.c_str(), 4, items);
        if (!asset && era && appeal)
            landmark->set.AddVariant(Names::kDefault, era, appeal, data.errorAsset);
    });
    return landmark;
}

// Files each material override under its era hash. An override needs an era and both materials; if
// one is missing it is reported and dropped, and the others are unaffected. HeightRange is
// optional and takes the default passed to GetCoord2D.
std::unique_ptr<GroundingMaterialTable> ReadGroundingMaterials(const ArtDefCollection& collection)
{
    auto table = std::make_unique<GroundingMaterialTable>();
    collection.ForEachElement([&table](const ArtDefElement& element) {
        const ValueSet& fields = element.m_Fields;
        GroundingMaterialOverride material;
        material.normal = ReadEntry(fields, "Normal Material").entry;
        material.pillaged = ReadEntry(fields, "Pillaged Material").entry;
        ZhqVector2 range{};
        fields.GetCoord2D(range, "HeightRange", ZhqVector2{});
        material.heightRange[0] = range.x;
        material.heightRange[1] = range.y;
        const uint32_t era = TagHash(fields, "Tag_Era");
        if (era && material.normal && material.pillaged)
        {
            table->Set(era).push_back(material);
            return;
        }
        const char* items[] = {"GroundingMaterials", element.m_Name.c_str()};
        LandmarkArtDiagnostics::Report("Invalid Material Override %s", element.m_Name.c_str(), element.m_Path.c_str(),
                                       2, items);
    });
    return table;
}

// Refills data from the art set in a fixed order and returns the counts. The readers share state
// through data, so the context and the error asset must be in place before landmarks and districts
// are read. If the globals are incomplete those later steps are skipped, but the summary is still
// filled in.
LoadSummary Load(LandmarkArtData& data, const ArtDefSet& art, LandmarkLibrary* models, const EntryReaders& readers)
{
    LoadSummary summary;
    data.Clear();
    LandmarkArtFields::NameHashScope nameHashes;
    // One pose buffer for the whole load, with room for the largest skeleton of the models.
    const uint32_t bones = std::max(models ? models->GetLargestBoneCount() : 0u, readers.largestBoneCount);
    LandmarkPoseBuffer pose(bones);
    RegistryEntryResolver libraries(AssetLibraryRegistry::Get());
    AssetContext assets;
    assets.landmarks = readers.landmarks;
    // A resolver supplied by the caller replaces the registry's; the local one is used only when
    // none is given.
    assets.packages = readers.attachmentAssets ? readers.attachmentAssets : &libraries;
    assets.art = &art;
    assets.pose = pose.Get();
    // ReadLandmark and ReadDistrict receive only data, so this is their route to the resolvers and
    // the pose. It points at locals of this function and must be cleared before returning.
    data.assetContext = &assets;
    const CityBlockReader blocks = readers.blocks;
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    // Zero is what a missing tag yields in these readers, so it gets a readable name of its own.
    names.Register(0, "<NULL VALUE>");
    RegisterNames(art, "Landmarks", "HeroBuildingTags");
    RegisterNames(art, "Landmarks", "ResourceTags");
    RegisterNames(art, "Eras", "ArtEra");
    RegisterNames(art, "Aurevants", "Aurevant");
    RegisterNames(art, "Cultures", "Culture");
    RegisterNames(art, "Improvements", "Improvement");
    RegisterImprovementLandmarkNames(art);

    summary.globalsComplete = ReadGlobals(data, art);
    if (summary.globalsComplete)
    {
        ReadLandmarks(data, art);
        if (const ArtDefCollection* grounding = art.FindCollection("CityGenerators", "GroundingMaterials"))
            data.grounding = ReadGroundingMaterials(*grounding);
        ReadNamedRecords(art.FindCollection("CityGenerators", "Generator"), data.generators,
                         "CityGenerators.artdef, in Generator collection",
                         [blocks](const ArtDefElement& element) { return ReadCityGenerator(element, blocks); });
        ReadNamedRecords(art.FindCollection("Landmarks", "Districts"), data.districts,
                         "Landmarks.artdef, in Districts collection",
                         [&data](const ArtDefElement& element) { return ReadDistrict(element, data); });
    }
    summary.landmarks = data.landmarks.Count();
    summary.districts = data.districts.Count();
    summary.generators = data.generators.Count();
    summary.groundingEras = data.grounding ? data.grounding->Count() : 0;
    summary.assets = data.assets.Count();
    // Each stored asset is dereferenced without a test, so the asset table must never hold a null
    // pointer.
    for (uint32_t a = 0; a < data.assets.Count(); ++a)
        summary.attachmentPoints += static_cast<uint32_t>(data.assets.ValueAt(a)->attachments.size());
    data.assetContext = nullptr;
    return summary;
}
} // namespace LandmarkArtDefinitions

LandmarkArtConsumer::LandmarkArtConsumer() : m_pModels(std::make_unique<LandmarkLibrary>())
{
}

// The tables free themselves; the name registry is left alone, since at exit it may be gone
// before the world view's consumer.
LandmarkArtConsumer::~LandmarkArtConsumer()
{
    // Members are destroyed after this body, so the art data still exists while the models are
    // being cleared.
    m_pModels->Clear();
}

void LandmarkArtConsumer::ApplyDrawSettings()
{
    m_pModels->SetDrawSettings(m_DrawSettings);
}

// Each call replaces the previous art, as Load clears m_Data first. The summary is kept in
// m_LastLoad and also logged, with a note at the end of the line when the globals stopped the load
// early.
void LandmarkArtConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    m_LastLoad = LandmarkArtDefinitions::Load(m_Data, set, m_pModels.get(), m_Readers);
    Platform::LogLinePrintf(
        u"Renderer.log",
        " Landmarks art: %u landmarks, %u districts, %u generators, %u grounding eras, %u assets with %u "
        "attachment points%s\r\n",
        m_LastLoad.landmarks, m_LastLoad.districts, m_LastLoad.generators, m_LastLoad.groundingEras, m_LastLoad.assets,
        m_LastLoad.attachmentPoints, m_LastLoad.globalsComplete ? "" : " (globals lack an error asset)");
}
