#pragma once
// Stand-in for the world view's scripted stand-alone objects, replaced by the world view's
// districts, landmarks and improvements system. Assets exist only when tests add them (named
// by the FNV-1a hash of their names); instances get running ids from 0 and are placed on a flat
// terrain (height 0 unless a test sets a height function); a plot sits at its grid column and
// row times kPlotSpacing. Every change is recorded.
#include <cstdint>
#include <string>
#include <vector>

namespace GenericObjectSystem
{
constexpr float kPlotSpacing = 10.0f;

struct InstanceRecord
{
    int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float orientation = 0.0f;
    float scale = 1.0f;
    uint32_t assetHash = 0;
};

// How a plot key becomes its grid column and row; the application installs its map's.
using PlotLocator = void (*)(int32_t plotIndex, int32_t& x, int32_t& y);
void SetPlotLocator(PlotLocator locator);

int32_t CreateAtPlot(uint64_t plotKey, uint32_t assetHash);
int32_t CreateAt2D(float x, float y, uint32_t assetHash);
int32_t CreateAt(float x, float y, float z, uint32_t assetHash);
void Destroy(int32_t id);
void DestroyAll();
void DestroyAtPlot(uint64_t plotKey);
bool FindInstance(int32_t id, InstanceRecord& record);
int32_t GetInstanceCount();
// In index order; false at or past the count.
bool GetInstance(int32_t index, InstanceRecord& record);
int32_t GetAssetCount();
// "" when out of range or unknown.
const char* GetAssetName(int32_t index);
const char* GetAssetNameByHash(uint32_t hash);
// Nothing when the id is not found.
void SetInstancePosition2D(int32_t id, float x, float y);
void SetInstancePosition(int32_t id, float x, float y, float z);
void SetInstanceScale(int32_t id, float scale);
// Radians, wrapped: a negative angle gains one turn, one above a turn loses its whole turns.
void SetInstanceOrientation(int32_t id, float angle);

// The world view's per-game life of the system; each is recorded in the stand-in trace as
// "GenericObjectSystem ...". Release destroys every instance.
void Create();
void Update(uint32_t worker, float elapsed);
void Release();

namespace Test
{
// A light asset's instances stand one unit above their given place.
void AddAsset(const char* name, bool light = false);
using HeightFunction = float (*)(float x, float y);
void SetTerrainHeight(HeightFunction height);
// The calls since the last take: "<call> <arguments>".
std::vector<std::string> TakeCalls();
// No assets, no instances, ids from 0 again, flat terrain, no calls.
void Reset();
} // namespace Test
} // namespace GenericObjectSystem
