#pragma once
// Stand-in for the world view's unit visualisation, replaced by the combat visualisation
// system. Unit visuals exist only when tests create them (Test::AddUnit); the member setters
// and SetHeading change the fields the getters show back, and every call is recorded with its
// worker number.
// Texts handed in (animation states, art) are kept as pointers: callers pass interned or
// static texts.
#include <cstdint>
#include <string>
#include <vector>

namespace SimUnitVis
{
struct UnitRecord
{
    float heading = 0.0f; // radians
};

struct MemberState
{
    const char* animState = nullptr;
    uint32_t damageState = 0;
    float duration = 0.0f;
    float elapsed = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
};

struct Attachment
{
    const char* name = nullptr;
    const char* tintColor = nullptr;
    const char* point = nullptr;
};

struct MemberArtState
{
    const char* unitType = nullptr;
    const char* type = nullptr;
    const char* culture = nullptr;
    const char* variation = nullptr;
    std::vector<Attachment> attachments;
};

// Each call takes the caller's job-worker number, then the unit's id; nothing happens (or
// false or 0 comes back) when the unit has no visual.
bool FindUnit(int32_t worker, uint64_t id, UnitRecord& record);
void SetAnimationState(int32_t worker, uint64_t id, const char* state);
void SetMemberAnimationState(int32_t worker, uint64_t id, int32_t member, const char* state);
void SetFormation(int32_t worker, uint64_t id, uint32_t formationHash);
void SetHeading(int32_t worker, uint64_t id, float radians);
void SetMemberHeading(int32_t worker, uint64_t id, int32_t member, float radians);
void SetMemberPitchRoll(int32_t worker, uint64_t id, int32_t member, float pitch, float roll);
void SetMemberDamage(int32_t worker, uint64_t id, int32_t member, int32_t damage);
void ChangeMemberArtVariation(int32_t worker, uint64_t id, int32_t member, int32_t variation);
void ChangeMemberArtAttachment(int32_t worker, uint64_t id, int32_t a, int32_t b, int32_t c);
void ChangeMemberArtAttachmentTint(int32_t worker, uint64_t id, int32_t a, int32_t b, int32_t c);
int32_t GetMemberCount(int32_t worker, uint64_t id);
bool GetMemberState(int32_t worker, uint64_t id, int32_t member, MemberState& state);
bool GetMemberArtState(int32_t worker, uint64_t id, int32_t member, MemberArtState& art);

namespace Test
{
void AddUnit(uint64_t id, int32_t memberCount, float heading);
void SetMemberState(uint64_t id, int32_t member, const MemberState& state);
void SetMemberArtState(uint64_t id, int32_t member, const MemberArtState& art);
// The calls since the last take, oldest first: "<worker> <call> <id> <arguments>".
std::vector<std::string> TakeCalls();
// No units, no calls.
void Reset();
} // namespace Test
} // namespace SimUnitVis
