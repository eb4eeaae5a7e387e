#pragma once
// The unit simulation: one record per unit on the map (position, heading, visibility, queued
// paths) and the requests about its members, forwarded to the registered handler sets in list
// order. Process-wide state, main thread only: game-core events, the game-view tick and the
// UI scripts all run there, so there is no lock. Handlers must not add or remove units or
// handler sets while they are called.
//
// Every operation but FindUnit, GetMemberMovement and the layout and wrap operations takes the
// caller's worker index first (second for GetMemberHitOffset) and passes it on unchanged. A
// unit that is not in the table makes an operation a no-op: queries answer false, 0 or the
// defaults. Setters given a non-finite value do nothing (scripts pass them in unchecked).
#include "App/Simulation/SimUnitHandlers.h"

#include <cstdint>
#include <span>

namespace AppSimulation::SimUnitSystem
{
void AddHandlers(const SimUnitHandlers* handlers);
// Every occurrence; the others keep their order.
void RemoveHandlers(const SimUnitHandlers* handlers);
std::span<const SimUnitHandlers* const> Handlers();

void SetMapLayout(const MapGridLayout& layout);
void GetMapLayout(MapGridLayout& out);
// Cube coordinates of the plot (q = x - (y >> 1), r = y, s = -q - r) and its world position.
void PlotToCube(uint64_t plotKey, int32_t& q, int32_t& r, int32_t& s);
ZhqVector3 PlotToWorld(uint64_t plotKey);
uint64_t MakePlotKey(int32_t x, int32_t y);
// x into (-W/2, W/2) on a map that wraps; a copy otherwise or when the world width is 0.
void WrapPosition(ZhqVector3& dst, const ZhqVector3& src);
// As WrapPosition; with `positive` set a negative x then moves up by W.
void WrapPositionPositive(ZhqVector3& dst, const ZhqVector3& src, bool positive);

// The record, found through an index beside the contiguous table; null when absent. Valid
// until the next add or remove.
SimUnit* FindUnit(uint64_t unitKey);
uint32_t UnitCount();
std::span<SimUnit> Units();
void AddUnit(uint32_t worker, uint64_t unitKey, uint64_t plotKey, uint32_t stateHash);
void RemoveUnit(uint32_t worker, uint64_t unitKey);
void DestroyUnit(uint32_t worker, uint64_t unitKey);
uint64_t SpawnUnit(uint32_t worker, uint64_t requestedKey, uint64_t plotKey, uint32_t unitArtHash, uint32_t word,
                   uint32_t cultureHash, uint32_t word2, uint32_t word3);
void SetAllVisible(uint32_t worker, bool visible);
void SetUnitVisible(uint32_t worker, uint64_t unitKey, bool visible);
void SetUnitState(uint32_t worker, uint64_t unitKey, uint32_t stateHash);
void TeleportToPlot(uint32_t worker, uint64_t unitKey, uint64_t plotKey);
void SetUnitPosition(uint32_t worker, uint64_t unitKey, const ZhqVector3& position);
void SetUnitPosition2D(uint32_t worker, uint64_t unitKey, float x, float y);
void SetHexHeading(uint32_t worker, uint64_t unitKey, float heading);
void SetUnitHeading(uint32_t worker, uint64_t unitKey, float heading);

bool IsPositionVisible(uint32_t worker, const ZhqVector3& position);
bool GetMemberMovement(uint64_t unitKey, int32_t member, SimMemberMovement& out);
uint32_t GetMemberCount(uint32_t worker, uint64_t unitKey);
bool GetMemberState(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberState& out);
bool GetMemberArtState(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberArtState& out);
void GetMemberHitOffset(ZhqVector3& out, uint32_t worker, uint64_t unitKey, int32_t member, const ZhqVector3& shooter);
float GetGroundHeight(uint32_t worker, float x, float y, float& out);

void SetAnimationState(uint32_t worker, uint64_t unitKey, const char* state);
void SetMemberAnimationState(uint32_t worker, uint64_t unitKey, int32_t member, const char* state);
void SetMemberPosition2D(uint32_t worker, uint64_t unitKey, int32_t member, float x, float y);
void SetMemberPosition(uint32_t worker, uint64_t unitKey, int32_t member, const ZhqVector3& position);
void SetMemberHeading(uint32_t worker, uint64_t unitKey, int32_t member, float heading);
void SetMemberPitchRoll(uint32_t worker, uint64_t unitKey, int32_t member, float pitch, float roll);
// Damage is clamped to 0..100.
void SetMemberDamage(uint32_t worker, uint64_t unitKey, int32_t member, int32_t damage);
void ChangeMemberArtVariation(uint32_t worker, uint64_t unitKey, int32_t member, int32_t variation);
void ChangeMemberArtAttachment(uint32_t worker, uint64_t unitKey, int32_t member, int32_t attachment, int32_t value);
void ChangeMemberArtAttachmentTint(uint32_t worker, uint64_t unitKey, int32_t member, int32_t attachment, int32_t tint);
void SetFormation(uint32_t worker, uint64_t unitKey, int32_t formation);
void SetActivity(uint32_t worker, uint64_t unitKey, uint32_t activity);
void SetMemberTarget(uint32_t worker, uint64_t unitKey, int32_t member, uint64_t targetKey, int32_t value);
void GetFormationOffsets(uint32_t worker, uint64_t unitKey, uint8_t faceAbout, int32_t flag,
                         std::vector<SimFormationOffset>* offsets);
// Tells the handlers that a path of the unit started (the movement paths call it).
void NotifyPathStarted(uint32_t worker, uint64_t unitKey, SimPath* path);

// The serial events of the unit simulation (a full queue drops them): a unit's position as its
// path advances or a move places it, and the plot changes combat chooses.
void PostPositionChanged(uint64_t unitKey, const ZhqVector3& position, bool moving, bool complete);
void PostImprovementChanged(int32_t x, int32_t y, int32_t value);
void PostCombatVisibilityChanged(int32_t x, int32_t y, float value);

// The local player changed: every unit is invisible until its next visibility event.
void OnLocalPlayerChanged(uint32_t worker);
// Game-view shut-down: every unit and its paths go; the handler list and the storage stay.
void Shutdown();
} // namespace AppSimulation::SimUnitSystem
