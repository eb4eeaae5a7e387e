#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"

#include "Platform/TextHash.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace GenericObjectSystem
{
namespace
{
struct Instance
{
    InstanceRecord record;
    int64_t plot = -1; // the plot it was created at, -1 for a world position
};

struct ObjectState
{
    std::mutex lock;
    std::vector<std::string> assets;
    std::vector<uint32_t> lightAssets; // hashes of the assets that are lights
    std::vector<Instance> instances; // index order
    int32_t nextId = 0; // running ids start at 0 and are never reused
    PlotLocator locator = nullptr;
    Test::HeightFunction height = nullptr;
    std::vector<std::string> calls;
};

ObjectState& Objects()
{
    static ObjectState state;
    return state;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

float Height(const ObjectState& objects, float x, float y)
{
    return objects.height ? objects.height(x, y) : 0.0f;
}

int32_t Add(ObjectState& objects, float x, float y, float z, uint32_t assetHash, int64_t plot)
{
    // A light stands one unit above the point it is placed at.
    if (std::find(objects.lightAssets.begin(), objects.lightAssets.end(), assetHash) != objects.lightAssets.end())
        z += 1.0f;
    Instance instance;
    instance.record.id = objects.nextId++;
    instance.record.x = x;
    instance.record.y = y;
    instance.record.z = z;
    instance.record.assetHash = assetHash;
    instance.plot = plot;
    objects.instances.push_back(instance);
    return instance.record.id;
}

// A negative angle gains exactly one turn (so -10 stays negative); an angle above a full turn
// loses its whole turns.
float WrapAngle(float angle)
{
    constexpr float kTurn = 6.28318530717958647692f;
    if (angle < 0.0f)
        return angle + kTurn;
    if (angle > kTurn)
        return angle - std::floor(angle / kTurn) * kTurn;
    return angle;
}

Instance* Find(ObjectState& objects, int32_t id)
{
    for (Instance& instance : objects.instances)
        if (instance.record.id == id)
            return &instance;
    return nullptr;
}
} // namespace

void SetPlotLocator(PlotLocator locator)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.locator = locator;
}

int32_t CreateAtPlot(uint64_t plotKey, uint32_t assetHash)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("CreateAtPlot " + std::to_string(plotKey) + " " + std::to_string(assetHash));
    int32_t column = 0;
    int32_t row = 0;
    if (objects.locator)
        objects.locator(static_cast<int32_t>(plotKey), column, row);
    const float x = float(column) * kPlotSpacing;
    const float y = float(row) * kPlotSpacing;
    return Add(objects, x, y, Height(objects, x, y), assetHash,
               static_cast<int64_t>(plotKey & 0x7FFFFFFFFFFFFFFFull));
}

int32_t CreateAt2D(float x, float y, uint32_t assetHash)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("CreateAt2D " + Number(x) + " " + Number(y) + " " + std::to_string(assetHash));
    return Add(objects, x, y, Height(objects, x, y), assetHash, -1);
}

int32_t CreateAt(float x, float y, float z, uint32_t assetHash)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("CreateAt " + Number(x) + " " + Number(y) + " " + Number(z) + " " +
                            std::to_string(assetHash));
    return Add(objects, x, y, z, assetHash, -1);
}

void Destroy(int32_t id)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("Destroy " + std::to_string(id));
    std::erase_if(objects.instances, [id](const Instance& instance) { return instance.record.id == id; });
}

void DestroyAll()
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("DestroyAll");
    objects.instances.clear();
}

void DestroyAtPlot(uint64_t plotKey)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("DestroyAtPlot " + std::to_string(plotKey));
    const int64_t plot = static_cast<int64_t>(plotKey & 0x7FFFFFFFFFFFFFFFull);
    std::erase_if(objects.instances, [plot](const Instance& instance) { return instance.plot == plot; });
}

bool FindInstance(int32_t id, InstanceRecord& record)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    const Instance* instance = Find(objects, id);
    if (!instance)
        return false;
    record = instance->record;
    return true;
}

int32_t GetInstanceCount()
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    return int32_t(objects.instances.size());
}

bool GetInstance(int32_t index, InstanceRecord& record)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    if (index < 0 || size_t(index) >= objects.instances.size())
        return false;
    record = objects.instances[size_t(index)].record;
    return true;
}

int32_t GetAssetCount()
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    return int32_t(objects.assets.size());
}

const char* GetAssetName(int32_t index)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    if (index < 0 || size_t(index) >= objects.assets.size())
        return "";
    return objects.assets[size_t(index)].c_str();
}

const char* GetAssetNameByHash(uint32_t hash)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    for (const std::string& name : objects.assets)
        if (Platform::HashString(name.c_str()) == hash)
            return name.c_str();
    return "";
}

void SetInstancePosition2D(int32_t id, float x, float y)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("SetInstancePosition2D " + std::to_string(id) + " " + Number(x) + " " +
                            Number(y));
    if (Instance* instance = Find(objects, id))
    {
        instance->record.x = x;
        instance->record.y = y;
        instance->record.z = Height(objects, x, y);
    }
}

void SetInstancePosition(int32_t id, float x, float y, float z)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("SetInstancePosition " + std::to_string(id) + " " + Number(x) + " " + Number(y) +
                            " " + Number(z));
    if (Instance* instance = Find(objects, id))
    {
        instance->record.x = x;
        instance->record.y = y;
        instance->record.z = z;
    }
}

void SetInstanceScale(int32_t id, float scale)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("SetInstanceScale " + std::to_string(id) + " " + Number(scale));
    if (Instance* instance = Find(objects, id))
        instance->record.scale = scale;
}

void SetInstanceOrientation(int32_t id, float angle)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.calls.push_back("SetInstanceOrientation " + std::to_string(id) + " " + Number(angle));
    if (Instance* instance = Find(objects, id))
        instance->record.orientation = WrapAngle(angle);
}

namespace Test
{
void AddAsset(const char* name, bool light)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.assets.emplace_back(name ? name : "");
    if (light)
        objects.lightAssets.push_back(Platform::HashString(objects.assets.back().c_str()));
}

void SetTerrainHeight(HeightFunction height)
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.height = height;
}

std::vector<std::string> TakeCalls()
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    std::vector<std::string> calls;
    calls.swap(objects.calls);
    return calls;
}

void Reset()
{
    ObjectState& objects = Objects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.assets.clear();
    objects.lightAssets.clear();
    objects.instances.clear();
    objects.nextId = 0;
    objects.height = nullptr;
    objects.calls.clear();
}
} // namespace Test
} // namespace GenericObjectSystem

namespace GenericObjectSystem
{
void Create()
{
    Platform::StandInTrace::Record("GenericObjectSystem", "Create");
}

void Update(uint32_t worker, float elapsed)
{
    (void)worker;
    (void)elapsed;
    Platform::StandInTrace::Record("GenericObjectSystem", "Update");
}

void Release()
{
    DestroyAll();
    Platform::StandInTrace::Record("GenericObjectSystem", "Release");
}
} // namespace GenericObjectSystem
