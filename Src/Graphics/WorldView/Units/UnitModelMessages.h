#pragma once
// The messages of the unit system to a unit's model vis: the instance update (positions,
// scales and orientations of up to 16 members, and the state word) and the attachment tints.
// A unit vis carries a plain record (freed without a destructor) that the messages fill when
// the vis system applies them. Its member bodies are root instances with the member index as
// id, placed from the record; their attachments hang on them. A world unit vis is in the views
// whose culling volumes its bounding sphere (grown by 32) reaches; a preview vis in all.
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Graphics/Scene/VisManager/VisHandle.h"

#include "ZhqModelFramework/AnimationRequest.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class ModelVisSystem;
} // namespace Graphics
struct UnitVisual;
struct CullingVolumeSet;

// Attachments per member whose tint a unit vis keeps; further ones are drawn untinted.
constexpr uint32_t kUnitVisMaxTintedAttachments = 8;

struct UnitModelVisRecord
{
    uint64_t unitId = 0; // first: the previewer reads it back
    uint32_t memberCount = 0;
    uint32_t state = 1; // 0 some member visible, 1 none, 2 some and driven by the simulation
    float positions[16][3] = {};
    float scales[16] = {};
    float orientations[16][3] = {}; // roll, pitch, heading
    float sphere[4] = {};
    uint32_t attachmentsPerMember = 0;
    uint32_t tintedAttachments = 0;
    float tints[16][kUnitVisMaxTintedAttachments][3] = {};
};

struct UnitInstanceUpdate
{
    uint32_t memberCount = 0;
    float position[2] = {};
    float heading = 0.0f;
    uint32_t state = 1;
    float memberPositions[16][3] = {};
    float memberScales[16] = {};
    float memberOrientations[16][3] = {};
};

namespace UnitModelMessages
{
// Sphere radius added before a unit vis is tested against the culling volumes.
constexpr float kUnitVisCullMargin = 32.0f;

// A unit vis in the system whose record holds the unit id; null when refused. Culled: tested
// against the volumes of SetCullingVolumes (every view while none are set).
Graphics::VisRef CreateUnitVis(Graphics::ModelVisSystem& system, uint32_t worker, uint64_t unitId, bool culled = true);
// The world view's volumes for this frame's culled unit vises (null: none); the owner keeps
// them unchanged while the vis system builds.
void SetCullingVolumes(const CullingVolumeSet* volumes);
// The views a unit vis is in: none while its state is 1; by its sphere otherwise; every view
// when the simulation drives it (state 2) and the sphere reaches none.
uint32_t ViewMaskOf(const UnitModelVisRecord& record, const CullingVolumeSet* volumes);
// The world matrix (rows, a point is a row vector) of member body `member`: its scale, then
// roll, pitch and heading, then its position; the identity past the member count.
void MemberMatrix(const UnitModelVisRecord& record, uint32_t member, float out[16]);
void DestroyUnitVis(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis);
bool PostInstanceUpdate(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis,
                        const UnitInstanceUpdate& update);
// Tint colours, member by member: attachmentsPerMember slots each, (1, 1, 1) for no tint.
bool PostAttachmentTints(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t memberCount,
                         uint32_t attachmentsPerMember, const std::vector<float>& colours);
// A state request for one model group of the unit vis (a member body is its member index).
void PostAnimationRequest(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t group,
                          const ZhqModelFramework::AnimationRequest& request);
// The alpha of one model group (a member body or one of its attachments).
void PostGroupAlpha(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t group,
                    float alpha);
// Takes a member's models off the vis (a body takes its attachments with it).
void HideMemberGroup(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t group);
// The record of a unit vis, or null (only while no update runs).
const UnitModelVisRecord* FindRecord(const Graphics::VisHandle* vis);
// For the vis journal: "UnitInstanceUpdate" {member count, x, y, heading, state} or
// "UnitAttachmentTints" {member count, attachments per member}, "UnitAnimation" {group, state
// hash, from hash, start phase, flags} "UnitHideGroup" {group} or "UnitAlpha" {group, alpha}; null for other messages.
const char* DescribeMessage(const Graphics::VisMessage& message, uint32_t size, std::vector<double>& values);
} // namespace UnitModelMessages
