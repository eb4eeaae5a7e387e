#pragma once
// A handler set that records every call as one line ("slot name: arguments") and answers with
// values the test sets, for the tests of the unit simulation and its callers.
#include "App/Simulation/SimUnitHandlers.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace SimUnitTest
{
// Lower-case hexadecimal without prefix or leading zeros, used for unit keys and hashes alike:
// 0x0FBB4F61 becomes "fbb4f61". The longest value has 16 digits, which fits the buffer.
inline std::string Key(uint64_t key)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(key));
    return text;
}

// Integers whole, floats as %g.
template <class T> std::string Num(T value)
{
    if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
}

// Every slot of h holds this object's address, which is why copying is deleted: a copy's slots
// would still write to the original.
class RecordingHandlers
{
public:
    using Handlers = AppSimulation::SimUnitHandlers;
    using SimUnit = AppSimulation::SimUnit;

    RecordingHandlers()
    {
        // Each slot pairs an object pointer with a function, and the pointer comes back as the
        // void* that Self casts. The call is recorded whether or not it is answered. An answer
        // sets TimePerPlot alone, so the other fields of out keep what the caller put there.
        h.MemberMovement = {this, [](void* o, uint64_t k, int32_t m, AppSimulation::SimMemberMovement* out) {
                                auto* self = Self(o);
                                self->Add("MemberMovement", Key(k) + " " + Num(m));
                                if (self->answerMovement)
                                    out->TimePerPlot = 2.0f;
                                return self->answerMovement;
                            }};
        // Only the presence of the path is recorded, as "path" or "none", so a null path is a
        // valid argument.
        h.PathStarted = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, AppSimulation::SimPath* p) {
                             Self(o)->Add("PathStarted", W(w, k, u) + (p ? " path" : " none"));
                         }};
        h.AnimationState = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, const char* s) {
                                Self(o)->Add("AnimationState", W(w, k, u) + " " + Num(m) + " " + s);
                            }};
        h.MemberPosition2D = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, float x, float y) {
                                  Self(o)->Add("MemberPosition2D",
                                               W(w, k, u) + " " + Num(m) + " " + Num(x) + " " + Num(y));
                              }};
        h.MemberPosition = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, const ZhqVector3* p) {
                                Self(o)->Add("MemberPosition", W(w, k, u) + " " + Num(m) + " " + Num(p->x) + " " +
                                                                   Num(p->y) + " " + Num(p->z));
                            }};
        h.MemberHeading = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, float a) {
                               Self(o)->Add("MemberHeading", W(w, k, u) + " " + Num(m) + " " + Num(a));
                           }};
        h.MemberPitchRoll = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, float p, float r) {
                                 Self(o)->Add("MemberPitchRoll",
                                              W(w, k, u) + " " + Num(m) + " " + Num(p) + " " + Num(r));
                             }};
        h.MemberDamage = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, int32_t d) {
                              Self(o)->Add("MemberDamage", W(w, k, u) + " " + Num(m) + " " + Num(d));
                          }};
        // Copies the whole prepared state when answerState is set. Otherwise it returns false and
        // leaves *s as the caller had it; MemberArtState works the same way with answerArt and
        // art.
        h.MemberState = {this,
                         [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, AppSimulation::SimMemberState* s) {
                             auto* self = Self(o);
                             self->Add("MemberState", W(w, k, u) + " " + Num(m));
                             if (self->answerState)
                                 *s = self->state;
                             return self->answerState;
                         }};
        h.MemberArtState = {
            this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, AppSimulation::SimMemberArtState* s) {
                auto* self = Self(o);
                self->Add("MemberArtState", W(w, k, u) + " " + Num(m));
                if (self->answerArt)
                    *s = self->art;
                return self->answerArt;
            }};
        h.ChangeArtVariation = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, int32_t v) {
                                    Self(o)->Add("ChangeArtVariation", W(w, k, u) + " " + Num(m) + " " + Num(v));
                                }};
        h.ChangeArtAttachment = {
            this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, int32_t a, int32_t v) {
                Self(o)->Add("ChangeArtAttachment", W(w, k, u) + " " + Num(m) + " " + Num(a) + " " + Num(v));
            }};
        h.ChangeAttachmentTint = {
            this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t m, int32_t a, int32_t t) {
                Self(o)->Add("ChangeAttachmentTint", W(w, k, u) + " " + Num(m) + " " + Num(a) + " " + Num(t));
            }};
        // The default answer is 0 members, so a test that needs members has to set memberCount
        // before the call.
        h.MemberCount = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u) {
                             auto* self = Self(o);
                             self->Add("MemberCount", W(w, k, u));
                             return self->memberCount;
                         }};
        h.Formation = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, int32_t f) {
                           Self(o)->Add("Formation", W(w, k, u) + " " + Num(f));
                       }};
        // The activity is a hash, so it is written in hex, and it comes last on the line, where a
        // test can cut it off at the final space.
        h.Activity = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, uint32_t a) {
                          Self(o)->Add("Activity", W(w, k, u) + " " + Key(a));
                      }};
        // This slot receives no unit record, so the line starts with worker and key alone, without
        // the "unit" mark that W adds. The list is never filled; the line says only whether one
        // was passed.
        h.FormationOffsets = {this, [](void* o, uint32_t w, uint64_t k, uint8_t face, int32_t flag,
                                       std::vector<AppSimulation::SimFormationOffset>* list) {
                                  Self(o)->Add("FormationOffsets", Num(w) + " " + Key(k) + " " + Num(face) + " " +
                                                                       Num(flag) + (list ? " list" : " null"));
                              }};
        h.MemberTarget = {this, [](void* o, uint32_t w, uint64_t k, int32_t m, uint64_t t, int32_t v) {
                              Self(o)->Add("MemberTarget",
                                           Num(w) + " " + Key(k) + " " + Num(m) + " " + Key(t) + " " + Num(v));
                          }};
        // The unit key, the second key, a and c are written in hex, the remaining arguments in
        // decimal.
        h.CreateUnit = {this, [](void* o, uint32_t w, uint64_t k, uint64_t p, uint32_t a, uint32_t w1, uint32_t c,
                                 uint32_t w2, uint32_t w3) {
                            auto* self = Self(o);
                            self->Add("CreateUnit", Num(w) + " " + Key(k) + " " + Key(p) + " " + Key(a) + " " +
                                                        Num(w1) + " " + Key(c) + " " + Num(w2) + " " + Num(w3));
                            // A createdKey of 0 means that the unit keeps the key it was asked
                            // for; any other value replaces it, which lets a test play a handler
                            // that assigns its own keys.
                            return self->createdKey != 0 ? self->createdKey : k;
                        }};
        h.UnitDestroyed = {
            this, [](void* o, uint32_t w, uint64_t k) { Self(o)->Add("UnitDestroyed", Num(w) + " " + Key(k)); }};
        h.UnitState = {this, [](void* o, uint32_t w, uint64_t k, SimUnit* u, uint32_t s) {
                           Self(o)->Add("UnitState", W(w, k, u) + " " + Key(s));
                       }};
        // The offset is given both through out and as the return value, so a caller may use
        // either. GroundHeight answers in the same double way.
        h.MemberHitOffset = {this,
                             [](void* o, ZhqVector3* out, uint32_t w, uint64_t k, int32_t m, const ZhqVector3* s) {
                                 auto* self = Self(o);
                                 self->Add("MemberHitOffset", Num(w) + " " + Key(k) + " " + Num(m) + " " + Num(s->x) +
                                                                  " " + Num(s->y) + " " + Num(s->z));
                                 *out = self->hitOffset;
                                 return self->hitOffset;
                             }};
        h.GroundHeight = {this, [](void* o, uint32_t w, float x, float y, float* out) {
                              auto* self = Self(o);
                              self->Add("GroundHeight", Num(w) + " " + Num(x) + " " + Num(y));
                              *out = self->groundHeight;
                              return self->groundHeight;
                          }};
        // Points count as visible unless the test clears pointVisible.
        h.PointVisible = {this, [](void* o, uint32_t w, const ZhqVector3* p) {
                              auto* self = Self(o);
                              self->Add("PointVisible", Num(w) + " " + Num(p->x) + " " + Num(p->y) + " " + Num(p->z));
                              return self->pointVisible;
                          }};
    }
    RecordingHandlers(const RecordingHandlers&) = delete;
    RecordingHandlers& operator=(const RecordingHandlers&) = delete;

    // Points into this object and stays the same for its whole life, so one value serves for
    // adding and removing the handlers.
    const Handlers* Set() const { return &h; }
    // Hands over the lines in call order and leaves the recorder empty, so each Take covers the
    // calls since the previous one. The prepared answers are not reset.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    Handlers h;
    std::vector<std::string> calls;
    // The three answer flags start false, so a recorder that is merely attached declines these
    // queries.
    bool answerMovement = false;
    bool answerState = false;
    bool answerArt = false;
    bool pointVisible = true;
    uint32_t memberCount = 0;
    uint64_t createdKey = 0;
    float groundHeight = 0.0f;
    ZhqVector3 hitOffset = {0.0f, 0.0f, 0.0f};
    AppSimulation::SimMemberState state;
    AppSimulation::SimMemberArtState art;

private:
    static RecordingHandlers* Self(void* object) { return static_cast<RecordingHandlers*>(object); }
    // The worker, the key, and whether the record passed is the unit's own.
    static std::string W(uint32_t worker, uint64_t key, const SimUnit* unit)
    {
        return Num(worker) + " " + Key(key) + (unit != nullptr && unit->UnitKey == key ? " unit" : " wrong-unit");
    }
    void Add(const char* slot, const std::string& arguments) { calls.push_back(std::string(slot) + ": " + arguments); }
};
} // namespace SimUnitTest
