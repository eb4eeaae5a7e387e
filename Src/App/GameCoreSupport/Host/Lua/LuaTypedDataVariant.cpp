/*
 * Lets Lua scripts read and change native variants, maps, vectors and parameter sets through
 * wrapper tables. PushWrapper stores a record of root and path in a process-wide table and gives
 * the script a table whose userdata holds the record's id. A method call goes the other way:
 * ReadRecord checks the wrapper and copies the record, Resolve walks its path from a root that
 * must still be live, and the method acts on what it finds. Child wrappers extend the parent's
 * path by a step. A bad self raises an error, while a target that is gone makes the method return
 * no value.
 */
#include "App/GameCoreSupport/Host/Lua/LuaTypedDataVariant.h"

#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_VariantParameters.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace LuaSupport
{
namespace
{
using Data::TypedVariant;
using LuaSystem::Guarded;

constexpr const char* kFirstArgumentError =
    "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'.";
constexpr const char* kOtherArgumentError = "Instance does not exist.";
constexpr const char* kIdMetatableKey = "LuaSupport.WrapperId";
constexpr size_t kMaxSetName = 255;

// One hop of a path. SetName uses `name`; MapKey and VectorIndex use `value`. A vector step names
// a position, so after an insertion or removal before it the same step reaches a different
// element.
struct Step
{
    enum Kind : uint8_t
    {
        SetName,
        MapKey,
        VectorIndex,
    } kind;
    uint32_t value = 0;
    std::string name;
};

struct WrapperRecord
{
    // Tells which of the two Lua types the wrapper itself has, while rootIsParameters tells what
    // `root` points to. They differ for a wrapper of a set inside a parameter object: its own type
    // is the variant, its root the parameters.
    bool parameters = false; // the record's Lua type
    bool rootIsParameters = false;
    // Just an address until Resolve has found it in LiveObjects; it must not be dereferenced
    // before that.
    const void* root = nullptr;
    std::vector<Step> path;
};

struct Records
{
    // Not recursive, so no Lua call may run while it is held: a Lua allocation can start a
    // collection, whose __gc handler FreeRecord takes the same mutex.
    std::mutex mutex;
    std::unordered_map<uint64_t, WrapperRecord> byId;
    // Ids start at 1 and are not reused, so 0 can mark a userdata that has no record yet and a
    // stale id cannot reach another wrapper's record.
    uint64_t next = 1;
};

// Never destroyed: a Lua state closed late at exit still frees its wrappers' records.
Records& GetRecords()
{
    static Records* s_records = new Records;
    return *s_records;
}

// Text that is equal for two records exactly when type, root and path are equal. A variant root
// with map key 7 and then vector index 2 gives "Vv", the address, then "/k7/i2".
std::string CacheKey(const WrapperRecord& record)
{
    char text[48];
    std::snprintf(text, sizeof text, "%c%c%p", record.parameters ? 'P' : 'V', record.rootIsParameters ? 'p' : 'v',
                  record.root);
    std::string key = text;
    for (const Step& step : record.path)
    {
        if (step.kind == Step::SetName)
            key += "/s" + std::to_string(step.name.size()) + ":" + step.name;
        else
            key += (step.kind == Step::MapKey ? "/k" : "/i") + std::to_string(step.value);
    }
    return key;
}

// ---- Resolution

bool IsContainer(const TypedVariant& value)
{
    return value.m_eType == Data::dvt_TypedVariantMap || value.m_eType == Data::dvt_TypedVariantVector ||
           value.m_eType == Data::dvt_VariantMap || value.m_eType == Data::dvt_VariantVector ||
           value.m_eType == Data::dvt_TypedVariantVectorMap;
}

// Null goes in and out, as it does in VectorOf, so callers can chain a lookup that failed and test
// once at the end.
Data::TypedVariantMap* MapOf(TypedVariant* value)
{
    return value && value->m_eType == Data::dvt_TypedVariantMap ? value->AsTypedVariantMap() : nullptr;
}

Data::TypedVariantVector* VectorOf(TypedVariant* value)
{
    return value && value->m_eType == Data::dvt_TypedVariantVector ? value->AsTypedVariantVector() : nullptr;
}

// At most one of `variant` and `parameters` is set: the first path step clears `parameters`. Both
// are null when nothing was found.
struct Resolved
{
    TypedVariant* variant = nullptr;
    Data::VariantParameters* parameters = nullptr;
    Data::TypedVariantManager* manager = nullptr; // of the container holding the variant
};

Resolved Resolve(const WrapperRecord& record)
{
    Resolved out;
    const char* rootType = record.rootIsParameters ? kTypedDataVariantParametersType : kTypedDataVariantType;
    // The check comes before any cast or read of the root, because the owner may have destroyed it
    // since the wrapper was made.
    if (!LuaSystem::LiveObjects::IsLive(record.root, rootType))
        return out;
    if (record.rootIsParameters)
        out.parameters = static_cast<Data::VariantParameters*>(const_cast<void*>(record.root));
    else
        out.variant = static_cast<TypedVariant*>(const_cast<void*>(record.root));
    // The default manager serves for a root and for the value of a named set; each step into a map
    // or vector replaces it with that container's own manager.
    out.manager = Data::TypedVariantManager::GetDefault();
    for (const Step& step : record.path)
    {
        if (step.kind == Step::SetName)
        {
            // A set name makes sense only directly on a parameter object. On a variant
            // `parameters` is null, so the step finds nothing.
            Data::VariantParameters::Set* set = out.parameters ? out.parameters->FindSet(step.name.c_str()) : nullptr;
            out.parameters = nullptr;
            out.variant = set ? &set->m_Value : nullptr;
        }
        else if (step.kind == Step::MapKey)
        {
            Data::TypedVariantMap* map = MapOf(out.variant);
            out.variant = map ? map->Find(step.value) : nullptr;
            if (map)
                out.manager = map->GetManager();
        }
        else
        {
            Data::TypedVariantVector* vector = VectorOf(out.variant);
            out.variant = vector ? vector->GetAt(step.value) : nullptr;
            if (vector)
                out.manager = vector->GetManager();
        }
        // Returns a fresh result so that no manager from a half-walked path leaks out with a null
        // variant.
        if (!out.variant)
            return {};
    }
    return out;
}

// ---- Lua objects

int FreeRecord(lua_State* state)
{
    // Runs as __gc of the id userdata. An id still at 0 matches no record, so a userdata collected
    // before PushWrapper has filled it in erases nothing.
    if (const auto* id = static_cast<const uint64_t*>(lua_touserdata(state, 1)))
    {
        Records& records = GetRecords();
        std::lock_guard<std::mutex> lock(records.mutex);
        records.byId.erase(*id);
    }
    return 0;
}

// Leaves the one metatable shared by all id userdata of this state on the stack. ReadRecord
// compares against it by identity, so it is kept in the registry and not built anew.
void PushIdMetatable(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kIdMetatableKey);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_createtable(state, 0, 2);
    lua_pushcfunction(state, &Guarded<FreeRecord>);
    lua_setfield(state, -2, "__gc");
    // With __metatable set to false, a script's getmetatable returns false and its setmetatable on
    // a protected value raises an error; the C function lua_getmetatable is not affected.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kIdMetatableKey);
}

// Pushes the class table of the type, building it (global of the state) on first use.
void PushClass(lua_State* state, bool parameters)
{
    const char* type = parameters ? kTypedDataVariantParametersType : kTypedDataVariantType;
    lua_getglobal(state, type);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    const int table = lua_gettop(state);
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    // Weak values let a wrapper be collected although it is listed in __instances. With strong
    // ones no wrapper would ever go away, and neither would its native record.
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_setfield(state, table, "__instances");
    lua_pushstring(state, type);
    lua_setfield(state, table, "TypeName");
    if (parameters)
        AddTypedDataVariantParametersMethods(state, table);
    else
        AddTypedDataVariantMethods(state, table);
    lua_pushvalue(state, table);
    lua_setglobal(state, type);
}

// Leaves exactly one value on the stack: the cached wrapper for the same key, or a new one.
// Scripts can therefore compare wrappers with ==, and a key that is removed and added again is
// reached by the older wrapper too, since the path is the identity.
void PushWrapper(lua_State* state, WrapperRecord record)
{
    luaL_checkstack(state, 8, "typed variant wrapper");
    // Taken first, since the record is moved into the table further down.
    const std::string key = CacheKey(record);
    PushClass(state, record.parameters);
    const int classTable = lua_gettop(state);
    lua_getfield(state, classTable, "__instances");
    const int cache = lua_gettop(state);
    lua_pushlstring(state, key.data(), key.size());
    lua_rawget(state, cache);
    if (lua_istable(state, -1))
    {
        // Puts the wrapper in the class table's slot and drops all above it, so the stack ends one
        // higher than at the start. The path for a new wrapper ends the same way.
        lua_replace(state, classTable);
        lua_settop(state, classTable);
        return;
    }
    lua_pop(state, 1);

    lua_createtable(state, 0, 1);
    const int instance = lua_gettop(state);
    auto* id = static_cast<uint64_t*>(lua_newuserdata(state, sizeof(uint64_t)));
    *id = 0;
    // The id is 0 by now, which matters because from here on the userdata has a __gc that reads
    // it.
    PushIdMetatable(state);
    lua_setmetatable(state, -2);
    {
        Records& records = GetRecords();
        std::lock_guard<std::mutex> lock(records.mutex);
        *id = records.next++;
        records.byId.emplace(*id, std::move(record));
    }
    lua_setfield(state, instance, "__instance");
    // Each wrapper gets its own small metatable whose __index is the class table; methods and
    // TypeName are found there, and only __instance lies in the wrapper.
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, classTable);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, instance);
    lua_pushlstring(state, key.data(), key.size());
    lua_pushvalue(state, instance);
    lua_rawset(state, cache);
    lua_replace(state, classTable);
    lua_settop(state, classTable);
}

// The record of the wrapper at the index, copied; false (or the instance error with `raise`)
// when the value is not a live wrapper of the type.
bool ReadRecord(lua_State* state, int index, bool parameters, bool raise, WrapperRecord& out)
{
    bool valid = false;
    if (lua_istable(state, index))
    {
        const int top = lua_gettop(state);
        lua_getfield(state, index, "TypeName");
        const char* type = lua_tostring(state, -1);
        const char* expected = parameters ? kTypedDataVariantParametersType : kTypedDataVariantType;
        // The index has to be an absolute one: this second read runs with one more value on the
        // stack, which would shift a relative index.
        lua_getfield(state, index, "__instance");
        const auto* id = static_cast<const uint64_t*>(lua_touserdata(state, -1));
        bool ours = false;
        // lua_touserdata also answers for light userdata, so the type is tested as well. Only a
        // full userdata with the shared metatable is known to hold a uint64_t, and the id is not
        // read before that is settled.
        if (id && lua_type(state, -1) == LUA_TUSERDATA && lua_getmetatable(state, -1))
        {
            PushIdMetatable(state);
            ours = lua_rawequal(state, -1, -2) != 0;
        }
        if (type && std::string_view(type) == expected && ours)
        {
            Records& records = GetRecords();
            std::lock_guard<std::mutex> lock(records.mutex);
            const auto found = records.byId.find(*id);
            if (found != records.byId.end() && found->second.parameters == parameters)
            {
                // Copied under the lock, so the caller can go on to make Lua calls without holding
                // it and does not depend on the entry staying in the table.
                out = found->second;
                valid = true;
            }
        }
        lua_settop(state, top);
    }
    // The index picks the message: the first argument is the self of a method call, where a '.' in
    // place of ':' is the usual cause. luaL_error does not return.
    if (!valid && raise)
        luaL_error(state, "%s", index == 1 ? kFirstArgumentError : kOtherArgumentError);
    return valid;
}

// Each step leads to a variant, so the child's type is the variant even under a parameter object;
// rootIsParameters is kept because the root stays the same.
WrapperRecord Child(const WrapperRecord& parent, Step step)
{
    WrapperRecord child = parent;
    child.parameters = false;
    child.path.push_back(std::move(step));
    return child;
}

// ---- TypedDataVariant methods

struct Self
{
    WrapperRecord record;
    Resolved at;
};

// False means the wrapper is genuine but its target no longer exists. A value that is no such
// wrapper does not get that far, as ReadRecord raises.
bool ReadSelf(lua_State* state, Self& self)
{
    ReadRecord(state, 1, false, true, self.record);
    self.at = Resolve(self.record);
    return self.at.variant != nullptr;
}

// The 0-based position at the index; false for non-numbers and negative positions.
bool ReadPosition(lua_State* state, int index, uint32_t& position)
{
    if (lua_type(state, index) != LUA_TNUMBER)
        return false;
    const double number = lua_tonumber(state, index);
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative numbers.
    if (!(number >= 0.0))
        return false;
    position = Platform::WrapToUInt32(number);
    return number < 4294967296.0;
}

// Self and exactly `count` arguments in all.
bool ReadSelfWithCount(lua_State* state, Self& self, int count)
{
    return ReadSelf(state, self) && lua_gettop(state) == count;
}

// Self and a position at 2; `more` lets further arguments follow.
bool ReadSelfAndPosition(lua_State* state, Self& self, uint32_t& position, bool more = false)
{
    if (!ReadSelf(state, self))
        return false;
    const int top = lua_gettop(state);
    return (more ? top >= 3 : top == 2) && ReadPosition(state, 2, position);
}

// The key of the entry at a position in ascending key order.
bool KeyAt(const Data::TypedVariantMap& map, uint32_t position, uint32_t& key)
{
    // Checked before the walk, which must not pass the end. With keys 3, 10 and 42, position 1
    // gives 10 and position 3 is refused.
    if (position >= map.GetCount())
        return false;
    auto it = map.GetEntries().begin();
    std::advance(it, position);
    key = it->first;
    return true;
}

// Writes plain values only. A target that is a container keeps its contents, so assigning to it
// has no effect and the script has to remove it first.
void SetFrom(lua_State* state, TypedVariant& target, Data::TypedVariantManager* manager, int index)
{
    if (!IsContainer(target))
        ReadDataVariantValue(state, target, manager, index);
}

void SetUnderKey(lua_State* state, Data::TypedVariantMap& map, int keyIndex, int valueIndex)
{
    uint32_t key = 0;
    if (!ReadKeyAndRegisterName(state, keyIndex, key, map.GetManager()))
        return;
    // A missing key is first created as an Int32 entry, which SetFrom then fills; an existing
    // entry is written in place unless it is a container.
    SetFrom(state, map.GetOrAdd(key, Data::dvt_Int32, 0), map.GetManager(), valueIndex);
}

// Add on a map: the container under the key, a new empty map replacing anything else.
void AddOnMap(lua_State* state, const WrapperRecord& record, Data::TypedVariantMap& map, int keyIndex)
{
    uint32_t key = 0;
    if (!ReadKeyAndRegisterName(state, keyIndex, key, map.GetManager()))
        return;
    TypedVariant* entry = map.Find(key);
    if (!entry || !IsContainer(*entry))
    {
        // A plain value under the key gives way to the new map, whereas a container already there
        // is kept, so calling Add twice leads to the same contents.
        if (entry)
            map.Remove(key);
        map.SetMap(key, new Data::TypedVariantMap(map.GetManager()));
    }
    PushWrapper(state, Child(record, {Step::MapKey, key, {}}));
}

// With self alone it gives the variant's own value; with a key it looks in the map. The key is
// read without registering its name, so a mere query adds nothing to the manager.
int GetValue(lua_State* state)
{
    Self self;
    if (!ReadSelf(state, self))
        return 0;
    if (lua_gettop(state) == 1)
    {
        PushDataVariantValue(state, *self.at.variant);
        return 1;
    }
    Data::TypedVariantMap* map = MapOf(self.at.variant);
    uint32_t key = 0;
    if (lua_gettop(state) != 2 || !map || !ReadKey(state, 2, key))
        return 0;
    const TypedVariant* value = map->Find(key);
    if (!value)
        return 0;
    PushDataVariantValue(state, *value);
    return 1;
}

int SetValue(lua_State* state)
{
    Self self;
    const int top = lua_gettop(state);
    if (!ReadSelf(state, self) || (top != 2 && top != 3))
        return 0;
    // With one argument the variant itself is written, using the manager of the container that
    // holds it; with two, the first names the entry or the 0-based element and the second is the
    // value.
    if (top == 2)
    {
        SetFrom(state, *self.at.variant, self.at.manager, 2);
        return 0;
    }
    if (Data::TypedVariantMap* map = MapOf(self.at.variant))
        SetUnderKey(state, *map, 2, 3);
    else if (Data::TypedVariantVector* vector = VectorOf(self.at.variant))
    {
        uint32_t index = 0;
        // Only existing elements are written here; a vector grows through AppendValue and
        // InsertValueAt.
        if (ReadPosition(state, 2, index))
            if (TypedVariant* element = vector->GetAt(index))
                SetFrom(state, *element, vector->GetManager(), 3);
    }
    return 0;
}

int Add(lua_State* state)
{
    Self self;
    if (!ReadSelfWithCount(state, self, 2))
        return 0;
    Data::TypedVariantMap* map = MapOf(self.at.variant);
    if (!map)
        return 0;
    AddOnMap(state, self.record, *map, 2);
    return 1;
}

int Get(lua_State* state)
{
    Self self;
    if (!ReadSelfWithCount(state, self, 2))
        return 0;
    Data::TypedVariantMap* map = MapOf(self.at.variant);
    uint32_t key = 0;
    // The entry must exist, so no wrapper is made for an absent key; Add is the method that
    // creates one.
    if (!map || !ReadKeyAndRegisterName(state, 2, key, map->GetManager()) || !map->Find(key))
        return 0;
    PushWrapper(state, Child(self.record, {Step::MapKey, key, {}}));
    return 1;
}

int Remove(lua_State* state)
{
    Self self;
    if (!ReadSelfWithCount(state, self, 2))
        return 0;
    Data::TypedVariantMap* map = MapOf(self.at.variant);
    uint32_t key = 0;
    if (map && ReadKey(state, 2, key))
        map->Remove(key);
    return 0;
}

int GetCount(lua_State* state)
{
    Self self;
    if (!ReadSelf(state, self))
        return 0;
    // Stays 0 for a plain value and for the container types that MapOf and VectorOf do not open.
    uint32_t count = 0;
    if (Data::TypedVariantMap* map = MapOf(self.at.variant))
        count = map->GetCount();
    else if (Data::TypedVariantVector* vector = VectorOf(self.at.variant))
        count = vector->GetCount();
    lua_pushnumber(state, count);
    return 1;
}

// The variant at a position of a map or vector, with the step naming it.
TypedVariant* At(TypedVariant* self, uint32_t position, Step& step, Data::TypedVariantManager*& manager)
{
    if (Data::TypedVariantMap* map = MapOf(self))
    {
        uint32_t key = 0;
        if (!KeyAt(*map, position, key))
            return nullptr;
        // For a map the step holds the key found, not the position. A wrapper from GetAt thus
        // stays with its entry when smaller keys are added, while one from a vector stays with its
        // index.
        step = {Step::MapKey, key, {}};
        manager = map->GetManager();
        return map->Find(key);
    }
    if (Data::TypedVariantVector* vector = VectorOf(self))
    {
        step = {Step::VectorIndex, position, {}};
        manager = vector->GetManager();
        return vector->GetAt(position);
    }
    return nullptr;
}

// The variant at a position, for callers that do not need its step.
TypedVariant* ValueAt(const Self& self, uint32_t position, Data::TypedVariantManager*& manager)
{
    Step step{Step::VectorIndex, 0, {}};
    return At(self.at.variant, position, step, manager);
}

int GetAt(lua_State* state)
{
    Self self;
    uint32_t position = 0;
    if (!ReadSelfAndPosition(state, self, position))
        return 0;
    Step step{Step::VectorIndex, 0, {}};
    Data::TypedVariantManager* manager = nullptr;
    if (!At(self.at.variant, position, step, manager))
        return 0;
    PushWrapper(state, Child(self.record, std::move(step)));
    return 1;
}

int GetValueAt(lua_State* state)
{
    Self self;
    uint32_t position = 0;
    if (!ReadSelfAndPosition(state, self, position))
        return 0;
    Data::TypedVariantManager* manager = nullptr;
    const TypedVariant* value = ValueAt(self, position, manager);
    if (!value)
        return 0;
    PushDataVariantValue(state, *value);
    return 1;
}

int GetKeyAt(lua_State* state)
{
    Self self;
    uint32_t position = 0;
    if (!ReadSelfAndPosition(state, self, position))
        return 0;
    if (Data::TypedVariantMap* map = MapOf(self.at.variant))
    {
        uint32_t key = 0;
        if (!KeyAt(*map, position, key))
            return 0;
        // Falls back to the number when the manager knows no name. It is pushed as signed, so key
        // 4294967295 reads as -1 in the script.
        if (const char* name = map->GetManager() ? map->GetManager()->GetKeyName(key) : nullptr)
            lua_pushstring(state, name);
        else
            lua_pushnumber(state, static_cast<int32_t>(key));
        return 1;
    }
    Data::TypedVariantVector* vector = VectorOf(self.at.variant);
    if (!vector || position >= vector->GetCount())
        return 0;
    // In a vector the position is itself the key.
    lua_pushnumber(state, position);
    return 1;
}

int SetValueAt(lua_State* state)
{
    Self self;
    uint32_t position = 0;
    if (!ReadSelfAndPosition(state, self, position, true))
        return 0;
    Data::TypedVariantManager* manager = nullptr;
    if (TypedVariant* value = ValueAt(self, position, manager))
        SetFrom(state, *value, manager, 3);
    return 0;
}

// An empty map becomes an empty vector (AppendValue, InsertValueAt).
void EmptyMapToVector(Self& self)
{
    // Add creates maps, so this is how a freshly added container becomes a list. The conversion
    // happens inside the variant, so callers must fetch the map or vector again afterwards and
    // keep no earlier pointer.
    if (Data::TypedVariantMap* map = MapOf(self.at.variant); map && map->GetCount() == 0)
        self.at.manager->CreateTypedVariantVector(*self.at.variant);
}

int AppendValue(lua_State* state)
{
    Self self;
    if (!ReadSelfWithCount(state, self, 2))
        return 0;
    EmptyMapToVector(self);
    if (Data::TypedVariantMap* map = MapOf(self.at.variant))
    {
        // The new key follows the largest one that is at most 4096, and larger keys do not count:
        // keys 1, 2 and 500000 give 3. With none in that range the value goes under key 1.
        uint32_t largest = 0;
        for (const auto& entry : map->GetEntries())
            if (entry.first <= 4096u && entry.first > largest)
                largest = entry.first;
        SetFrom(state, map->GetOrAdd(largest + 1, Data::dvt_Int32, 0), map->GetManager(), 2);
    }
    else if (Data::TypedVariantVector* vector = VectorOf(self.at.variant))
    {
        // An empty element is added first and then filled in place, as SetFrom needs an existing
        // variant to write to.
        TypedVariant empty;
        if (TypedVariant* added = vector->Append(empty))
            SetFrom(state, *added, vector->GetManager(), 2);
    }
    return 0;
}

int InsertValueAt(lua_State* state)
{
    Self self;
    if (!ReadSelfWithCount(state, self, 3))
        return 0;
    EmptyMapToVector(self);
    if (Data::TypedVariantMap* map = MapOf(self.at.variant))
    {
        // On a map the argument is a key, not a position, and an existing plain entry under it is
        // overwritten.
        if (lua_type(state, 2) == LUA_TNUMBER || lua_type(state, 2) == LUA_TSTRING)
            SetUnderKey(state, *map, 2, 3);
    }
    else if (Data::TypedVariantVector* vector = VectorOf(self.at.variant))
    {
        if (lua_type(state, 2) != LUA_TNUMBER)
            return 0;
        // Positions outside the vector are moved to its ends. With three elements, -5 inserts at
        // the front, 1 before the second element, and 9 appends.
        const int32_t index = Platform::ClampToInt32(lua_tonumber(state, 2));
        const uint32_t at = index < 0 ? 0u : static_cast<uint32_t>(index);
        TypedVariant empty;
        TypedVariant* added = at < vector->GetCount() ? vector->Insert(at, empty) : vector->Append(empty);
        if (added)
            SetFrom(state, *added, vector->GetManager(), 3);
    }
    return 0;
}

int RemoveAt(lua_State* state)
{
    Self self;
    uint32_t position = 0;
    if (!ReadSelfAndPosition(state, self, position))
        return 0;
    if (Data::TypedVariantMap* map = MapOf(self.at.variant))
    {
        uint32_t key = 0;
        // The position is turned into a key first. Later entries then move down by one, so a
        // script that removes while counting upwards skips entries.
        if (KeyAt(*map, position, key))
            map->Remove(key);
    }
    else if (Data::TypedVariantVector* vector = VectorOf(self.at.variant))
        vector->RemoveAt(position);
    return 0;
}

// ---- TypedDataVariantParameters methods

struct ParametersSelf
{
    WrapperRecord record;
    Data::VariantParameters* set = nullptr;
    // Points into the Lua string at argument 2, so it is valid only while that argument stays on
    // the stack; SetRecord copies it into the step.
    const char* name = nullptr;
};

// Self and the entry name (argument 2); false when either is missing or the name is too long.
bool ReadParametersSelf(lua_State* state, ParametersSelf& self, int minimum)
{
    ReadRecord(state, 1, true, true, self.record);
    self.set = Resolve(self.record).parameters;
    // `minimum` counts self. Only real strings pass, because lua_tolstring would change a number
    // in its stack slot into a string.
    if (!self.set || lua_gettop(state) < minimum || lua_type(state, 2) != LUA_TSTRING)
        return false;
    size_t length = 0;
    self.name = lua_tolstring(state, 2, &length);
    return length <= kMaxSetName;
}

WrapperRecord SetRecord(const ParametersSelf& self)
{
    return Child(self.record, {Step::SetName, 0, self.name});
}

int ParametersGet(lua_State* state)
{
    ParametersSelf self;
    if (!ReadParametersSelf(state, self, 2))
        return 0;
    Data::VariantParameters::Set* set = self.set->FindSet(self.name);
    if (!set)
        return 0;
    // Without a key the wrapper is that of the whole set; with one, the path gets a second step
    // below the set name.
    if (lua_gettop(state) == 2)
    {
        PushWrapper(state, SetRecord(self));
        return 1;
    }
    Data::TypedVariantMap* map = Data::VariantParameters::GetSetMap(set);
    uint32_t key = 0;
    if (!map || !ReadKeyAndRegisterName(state, 3, key, map->GetManager()) || !map->Find(key))
        return 0;
    PushWrapper(state, Child(SetRecord(self), {Step::MapKey, key, {}}));
    return 1;
}

int ParametersAdd(lua_State* state)
{
    ParametersSelf self;
    if (!ReadParametersSelf(state, self, 2))
        return 0;
    // The set is created before the key is looked at, so it exists afterwards even if the key
    // turns out to be unusable.
    Data::VariantParameters::Set* set = self.set->GetOrCreateSet(self.name);
    if (lua_gettop(state) == 2)
    {
        PushWrapper(state, SetRecord(self));
        return 1;
    }
    Data::TypedVariantMap* map = Data::VariantParameters::GetSetMap(set);
    if (!map)
        return 0;
    AddOnMap(state, SetRecord(self), *map, 3);
    return 1;
}

int ParametersRemove(lua_State* state)
{
    ParametersSelf self;
    if (!ReadParametersSelf(state, self, 2))
        return 0;
    // Without a key the whole set goes; with one, only that entry, and the set stays even when it
    // becomes empty.
    if (lua_gettop(state) == 2)
    {
        self.set->RemoveSet(self.name);
        return 0;
    }
    Data::TypedVariantMap* map = Data::VariantParameters::GetSetMap(self.set->FindSet(self.name));
    uint32_t key = 0;
    if (map && ReadKey(state, 3, key))
        map->Remove(key);
    return 0;
}

int ParametersGetValue(lua_State* state)
{
    ParametersSelf self;
    if (!ReadParametersSelf(state, self, 3))
        return 0;
    Data::TypedVariantMap* map = Data::VariantParameters::GetSetMap(self.set->FindSet(self.name));
    uint32_t key = 0;
    const TypedVariant* value = map && ReadKey(state, 3, key) ? map->Find(key) : nullptr;
    if (!value)
        return 0;
    PushDataVariantValue(state, *value);
    return 1;
}

int ParametersSetValue(lua_State* state)
{
    ParametersSelf self;
    // Self, name, key and value are all required. Unlike ParametersGetValue, a missing set is
    // created on the way.
    if (!ReadParametersSelf(state, self, 4))
        return 0;
    if (Data::TypedVariantMap* map = Data::VariantParameters::GetSetMap(self.set->GetOrCreateSet(self.name)))
        SetUnderKey(state, *map, 3, 4);
    return 0;
}

struct Method
{
    const char* name;
    lua_CFunction function;
};

void SetMethods(lua_State* state, int table, const Method* methods, size_t count)
{
    // Made absolute because each pushed closure would shift a relative index: with five values on
    // the stack, -1 becomes 5 and -2 becomes 4.
    table = table < 0 ? lua_gettop(state) + table + 1 : table;
    for (size_t i = 0; i < count; ++i)
    {
        LuaVM::PushNamedCClosure(state, methods[i].function, methods[i].name, 0);
        lua_setfield(state, table, methods[i].name);
    }
}
} // namespace

void AddTypedDataVariantMethods(lua_State* state, int table)
{
    // PushClass adds these to the class table while building it, and wrappers find them through
    // __index, so a new method needs only an entry here.
    static constexpr Method kMethods[] = {
        {"GetValue", &Guarded<GetValue>},
        {"SetValue", &Guarded<SetValue>},
        {"Add", &Guarded<Add>},
        {"Get", &Guarded<Get>},
        {"Remove", &Guarded<Remove>},
        {"GetCount", &Guarded<GetCount>},
        {"GetAt", &Guarded<GetAt>},
        {"GetValueAt", &Guarded<GetValueAt>},
        {"GetKeyAt", &Guarded<GetKeyAt>},
        {"SetValueAt", &Guarded<SetValueAt>},
        {"AppendValue", &Guarded<AppendValue>},
        {"InsertValueAt", &Guarded<InsertValueAt>},
        {"RemoveAt", &Guarded<RemoveAt>},
    };
    SetMethods(state, table, kMethods, std::size(kMethods));
}

void AddTypedDataVariantParametersMethods(lua_State* state, int table)
{
    static constexpr Method kMethods[] = {
        {"Get", &Guarded<ParametersGet>},           {"Add", &Guarded<ParametersAdd>},
        {"Remove", &Guarded<ParametersRemove>},     {"GetValue", &Guarded<ParametersGetValue>},
        {"SetValue", &Guarded<ParametersSetValue>},
    };
    SetMethods(state, table, kMethods, std::size(kMethods));
}

void PushTypedDataVariant(lua_State* state, Data::TypedVariant* root)
{
    // Liveness is tested here to give the script nil at once; Resolve tests it again at every use,
    // since the root can go away later.
    if (!root || !LuaSystem::LiveObjects::IsLive(root, kTypedDataVariantType))
    {
        lua_pushnil(state);
        return;
    }
    WrapperRecord record;
    record.root = root;
    PushWrapper(state, std::move(record));
}

void PushTypedDataVariantParameters(lua_State* state, Data::VariantParameters* root)
{
    if (!root || !LuaSystem::LiveObjects::IsLive(root, kTypedDataVariantParametersType))
    {
        lua_pushnil(state);
        return;
    }
    WrapperRecord record;
    // Both flags are set as the wrapper stands for the root itself; Child clears only the first
    // one.
    record.parameters = true;
    record.rootIsParameters = true;
    record.root = root;
    PushWrapper(state, std::move(record));
}

Data::TypedVariant* GetTypedDataVariant(lua_State* state, int index, bool raise)
{
    WrapperRecord record;
    // The pointer is meant for immediate use: it is looked up anew on each call, and a later
    // change to the containers can invalidate it.
    return ReadRecord(state, index, false, raise, record) ? Resolve(record).variant : nullptr;
}

Data::VariantParameters* GetTypedDataVariantParameters(lua_State* state, int index, bool raise)
{
    WrapperRecord record;
    // Records of this type have an empty path, as Child marks what it makes as variants, so the
    // result is the root itself.
    return ReadRecord(state, index, true, raise, record) ? Resolve(record).parameters : nullptr;
}

// Counts the records of all Lua states together. A wrapper that is unreachable but not yet
// collected still counts, so a full collection has to come before comparing numbers.
size_t GetWrapperRecordCount()
{
    Records& records = GetRecords();
    std::lock_guard<std::mutex> lock(records.mutex);
    return records.byId.size();
}
} // namespace LuaSupport
