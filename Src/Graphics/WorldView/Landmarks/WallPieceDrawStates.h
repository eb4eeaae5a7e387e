#pragma once
// A wall piece's draws on the spline variants the vertex stage bends along the run's chain: each
// state of the piece's model copied, moved from shader set 37 to 39 and from any other to 40,
// its textures carried to the slots of the same names and the chain's buffer bound as
// "g_SplineData". Each draw takes the handle set of its new state's set (tags 39 and 40, made
// once at load and kept across maps). Made once per model and chain buffer and kept until the
// map's shutdown, so a vis that still names one after its run was refitted never reads freed
// draws. Main thread (the builds).
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Graphics
{
struct DrawState;
}

namespace WorldView
{
// The renderer calls behind the copies (tests give their own).
struct SplineStateDevice
{
    bool (*copy)(uint32_t state, Graphics::DrawState& out) = nullptr;
    uint32_t (*create)(const Graphics::DrawState& state) = nullptr; // 0: refused
    void (*release)(uint32_t state) = nullptr;
    uint16_t (*createHandleSet)(uint32_t tag) = nullptr; // 0: refused
    void (*releaseHandleSet)(uint16_t set) = nullptr;
    // The slot of the named texture in a shader set, -1 when it has none.
    int32_t (*textureSlot)(uint32_t set, uint32_t nameHash) = nullptr;
    // The name hashes of a shader set's texture slots, in slot order.
    uint32_t (*textureHashes)(uint32_t set, const uint32_t** first) = nullptr;
};
// The program's renderer and shader registry.
SplineStateDevice RendererSplineStateDevice();

class WallPieceDrawStates
{
public:
    static constexpr uint16_t kSetFrom37 = 39;
    static constexpr uint16_t kSplineSet = 40;

    WallPieceDrawStates() = default;
    // What is left at exit goes with the renderer.
    ~WallPieceDrawStates() = default;
    WallPieceDrawStates(const WallPieceDrawStates&) = delete;
    WallPieceDrawStates& operator=(const WallPieceDrawStates&) = delete;

    // Makes the handle sets of tags 40 and 39.
    void Load(const SplineStateDevice& device);
    // Releases every state made (the map's shutdown).
    void ReleaseStates();
    // That and both handle sets.
    void Shutdown();
    // The piece's draws bent along the chain in `chainBuffer`; null when a state cannot be
    // copied or made (what was made for it is released) or no handle set was made.
    const Graphics::ModelVisDrawDataModel* Find(const Graphics::ModelVisDrawDataModel& piece, uint16_t chainBuffer);
    // The set 39 or 40 handle set; 0 before Load.
    uint16_t HandleSet(uint16_t set) const { return set == kSetFrom37 ? m_HandleSets[0] : m_HandleSets[1]; }
    size_t GetCount() const { return m_Made.size(); }

private:
    struct Made
    {
        Graphics::ModelVisDrawDataModel model;
        std::vector<uint32_t> states;
    };
    // Null when made, else why not.
    const char* Bend(const Graphics::ModelVisDrawDataModel& piece, uint16_t chainBuffer, Made& out) const;
    void Release(Made& made) const;

    SplineStateDevice m_Device;
    uint16_t m_HandleSets[2] = {}; // tags 39, 40
    std::map<std::pair<const Graphics::ModelVisDrawDataModel*, uint16_t>, std::unique_ptr<Made>> m_Made;
};
} // namespace WorldView
