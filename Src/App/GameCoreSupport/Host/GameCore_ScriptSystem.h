#pragma once
// The gameplay script system: the one object through which the gameplay library (and the
// program's own GameEvents and LuaEvents callers) reaches the Lua VM. It owns the gameplay
// script contexts it creates; the argument lists it hands out are owned by their callers until
// DestroyArgumentList.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "DataVariant/Data_TypedVariant.h"
#include "GameCore/ScriptSystem.h"
#include "Platform/TempHeap.h"

namespace LuaSystem
{
class LuaThread;
}

// An argument object that writes its own Lua value when its list is pushed (a table built
// from native data; scripts never see the object itself).
class LuaPushableArgument : public GameCore::ScriptArgumentObject
{
public:
    // Pushes exactly one value.
    virtual void Push(lua_State* state) const = 0;
};

// An argument list: inline room for 16 values, a heap block beyond that. The whole object is
// one block from the process temp heap (the general heap when the temp heap has no room).
class TypedDataVariantParameters final : public GameCore::ITypedDataVariantParameters
{
public:
    static constexpr uint32_t kInlineValues = 16;
    // The stored kind of an object.
    static constexpr uint16_t kObjectKind = 0x402;
    // What a push returns when the value could not be stored (no memory).
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // Room for exactly `capacity` values (none reserved for 0); null without memory.
    static TypedDataVariantParameters* Create(uint32_t capacity);
    // Destroy(true); nothing for null.
    static void Delete(TypedDataVariantParameters* list);

    void Destroy(bool freeMemory) override;
    uint32_t PushObject(GameCore::ScriptArgumentObject* object) override;
    uint32_t PushFloat(float value) override;
    uint32_t PushInt(int32_t value) override;
    uint32_t PushString(const char* bytes, uint32_t length) override;
    uint32_t PushBool(bool value) override;
    uint32_t PushNil() override;
    uint32_t GetCount() override { return m_uCount; }
    uint32_t GetValueKind(uint32_t index) override;
    bool GetBool(uint32_t index, bool* value) override;
    bool GetFloat(uint32_t index, float* value) override;
    bool GetInt(uint32_t index, int32_t* value) override;
    bool GetString(uint32_t index, const char** text) override;
    bool GetObject(uint32_t index, GameCore::ScriptArgumentObject** object) override;

    uint32_t GetCapacity() const { return m_uCapacity; }
    bool UsesInlineRoom() const { return reinterpret_cast<const unsigned char*>(m_pValues) == m_Inline; }
    // The stored value (kinds 0 nil, 1 bool, 2 int, 4 float, 5 text, 1026 object), or null.
    const Data::TypedVariant* GetValue(uint32_t index) const;
    // Pushes every value onto the state in order (an object as nil); returns the count.
    int PushValues(lua_State* state) const;

private:
    TypedDataVariantParameters() : m_pValues(reinterpret_cast<Data::TypedVariant*>(m_Inline)) {}
    ~TypedDataVariantParameters() { Clear(); }
    static TypedDataVariantParameters* CreateSlow(uint32_t capacity);
    static TypedDataVariantParameters* Prepare(void* block, uint32_t capacity);
    static void FreeBlock(void* block);
    // Releases the values; only lists with texts, objects or heap storage need the full walk.
    void Clear()
    {
        if (m_bOwnsData || !UsesInlineRoom())
            ReleaseValues();
        m_uCount = 0;
        m_uCapacity = 0;
    }
    // Room for `requested` values (more than the capacity): up to 16 the inline room, else a
    // heap block of the requested size (exact) or of max(2 x capacity, requested).
    bool Grow(uint32_t requested, bool exact);
    // The slot at the end, or null without memory.
    Data::TypedVariant* Append();
    const Data::TypedVariant* At(uint32_t index, uint16_t kind) const;
    void ReleaseValues();

    alignas(16) unsigned char m_Inline[kInlineValues * 24];
    Data::TypedVariant* m_pValues;
    uint32_t m_uCapacity = 0;
    uint32_t m_uCount = 0;
    bool m_bOwnsData = false; // a string or object was pushed since the last release
};

// Creation, destruction, the plain pushes and the getters are inline: a typical call makes a
// list, pushes a few values and reads them back.
inline TypedDataVariantParameters* TypedDataVariantParameters::Create(uint32_t capacity)
{
    void* block = Platform::GetTempHeap().Allocate(sizeof(TypedDataVariantParameters));
    if (!block)
        return CreateSlow(capacity);
    if (capacity)
        return Prepare(block, capacity);
    return new (block) TypedDataVariantParameters();
}

inline void TypedDataVariantParameters::Delete(TypedDataVariantParameters* list)
{
    if (list)
        list->Destroy(true);
}

inline void TypedDataVariantParameters::Destroy(bool freeMemory)
{
    if (!freeMemory)
    {
        Clear();
        return;
    }
    this->~TypedDataVariantParameters();
    Platform::TempHeap& heap = Platform::GetTempHeap();
    if (heap.Contains(this))
        heap.Free(this);
    else
        FreeBlock(this);
}
inline Data::TypedVariant* TypedDataVariantParameters::Append()
{
    if (m_uCount == m_uCapacity && (m_uCount == 0xFFFFFFFEu || !Grow(m_uCount + 1, false)))
        return nullptr;
    return new (&m_pValues[m_uCount]) Data::TypedVariant();
}

inline uint32_t TypedDataVariantParameters::PushFloat(float number)
{
    Data::TypedVariant* value = Append();
    if (!value)
        return kNoIndex;
    value->m_eType = Data::dvt_Float;
    value->m_Value.m_Payload.m_fValue = number;
    return m_uCount++;
}

inline uint32_t TypedDataVariantParameters::PushInt(int32_t number)
{
    Data::TypedVariant* value = Append();
    if (!value)
        return kNoIndex;
    value->m_eType = Data::dvt_Int32;
    value->m_Value.m_Payload.m_iValue = number;
    return m_uCount++;
}

inline uint32_t TypedDataVariantParameters::PushBool(bool flag)
{
    Data::TypedVariant* value = Append();
    if (!value)
        return kNoIndex;
    value->m_eType = Data::dvt_Bool;
    value->m_Value.m_Payload.m_bValue = flag;
    return m_uCount++;
}

inline uint32_t TypedDataVariantParameters::PushNil()
{
    return Append() ? m_uCount++ : kNoIndex;
}

inline const Data::TypedVariant* TypedDataVariantParameters::At(uint32_t index, uint16_t kind) const
{
    return index < m_uCount && m_pValues[index].m_eType == kind ? &m_pValues[index] : nullptr;
}

inline bool TypedDataVariantParameters::GetBool(uint32_t index, bool* out)
{
    const Data::TypedVariant* value = At(index, Data::dvt_Bool);
    if (!value || !out)
        return false;
    *out = value->m_Value.m_Payload.m_bValue;
    return true;
}

inline bool TypedDataVariantParameters::GetFloat(uint32_t index, float* out)
{
    const Data::TypedVariant* value = At(index, Data::dvt_Float);
    if (!value || !out)
        return false;
    *out = value->m_Value.m_Payload.m_fValue;
    return true;
}

inline bool TypedDataVariantParameters::GetInt(uint32_t index, int32_t* out)
{
    const Data::TypedVariant* value = At(index, Data::dvt_Int32);
    if (!value || !out)
        return false;
    *out = value->m_Value.m_Payload.m_iValue;
    return true;
}

class GameCoreScriptSystem final : public GameCore::IGameCoreScriptSystem
{
public:
    // The object, created on first use (host services asks for it when it is built).
    static GameCoreScriptSystem* Get();
    // Destroys it with its contexts (host services goes); the next Get makes a new one.
    static void DestroyInstance();

    lua_State* CreateContext(const char* name) override;
    void DestroyContext(lua_State* state) override;
    void AnnounceState(lua_State* state, void* first, void* second) override;
    bool LoadFile(lua_State* state, const char16_t* path) override;
    bool FileExists(const char16_t* path, bool resolve) override;
    uint32_t GetGameplayScriptCount() override;
    const char16_t* GetGameplayScriptPath(uint32_t index) override;
    GameCore::ITypedDataVariantParameters* CreateArgumentList(uint32_t capacity) override;
    GameCore::ITypedDataVariantParameters* CreateEmptyArgumentList() override;
    void DestroyArgumentList(GameCore::ITypedDataVariantParameters* list) override;
    bool CProtectedCall(lua_State* state, lua_CFunction function, void* user) override;
    bool ProtectedCall(lua_State* state, int32_t argumentCount, int32_t resultCount) override;
    bool CallGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments, bool* result) override;
    bool AccumulateGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                             float* result) override;
    bool AccumulateGameEventInt(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                                int32_t* result) override;
    bool TestAllGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments, bool* result) override;
    bool TestAnyGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments, bool* result) override;
    bool CallLuaEvent(int32_t kind, const char* name, GameCore::ITypedDataVariantParameters* arguments) override;
    void DumpStack(lua_State* state, char* buffer, uint32_t size) override;
    void PushValue(lua_State* state, const Data::TypedVariant* value) override;
    void PushMap(lua_State* state, const Data::TypedVariantMap* map, bool flag) override;
    void PushMapOrNil(lua_State* state, const Data::TypedVariantMap* map, bool flag) override;
    bool ReadValue(lua_State* state, Data::TypedVariant* value, Data::TypedVariantManager* owner,
                   int32_t index) override;
    void Lock() override;
    void Unlock() override;
    void CollectGarbage(lua_State* state) override;
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void Destroy(bool freeMemory) override;

    // The contexts alive in the list (tests).
    size_t GetContextCount() const { return m_Contexts.size(); }

private:
    GameCoreScriptSystem() = default;
    ~GameCoreScriptSystem() = default;

    std::vector<std::shared_ptr<LuaSystem::LuaThread>> m_Contexts;
};

namespace LuaEvents
{
// Calls LuaEvents[name].Call with the list's values in the state (under the Lua lock);
// handler errors are reported. False when the state has no LuaEvents table.
bool CallInState(lua_State* state, const char* name, TypedDataVariantParameters* arguments);
} // namespace LuaEvents
