/*
 * Makes copies of a wall piece's draw model whose states use the spline shader sets and carry a
 * chain buffer as an extra texture. Load takes a table of device functions and creates the two
 * handle sets that the copied draws refer to. Find returns the cached copy for a piece and chain
 * buffer, or has Bend build it on first request. Refusals are cached as well. The models Find
 * hands out belong to the cache and end with ReleaseStates, Shutdown or the next Load.
 */
#include "Graphics/WorldView/Landmarks/WallPieceDrawStates.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ShaderSetRegistry.h"

#include <algorithm>
#include <cstring>

namespace WorldView
{
namespace
{
constexpr uint16_t kSet37 = 37;
constexpr uint32_t kTextureSlots = 31;

bool RendererCopy(uint32_t state, Graphics::DrawState& out)
{
    return Graphics::Renderer::CopyStateBlock(state, out);
}
uint32_t RendererCreate(const Graphics::DrawState& state)
{
    return Graphics::Renderer::CreateStateBlock(state);
}
void RendererRelease(uint32_t state)
{
    Graphics::Renderer::ReleaseStateBlock(state);
}
uint16_t RendererCreateHandleSet(uint32_t tag)
{
    // No package list is passed here, only the tag that tells the handle sets apart.
    return Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, tag);
}
void RendererReleaseHandleSet(uint16_t set)
{
    Graphics::Renderer::ReleaseShaderPackageInstance(set);
}
} // namespace

SplineStateDevice RendererSplineStateDevice()
{
    // The initialisers are positional, so their order must follow the members of
    // SplineStateDevice.
    return {&RendererCopy,
            &RendererCreate,
            &RendererRelease,
            &RendererCreateHandleSet,
            &RendererReleaseHandleSet,
            &Graphics::ShaderSetRegistry::FindBinding,
            &Graphics::ShaderSetRegistry::GetBindingHashes};
}

void WallPieceDrawStates::Load(const SplineStateDevice& device)
{
    // Must run before the new table is stored, so that the old states and sets are released
    // through the device that made them.
    Shutdown();
    m_Device = device;
    if (m_Device.createHandleSet)
    {
        // Slot 1 belongs to kSplineSet and slot 0 to kSetFrom37. Bend refuses every piece while
        // either is 0.
        m_HandleSets[1] = m_Device.createHandleSet(kSplineSet);
        m_HandleSets[0] = m_Device.createHandleSet(kSetFrom37);
    }
}

void WallPieceDrawStates::ReleaseStates()
{
    // Null entries are remembered refusals and own no states. Pointers returned by Find are
    // invalid after this; the handle sets stay.
    for (auto& [key, made] : m_Made)
        if (made)
            Release(*made);
    m_Made.clear();
}

void WallPieceDrawStates::Shutdown()
{
    ReleaseStates();
    for (uint16_t& set : m_HandleSets)
    {
        if (set != 0 && m_Device.releaseHandleSet)
            m_Device.releaseHandleSet(set);
        // Zeroed so that a second Shutdown releases nothing twice.
        set = 0;
    }
}

const Graphics::ModelVisDrawDataModel* WallPieceDrawStates::Find(const Graphics::ModelVisDrawDataModel& piece,
                                                                 uint16_t chainBuffer)
{
    // The key is the piece's address, not its content: a piece changed in place keeps its old copy
    // until the states are released.
    const auto key = std::make_pair(&piece, chainBuffer);
    const auto found = m_Made.find(key);
    if (found != m_Made.end())
        return found->second ? &found->second->model : nullptr;
    // Held on the heap because the copy's binding points into the copy itself, and that address
    // must not change when the entry moves into the map.
    auto made = std::make_unique<Made>();
    if (const char* refused = Bend(piece, chainBuffer, *made))
    {
        static Graphics::RendererLog::Site s_refused;
        Graphics::RendererLog::Counted(s_refused, " Walls: a wall piece's draws stay off the spline sets: %s", refused);
        // Bend can refuse after it has already created some states, so those are released here.
        // The null entry stored next keeps the piece from being tried again.
        Release(*made);
        made.reset();
    }
    return m_Made.emplace(key, std::move(made)).first->second ? &m_Made[key]->model : nullptr;
}

// Fills out and returns null on success, otherwise the reason for the refusal. On a refusal the
// states made so far stay in out for the caller to release.
const char* WallPieceDrawStates::Bend(const Graphics::ModelVisDrawDataModel& piece, uint16_t chainBuffer,
                                      Made& out) const
{
    const SplineStateDevice& d = m_Device;
    if (!d.copy || !d.create || !d.textureSlot || !d.textureHashes)
        return "no renderer";
    if (chainBuffer == 0)
        return "no chain buffer";
    if (m_HandleSets[0] == 0 || m_HandleSets[1] == 0)
        return "no handle sets of tags 39 and 40";
    out.model = piece;
    // One new state per distinct state of the piece: (old, new, its set).
    struct Moved
    {
        uint32_t from, to;
        uint16_t set;
    };
    // Draws with equal keys share one new state: keys 5, 5 and 8 create two states, not three.
    std::vector<Moved> moved;
    for (Graphics::ModelDrawTemplate& draw : out.model.templates)
    {
        if (draw.drawKey == 0)
            continue;
        auto known = std::find_if(moved.begin(), moved.end(), [&](const Moved& m) { return m.from == draw.drawKey; });
        if (known == moved.end())
        {
            Graphics::DrawState from{};
            if (!d.copy(draw.drawKey, from))
                return "a state that cannot be copied";
            const uint16_t set = from.shaderPackage == kSet37 ? kSetFrom37 : kSplineSet;
            Graphics::DrawState to = from;
            to.shaderPackage = set;
            // Texture slots may differ between the sets, so the array is cleared and refilled by
            // name hash.
            std::memset(to.textures, 0, sizeof to.textures);
            uint32_t count = 0;
            const uint32_t* names = nullptr;
            // The smallest limit wins: 5 names but 3 bound textures copy 3.
            const uint32_t named =
                std::min({d.textureHashes(from.shaderPackage, &names), from.textureCount, kTextureSlots});
            for (uint32_t i = 0; names && i < named; ++i)
            {
                const int32_t slot = d.textureSlot(set, names[i]);
                if (slot >= 0 && uint32_t(slot) < kTextureSlots)
                {
                    // A texture in old slot 0 whose name sits in slot 2 of the new set goes to
                    // textures[2], and count becomes 3. Names the new set lacks are dropped.
                    to.textures[slot] = from.textures[i];
                    count = std::max(count, uint32_t(slot) + 1);
                }
            }
            const int32_t chain = d.textureSlot(set, Graphics::Renderer::HashName("g_SplineData"));
            if (chain < 0 || uint32_t(chain) >= kTextureSlots)
                return "a spline set without \"g_SplineData\"";
            // Written after the copies, so the chain buffer holds its slot whatever was put there.
            to.textures[chain] = chainBuffer;
            // The count is the highest used slot plus one: count 3 with the chain in slot 5 gives
            // 6.
            to.textureCount = std::max(count, uint32_t(chain) + 1);
            const uint32_t state = d.create(to);
            if (state == 0)
                return "a state the renderer refused";
            // Recorded at once, so that a refusal on a later draw still releases this state.
            out.states.push_back(state);
            // The insert may move the vector's storage, so known is taken from its result.
            known = moved.insert(moved.end(), Moved{draw.drawKey, state, set});
        }
        draw.drawKey = known->to;
        draw.secondKey = HandleSet(known->set);
    }
    // The raw pointers are aimed at the copy's own arrays, so that draws read the new keys and not
    // the original piece's.
    out.model.model.templates = out.model.templates.data();
    out.model.model.templateCount = static_cast<uint32_t>(out.model.templates.size());
    out.model.model.submeshes = out.model.submeshes.data();
    out.model.model.submeshCount = static_cast<uint32_t>(out.model.submeshes.size());
    out.model.binding.model = &out.model.model;
    return nullptr;
}

// Frees the states alone; the handle sets are shared by all copies and go in Shutdown.
void WallPieceDrawStates::Release(Made& made) const
{
    if (m_Device.release)
        for (uint32_t state : made.states)
            m_Device.release(state);
    made.states.clear();
}
} // namespace WorldView
