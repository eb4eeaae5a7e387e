// Where shots hit a member: the hit locations of its member type, read once from the markers
// and bones "FX_Hitloc_01" to "FX_Hitloc_08" of its body's model, and the pick of one toward
// a target, weighted to the side facing it and away from the last pick.
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitModelPosts.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kMaxHitLocations = 8;
constexpr uint32_t kDefaultModifierHash = Platform::HashStringConstexpr("Default");
const ZhqVector3 kDefaultHitLocation{0.0f, 0.0f, 12.0f};

const UnitMemberType* MemberTypeOf(const UnitVisual& unit, uint32_t member)
{
    if (unit.type == nullptr || member >= unit.members.size())
        return nullptr;
    const auto group = static_cast<uint32_t>(unit.members[member].group);
    return group < kUnitMaxMemberEntries ? unit.type->memberTypes[group] : nullptr;
}
} // namespace

void CollectHitLocations(const std::vector<UnitHitMesh>& meshes, std::vector<ZhqVector3>& out)
{
    for (const UnitHitMesh& mesh : meshes)
    {
        if (out.size() >= kMaxHitLocations)
            break;
        bool foundAsMarker[kMaxHitLocations] = {};
        char names[kMaxHitLocations][16];
        for (uint32_t n = 0; n < kMaxHitLocations; ++n)
        {
            std::snprintf(names[n], sizeof names[n], "FX_Hitloc_%02u", n + 1);
            const uint32_t hash = Platform::HashString(names[n]);
            for (const UnitHitMesh::Marker& marker : mesh.markers)
                if (marker.nameHash == hash)
                {
                    foundAsMarker[n] = true;
                    if (out.size() < kMaxHitLocations)
                        out.push_back(marker.position);
                    break;
                }
        }
        for (uint32_t n = 0; n < kMaxHitLocations; ++n)
        {
            if (foundAsMarker[n])
                continue;
            for (const UnitHitMesh::Bone& bone : mesh.bones)
                if (bone.name != nullptr && std::strcmp(bone.name, names[n]) == 0)
                {
                    if (out.size() < kMaxHitLocations)
                        out.push_back(bone.position);
                    break;
                }
        }
    }
    if (out.empty())
        out.push_back(kDefaultHitLocation);
}

namespace
{
// The art owns the member types; the unit run time fills a type's hit locations once, from the
// body model of the first member that has one. The caller holds the hit lock.
void FillHitLocations(UnitArtDefinitions& art, const UnitModelReader& reader, const UnitMemberType& type,
                      const void* modelData)
{
    if (!type.hitLocations.empty())
        return;
    for (UnitMemberType& writable : art.MemberTypes())
        if (&writable == &type)
        {
            std::vector<UnitHitMesh> meshes;
            if (reader.hitMeshes != nullptr && modelData != nullptr)
                reader.hitMeshes(reader.user, modelData, meshes);
            CollectHitLocations(meshes, writable.hitLocations);
            size_t markers = 0, bones = 0;
            for (const UnitHitMesh& mesh : meshes)
            {
                markers += mesh.markers.size();
                bones += mesh.bones.size();
            }
            // The run's log says where its shots can land on each member type.
            Platform::LogLinePrintf(u"Units.log",
                                    "Unit member type %s: %zu hit locations from its body model (%zu skeletons, %zu "
                                    "labelled points, %zu bones)\r\n",
                                    writable.name.c_str(), writable.hitLocations.size(), meshes.size(), markers, bones);
            return;
        }
}
} // namespace

namespace Graphics
{
void UnitContext::BuildHitPoints(const UnitVisual& unit, uint32_t member, const void* modelData)
{
    const UnitMemberType* type = MemberTypeOf(unit, member);
    if (type == nullptr || m_pArt == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(m_HitLock);
    FillHitLocations(*m_pArt, m_Reader, *type, modelData);
}

ZhqVector3 UnitContext::PickHitPoint(const UnitVisual& unit, uint32_t member, const ZhqVector3& target)
{
    const UnitMemberType* type = MemberTypeOf(unit, member);
    if (type == nullptr)
        return kDefaultHitLocation;
    const std::lock_guard<std::mutex> guard(m_HitLock);
    // A member whose visual was never made (its unit not yet in sight, say) has set up no model:
    // its body's points are read here.
    const std::vector<UnitAttachmentInstance>& attachments = unit.members[member].attachments;
    if (m_pArt != nullptr && !attachments.empty())
        FillHitLocations(*m_pArt, m_Reader, *type, attachments.front().modelData);
    if (type->hitLocations.empty())
        return kDefaultHitLocation;
    const UnitMemberVisual& visual = unit.members[member];
    const float heading = visual.orientation.z;
    const float c = std::cos(heading), s = std::sin(heading);
    const std::vector<ZhqVector3>& points = type->hitLocations;
    size_t pick = 0;
    if (points.size() >= 2 && m_pArt != nullptr)
    {
        ZhqVector3 d{target.x - visual.position.x, target.y - visual.position.y, target.z - visual.position.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.005f)
            d = d * (1.0f / length);
        // Into the member's frame: the transpose of its turn about z.
        const ZhqVector3 local{c * d.x + s * d.y, -s * d.x + c * d.y, d.z};
        std::vector<float> weights(points.size());
        float total = 0.0f;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float facing = points[i].x * local.x + points[i].y * local.y + points[i].z * local.z;
            weights[i] = facing > -3.0f ? 100.0f : 0.1f;
            if (i == m_LastHitPoint)
                weights[i] *= 0.1f;
            total += weights[i];
        }
        const float f = m_pArt->Random().NextFloat() * total;
        float sum = 0.0f;
        for (size_t i = 0; i < points.size(); ++i)
        {
            sum += weights[i];
            if (sum >= f)
            {
                pick = i;
                break;
            }
        }
        m_LastHitPoint = pick;
    }
    ZhqVector3 point = points[pick];
    if (visual.variation != nullptr)
    {
        float scale = visual.variation->scale;
        const auto group = static_cast<uint32_t>(visual.group);
        if (group < kUnitMaxMemberEntries)
            scale *= unit.type->memberScales[group];
        if (const UnitModifier* modifier = m_pArt != nullptr ? m_pArt->FindModifier(kDefaultModifierHash) : nullptr)
            scale *= modifier->scale;
        point = point * scale;
    }
    return {c * point.x - s * point.y, s * point.x + c * point.y, point.z};
}
} // namespace Graphics
