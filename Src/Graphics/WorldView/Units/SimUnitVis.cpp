/*
 * Holds a process-wide table of units and their members behind one mutex, together with a text log
 * of the setter calls made on them. A setter takes the lock, appends its log line and then, where
 * the table has a matching field, changes it if the unit and member exist. A call for an unknown
 * unit is therefore still logged. Getters take the same lock and copy the data out without
 * logging. Tests fill the table through the Test functions, run the code they check and read the
 * log; units and calls stay until Test::Reset.
 */
#include "Graphics/WorldView/Units/SimUnitVis.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace SimUnitVis
{
namespace
{
struct Member
{
    MemberState state;
    MemberArtState art;
};

struct Unit
{
    UnitRecord record;
    std::vector<Member> members;
};

struct VisState
{
    std::mutex lock;
    std::map<uint64_t, Unit> units;
    std::vector<std::string> calls;
};

// The static is built on first use, which the language makes thread-safe. The reference comes back
// unlocked, so a caller takes vis.lock before it touches units or calls.
VisState& Vis()
{
    static VisState state;
    return state;
}

// The caller holds vis.lock. Worker 2 setting heading 1.5 on unit 7 gives "2 SetHeading 7 1.5";
// empty arguments leave no trailing space.
void Record(VisState& vis, int32_t worker, const char* call, uint64_t id, const std::string& arguments)
{
    vis.calls.push_back(std::to_string(worker) + " " + call + " " + std::to_string(id) +
                        (arguments.empty() ? "" : " " + arguments));
}

// %g keeps six significant digits and drops trailing zeros, so 1.0 is logged as "1" and 0.25 as
// "0.25". Tests that compare log lines depend on this form.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The caller holds vis.lock for as long as it uses the pointer, because Test::Reset erases the
// units under that lock.
Unit* FindLocked(VisState& vis, uint64_t id)
{
    const auto found = vis.units.find(id);
    return found == vis.units.end() ? nullptr : &found->second;
}

// Negative indexes are turned away before the cast to size_t, which would make them huge. With
// three members, 0 to 2 are found while -1 and 3 give null.
Member* FindMember(VisState& vis, uint64_t id, int32_t member)
{
    Unit* unit = FindLocked(vis, id);
    if (!unit || member < 0 || size_t(member) >= unit->members.size())
        return nullptr;
    return &unit->members[size_t(member)];
}
} // namespace

bool FindUnit(int32_t /*worker*/, uint64_t id, UnitRecord& record)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    const Unit* unit = FindLocked(vis, id);
    if (!unit)
        return false;
    // Copied under the lock, so the caller's record doesn't change with later setters. When the
    // unit is unknown the record is left as it was.
    record = unit->record;
    return true;
}

void SetAnimationState(int32_t worker, uint64_t id, const char* state)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    // A std::string can't be built from a null pointer, so null is logged as "(null)". The call is
    // only logged; the members' animState stays as it is.
    Record(vis, worker, "SetAnimationState", id, state ? state : "(null)");
}

void SetMemberAnimationState(int32_t worker, uint64_t id, int32_t member, const char* state)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "SetMemberAnimationState", id,
           std::to_string(member) + " " + (state ? state : "(null)"));
    // Stores the pointer itself. A null state is stored as null, although its log line reads
    // "(null)".
    if (Member* found = FindMember(vis, id, member))
        found->state.animState = state;
}

void SetFormation(int32_t worker, uint64_t id, uint32_t formationHash)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "SetFormation", id, std::to_string(formationHash));
}

void SetHeading(int32_t worker, uint64_t id, float radians)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "SetHeading", id, Number(radians));
    // Changes the unit's own heading only; the members keep theirs.
    if (Unit* unit = FindLocked(vis, id))
        unit->record.heading = radians;
}

void SetMemberHeading(int32_t worker, uint64_t id, int32_t member, float radians)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "SetMemberHeading", id, std::to_string(member) + " " + Number(radians));
    if (Member* found = FindMember(vis, id, member))
        found->state.heading = radians;
}

void SetMemberPitchRoll(int32_t worker, uint64_t id, int32_t member, float pitch, float roll)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "SetMemberPitchRoll", id,
           std::to_string(member) + " " + Number(pitch) + " " + Number(roll));
    if (Member* found = FindMember(vis, id, member))
    {
        found->state.pitch = pitch;
        found->state.roll = roll;
    }
}

void SetMemberDamage(int32_t worker, uint64_t id, int32_t member, int32_t damage)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "SetMemberDamage", id, std::to_string(member) + " " + std::to_string(damage));
    if (Member* found = FindMember(vis, id, member))
        found->state.damageState = uint32_t(damage);
}

// Only logs the call. GetMemberArtState goes on returning what Test::SetMemberArtState stored.
void ChangeMemberArtVariation(int32_t worker, uint64_t id, int32_t member, int32_t variation)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "ChangeMemberArtVariation", id,
           std::to_string(member) + " " + std::to_string(variation));
}

void ChangeMemberArtAttachment(int32_t worker, uint64_t id, int32_t a, int32_t b, int32_t c)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "ChangeMemberArtAttachment", id,
           std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
}

void ChangeMemberArtAttachmentTint(int32_t worker, uint64_t id, int32_t a, int32_t b, int32_t c)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    Record(vis, worker, "ChangeMemberArtAttachmentTint", id,
           std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
}

int32_t GetMemberCount(int32_t /*worker*/, uint64_t id)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    const Unit* unit = FindLocked(vis, id);
    // 0 stands both for an unknown unit and for one without members; FindUnit tells them apart.
    return unit ? int32_t(unit->members.size()) : 0;
}

bool GetMemberState(int32_t /*worker*/, uint64_t id, int32_t member, MemberState& state)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    const Member* found = FindMember(vis, id, member);
    if (!found)
        return false;
    state = found->state;
    return true;
}

bool GetMemberArtState(int32_t /*worker*/, uint64_t id, int32_t member, MemberArtState& art)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    const Member* found = FindMember(vis, id, member);
    if (!found)
        return false;
    // The attachments vector is copied, but the texts inside it are still shared pointers.
    art = found->art;
    return true;
}

namespace Test
{
void AddUnit(uint64_t id, int32_t memberCount, float heading)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    // Creates the unit or takes the existing one, so adding an id twice starts its members afresh.
    Unit& unit = vis.units[id];
    unit.record.heading = heading;
    // A negative count is read as 0; cast directly to size_t it would ask for an enormous vector.
    unit.members.assign(size_t(memberCount > 0 ? memberCount : 0), Member());
}

// Changes the member without logging, so test setup doesn't show up among the calls TakeCalls
// returns.
void SetMemberState(uint64_t id, int32_t member, const MemberState& state)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    if (Member* found = FindMember(vis, id, member))
        found->state = state;
}

void SetMemberArtState(uint64_t id, int32_t member, const MemberArtState& art)
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    if (Member* found = FindMember(vis, id, member))
        found->art = art;
}

std::vector<std::string> TakeCalls()
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    std::vector<std::string> calls;
    // The swap hands over the whole log and leaves an empty one, so each line is returned once.
    calls.swap(vis.calls);
    return calls;
}

void Reset()
{
    VisState& vis = Vis();
    std::lock_guard<std::mutex> guard(vis.lock);
    vis.units.clear();
    vis.calls.clear();
}
} // namespace Test
} // namespace SimUnitVis
