#pragma once
// The messages of the unit system to a unit's model vis: the instance update (positions,
// scales and orientations of up to 16 members, and the state word) and the attachment tints.
// A unit vis carries a plain record (freed without a destructor) that the messages fill when
// the vis system applies them.
#include "Graphics/Scene/VisManager/VisMessageQueue.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class ModelVisSystem;
struct VisHandle;
}
struct UnitVisual;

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
// A unit vis in the system whose record holds the unit id; null when refused.
Graphics::VisHandle* CreateUnitVis(Graphics::ModelVisSystem& system, uint32_t worker, uint64_t unitId);
void DestroyUnitVis(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisHandle* vis);
bool PostInstanceUpdate(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisHandle* vis,
                        const UnitInstanceUpdate& update);
// Tint colours, member by member: attachmentsPerMember slots each, (1, 1, 1) for no tint.
bool PostAttachmentTints(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisHandle* vis,
                         uint32_t memberCount, uint32_t attachmentsPerMember, const std::vector<float>& colours);
// The record of a unit vis, or null (only while no update runs).
const UnitModelVisRecord* FindRecord(const Graphics::VisHandle* vis);
// For the vis journal: "UnitInstanceUpdate" {member count, x, y, heading, state} or
// "UnitAttachmentTints" {member count, attachments per member}; null for other messages.
const char* DescribeMessage(const Graphics::VisMessage& message, uint32_t size, std::vector<double>& values);
} // namespace UnitModelMessages
