/*
 * Carries calls from the gameplay library into the Lua VM and carries their arguments in typed
 * lists. A caller creates a list, pushes values, passes it to an event call and destroys it; on
 * the way into Lua, PushValues turns the slots into Lua values. The script system is a single
 * object behind a mutex, and it keeps the contexts it creates alive through shared pointers. Code
 * that runs scripts takes the UI lock before the Lua lock and lets them go in reverse order. Most
 * entry points look up the service they need on each call and return a quiet default when it is
 * absent.
 */
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>

#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Context/ScriptingServices.h"
#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"
#include "App/GameCoreSupport/Host/Lua/ScriptUILock.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaSystem/Console.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"
#include "Platform/FileOps.h"
#include "Platform/Format.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Platform/WideString.h"

// The inline room is declared as raw bytes, 16 * 24 = 384, and its slots are reached through a
// cast, so a variant of another size would not match the room.
static_assert(sizeof(Data::TypedVariant) == 24, "the inline room holds 16 variants");

namespace
{
// The step argument CollectGarbage hands to lua_gc.
constexpr int kCollectStepSize = 100;
// Paths of at most 259 characters and the terminator.
constexpr uint32_t kPathChars = 260;
// Log formats into a stack buffer of this size, terminator included.
constexpr size_t kLogLineChars = 1024;

// Guards the pointer below only; the context list inside the object is not covered by it.
std::mutex g_InstanceLock;
GameCoreScriptSystem* g_pInstance = nullptr;

// The cast is unchecked, so a list from any other implementation must not come here. Null stays
// null, which Delete and the LuaEvents call both accept.
TypedDataVariantParameters* Implementation(GameCore::ITypedDataVariantParameters* list)
{
    // Every list the library holds was made by CreateArgumentList.
    return static_cast<TypedDataVariantParameters*>(list);
}
} // namespace

// ---- Argument lists

TypedDataVariantParameters* TypedDataVariantParameters::CreateSlow(uint32_t capacity)
{
    void* block = Platform::AllocateAligned(sizeof(TypedDataVariantParameters), alignof(TypedDataVariantParameters));
    return block ? Prepare(block, capacity) : nullptr;
}

// Builds the list in a block that Create or CreateSlow has allocated and owns that block from here
// on: if the first growth fails, Delete runs the destructor and returns the block to its heap, so
// the caller only sees null.
TypedDataVariantParameters* TypedDataVariantParameters::Prepare(void* block, uint32_t capacity)
{
    auto* list = new (block) TypedDataVariantParameters();
    if (capacity && !list->Grow(capacity, true))
    {
        Delete(list);
        return nullptr;
    }
    return list;
}

// A block may come from either heap and carries no mark of which, so the temp heap is asked
// whether the address is its own.
void TypedDataVariantParameters::FreeBlock(void* block)
{
    Platform::TempHeap& heap = Platform::GetTempHeap();
    if (heap.Contains(block))
        heap.Free(block);
    else
        Platform::Free(block);
}

// Frees what the values own and brings the list back to its starting state, so a list cleared with
// Destroy(false) can be filled again.
void TypedDataVariantParameters::ReleaseValues()
{
    // Numbers, bools and nils own nothing, so without a text or object the walk is skipped and
    // only a heap block, if there is one, is freed.
    for (uint32_t i = 0; m_bOwnsData && i < m_uCount; ++i)
    {
        Data::TypedVariant& value = m_pValues[i];
        if (value.m_eType == Data::dvt_char8)
            delete[] static_cast<char*>(value.m_Value.m_Payload.m_pData);
        else if (value.m_eType == TypedDataVariantParameters::kObjectKind)
            delete static_cast<GameCore::ScriptArgumentObject*>(value.m_Value.m_Payload.m_pData);
        // The text or object is already freed here; a text is not marked as owned by its variant,
        // so the destructor does not free it a second time.
        value.~TypedVariant();
    }
    m_uCount = 0;
    m_bOwnsData = false;
    if (!UsesInlineRoom())
        Platform::Free(m_pValues);
    // With the capacity at 0 the next Append goes through Grow, which opens the inline room again.
    m_pValues = reinterpret_cast<Data::TypedVariant*>(m_Inline);
    m_uCapacity = 0;
}

// Makes room without changing the count. A list created for 4 values has capacity 4 inline; its
// 5th push raises that to 16, and the 17th moves to a heap block of max(2 * 16, 17) = 32 slots,
// 768 bytes. On failure the old storage and values stay as they were.
bool TypedDataVariantParameters::Grow(uint32_t requested, bool exact)
{
    if (requested <= m_uCapacity)
        return true;
    if (requested <= kInlineValues)
    {
        // Only ever reached while the values still sit in the inline room.
        m_uCapacity = exact ? requested : kInlineValues;
        return true;
    }
    uint32_t capacity = requested;
    // The limit on the capacity keeps the doubling from wrapping in 32 bits; above it the block
    // gets just the requested size.
    if (!exact && m_uCapacity <= 0x7FFFFFFFu && m_uCapacity * 2 > requested)
        capacity = m_uCapacity * 2;
    // Computed in 64 bits so that a huge capacity is refused below instead of wrapping to a small
    // block.
    const uint64_t bytes = uint64_t(capacity) * sizeof(Data::TypedVariant);
    if (bytes > 0xFFFFFFFFull)
        return false;
    void* block = Platform::AllocateAligned(size_t(bytes), 16);
    if (!block)
        return false;
    // Variants move bitwise.
    if (m_uCount)
        std::memcpy(block, static_cast<void*>(m_pValues), size_t(m_uCount) * sizeof(Data::TypedVariant));
    // The old slots are dropped without running destructors, since their contents now live in the
    // new block. The inline room is part of the list itself and must not go to the heap.
    if (!UsesInlineRoom())
        Platform::Free(m_pValues);
    m_pValues = static_cast<Data::TypedVariant*>(block);
    m_uCapacity = capacity;
    return true;
}

// Takes ownership at once, also on failure, so the caller must not touch the object after a push
// that returned kNoIndex.
uint32_t TypedDataVariantParameters::PushObject(GameCore::ScriptArgumentObject* object)
{
    Data::TypedVariant* value = Append();
    if (!value)
    {
        delete object; // the list owns what it is given
        return kNoIndex;
    }
    value->m_eType = TypedDataVariantParameters::kObjectKind;
    value->m_Value.m_Payload.m_pData = object;
    m_bOwnsData = true;
    // The count rises only after the slot is complete, so a push that fails midway leaves no
    // half-written value in the list.
    return m_uCount++;
}

// Stores a private copy, so the caller's bytes may go away after the call. Null bytes give an
// empty text, not nil.
uint32_t TypedDataVariantParameters::PushString(const char* bytes, uint32_t length)
{
    if (!bytes)
        length = 0;
    Data::TypedVariant* value = Append();
    char* copy = value ? new (std::nothrow) char[size_t(length) + 1] : nullptr;
    if (!copy)
    {
        if (value)
            value->~TypedVariant();
        return kNoIndex;
    }
    if (length)
        std::memcpy(copy, bytes, length);
    copy[length] = 0;
    // An array cell of the text and its terminator (not marked owned: the list frees it).
    value->m_eType = Data::dvt_char8;
    value->m_Value.m_Payload.m_pData = copy;
    value->m_Value.m_uiElementSize = 1;
    // The count includes the terminator: "abc" has length 3 and count 4. A length too large for
    // the count field is stored as 0, while the copy itself stays whole.
    const uint32_t count = length < Data::kMaxVariantCount ? length + 1 : 0;
    value->m_Value.m_uiCountAndFlags = Data::VF_Array | count;
    m_bOwnsData = true;
    return m_uCount++;
}

// Maps the stored type to the kind the library knows. An index past the end gives unknown, which
// keeps it apart from a stored nil.
uint32_t TypedDataVariantParameters::GetValueKind(uint32_t index)
{
    if (index >= m_uCount)
        return GameCore::kScriptValueUnknown;
    switch (m_pValues[index].m_eType)
    {
    case Data::dvt_None:
        return GameCore::kScriptValueNil;
    case Data::dvt_Bool:
        return GameCore::kScriptValueBool;
    case Data::dvt_char8:
        return GameCore::kScriptValueString;
    case Data::dvt_Int32:
        return GameCore::kScriptValueInt;
    case Data::dvt_Float:
        return GameCore::kScriptValueFloat;
    case TypedDataVariantParameters::kObjectKind:
        return GameCore::kScriptValueObject;
    default:
        return GameCore::kScriptValueUnknown;
    }
}

// The pointer is good only until the next push or release, because growing moves the slots to
// another block.
const Data::TypedVariant* TypedDataVariantParameters::GetValue(uint32_t index) const
{
    return index < m_uCount ? &m_pValues[index] : nullptr;
}

// Hands out the list's own copy, which lives until the values are released. A value of another
// type is not converted: the call fails and leaves the output alone.
bool TypedDataVariantParameters::GetString(uint32_t index, const char** out)
{
    const Data::TypedVariant* value = At(index, Data::dvt_char8);
    if (!value || !out)
        return false;
    *out = value->m_Value.m_Payload.m_pText;
    return true;
}

// The list keeps ownership; the caller borrows the object and must not delete it.
bool TypedDataVariantParameters::GetObject(uint32_t index, GameCore::ScriptArgumentObject** out)
{
    const Data::TypedVariant* value = At(index, TypedDataVariantParameters::kObjectKind);
    if (!value || !out)
        return false;
    *out = static_cast<GameCore::ScriptArgumentObject*>(value->m_Value.m_Payload.m_pData);
    return true;
}

// Returns the number of values really pushed, which the caller must use as its argument count. If
// the Lua stack cannot grow, nothing is pushed and the result is 0; a list of more than 8000
// values is cut to the first 8000.
int TypedDataVariantParameters::PushValues(lua_State* state) const
{
    if (!lua_checkstack(state, int(m_uCount < 8000 ? m_uCount : 8000)))
        return 0;
    int pushed = 0;
    for (uint32_t i = 0; i < m_uCount && pushed < 8000; ++i, ++pushed)
    {
        const Data::TypedVariant& value = m_pValues[i];
        switch (value.m_eType)
        {
        case Data::dvt_Bool:
            lua_pushboolean(state, value.m_Value.m_Payload.m_bValue);
            break;
        case Data::dvt_Int32:
            lua_pushnumber(state, value.m_Value.m_Payload.m_iValue);
            break;
        case Data::dvt_Float:
            lua_pushnumber(state, double(value.m_Value.m_Payload.m_fValue));
            break;
        case Data::dvt_char8:
            lua_pushstring(state, value.m_Value.m_Payload.m_pText);
            break;
        // The 8 extra slots give Push working room beyond the one reserved for its result. An
        // object that cannot be pushed becomes nil, so the arguments after it keep their
        // positions.
        case kObjectKind:
            // Only objects that write their own value reach scripts; never an address.
            if (const auto* pushable = dynamic_cast<const LuaPushableArgument*>(
                    static_cast<GameCore::ScriptArgumentObject*>(value.m_Value.m_Payload.m_pData));
                pushable && lua_checkstack(state, 8))
                pushable->Push(state);
            else
                lua_pushnil(state);
            break;
        default: // nil
            lua_pushnil(state);
            break;
        }
    }
    return pushed;
}

// ---- The script system

namespace
{
// Stops counting at 260: a path of 259 characters passes, one of 260 or more does not.
bool PathFits(const char16_t* path)
{
    size_t length = 0;
    while (path[length] && length < kPathChars)
        ++length;
    return length < kPathChars;
}
} // namespace

GameCoreScriptSystem* GameCoreScriptSystem::Get()
{
    std::lock_guard<std::mutex> guard(g_InstanceLock);
    if (!g_pInstance)
        g_pInstance = new GameCoreScriptSystem;
    return g_pInstance;
}

// The pointer is taken out under the lock, but the object is destroyed after the lock is released.
// Closing contexts may run script code, and a Get from there would block on this non-recursive
// mutex.
void GameCoreScriptSystem::DestroyInstance()
{
    GameCoreScriptSystem* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_InstanceLock);
        instance = g_pInstance;
        g_pInstance = nullptr;
    }
    if (instance)
        instance->Destroy(true);
}

// Null when there is no main state or the context cannot be made. The returned state belongs to
// the context held in the list and must go back through DestroyContext.
lua_State* GameCoreScriptSystem::CreateContext(const char* name)
{
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    if (!scripting || !scripting->GetMainState())
        return nullptr;
    LuaSystem::ScopedLock lock;
    std::shared_ptr<LuaSystem::LuaThread> context(scripting->CreateGameplayContext());
    if (!context || !context->GetThread())
        return nullptr;
    // Listed before it is installed, so the context is already owned while the installation runs.
    m_Contexts.push_back(context);
    context->SetStateName(name ? name : "");
    scripting->InstallGameplayContext(context.get());
    return context->GetThread();
}

// Finds the context by its thread; an unknown state is ignored. The list's reference ends when the
// local pointer goes out of scope, after the entry has been erased.
void GameCoreScriptSystem::DestroyContext(lua_State* state)
{
    if (!state)
        return;
    for (size_t i = m_Contexts.size(); i-- > 0;)
        if (m_Contexts[i] && m_Contexts[i]->GetThread() == state)
        {
            // Out of the list first: closing the context may run script code.
            std::shared_ptr<LuaSystem::LuaThread> context = std::move(m_Contexts[i]);
            m_Contexts.erase(m_Contexts.begin() + std::ptrdiff_t(i));
            return;
        }
}

// The two extra pointers of the interface are not used.
void GameCoreScriptSystem::AnnounceState(lua_State* state, void*, void*)
{
    if (LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get(); system && state)
        system->NotifyThreadReady(state);
}

bool GameCoreScriptSystem::LoadFile(lua_State* state, const char16_t* path)
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    return system && state && path && system->RunFile(state, path);
}

// Without resolve the path is tested as given; with it, the script system first turns it into a
// real path, and without a script system the answer is false.
bool GameCoreScriptSystem::FileExists(const char16_t* path, bool resolve)
{
    // A path that does not fit the 260-character buffer would name another file once cut.
    if (!path || !path[0] || !PathFits(path))
        return false;
    if (!resolve)
        return Platform::FileExists(path);
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    char16_t resolved[kPathChars] = {};
    if (!system || !system->ResolvePath(path, resolved, kPathChars))
        return false;
    // A result of 259 characters fills the buffer and could have been cut, so only 258 or fewer
    // are accepted.
    return resolved[0] && Platform::wcslen(resolved) < kPathChars - 1 && Platform::FileExists(resolved);
}

uint32_t GameCoreScriptSystem::GetGameplayScriptCount()
{
    App::ModdingServices* modding = App::ModdingServices::Get();
    return modding ? modding->GetGameplayScriptCount() : 0;
}

const char16_t* GameCoreScriptSystem::GetGameplayScriptPath(uint32_t index)
{
    App::ModdingServices* modding = App::ModdingServices::Get();
    return modding ? modding->GetGameplayScriptPath(index) : nullptr;
}

GameCore::ITypedDataVariantParameters* GameCoreScriptSystem::CreateArgumentList(uint32_t capacity)
{
    return TypedDataVariantParameters::Create(capacity);
}

GameCore::ITypedDataVariantParameters* GameCoreScriptSystem::CreateEmptyArgumentList()
{
    return TypedDataVariantParameters::Create(0);
}

void GameCoreScriptSystem::DestroyArgumentList(GameCore::ITypedDataVariantParameters* list)
{
    TypedDataVariantParameters::Delete(Implementation(list));
}

// The value from taking the UI lock says whether this call took it, and must be handed back to the
// release so that an outer holder keeps its lock.
bool GameCoreScriptSystem::CProtectedCall(lua_State* state, lua_CFunction function, void* user)
{
    if (!state || !function)
        return false;
    const bool ui = GameEvents::TakeUILockForScripts();
    const bool ran = LuaSystem::CProtectedCall(state, function, user);
    GameEvents::ReleaseUILockForScripts(ui);
    return ran;
}

bool GameCoreScriptSystem::ProtectedCall(lua_State* state, int32_t argumentCount, int32_t resultCount)
{
    if (!state)
        return false;
    const bool ui = GameEvents::TakeUILockForScripts();
    const bool ran = LuaSystem::ProtectedCall(state, argumentCount, resultCount);
    GameEvents::ReleaseUILockForScripts(ui);
    return ran;
}

// Without scripting services this sets the result to false, whereas the accumulate and test calls
// below leave their result untouched, so their callers should set it beforehand.
bool GameCoreScriptSystem::CallGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                                         bool* result)
{
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    if (!scripting && result)
        *result = false; // as a Call that finds no script system
    return scripting && scripting->CallGameEvent(name, Implementation(arguments), result);
}

bool GameCoreScriptSystem::AccumulateGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                                               float* result)
{
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    return scripting && scripting->AccumulateGameEvent(name, Implementation(arguments), result);
}

bool GameCoreScriptSystem::AccumulateGameEventInt(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                                                  int32_t* result)
{
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    return scripting && scripting->AccumulateGameEventInt(name, Implementation(arguments), result);
}

bool GameCoreScriptSystem::TestAllGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                                            bool* result)
{
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    return scripting && scripting->TestAllGameEvent(name, Implementation(arguments), result);
}

bool GameCoreScriptSystem::TestAnyGameEvent(const char* name, GameCore::ITypedDataVariantParameters* arguments,
                                            bool* result)
{
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    return scripting && scripting->TestAnyGameEvent(name, Implementation(arguments), result);
}

// Kinds 0 to 2 are all treated alike and run in the main state; other kinds do nothing. The return
// value is true in every case, so it does not tell whether a handler ran.
bool GameCoreScriptSystem::CallLuaEvent(int32_t kind, const char* name,
                                        GameCore::ITypedDataVariantParameters* arguments)
{
    if (kind < 0 || kind > 2)
        return true;
    App::ScriptingServices* scripting = App::ScriptingServices::Get();
    if (lua_State* main = scripting ? scripting->GetMainState() : nullptr)
        LuaEvents::CallInState(main, name, Implementation(arguments));
    return true;
}

void GameCoreScriptSystem::DumpStack(lua_State* state, char* buffer, uint32_t size)
{
    LuaSystem::DumpStack(state, buffer, size);
}

// A null value pushes nil, so the caller still finds something on the stack; only a null state
// pushes nothing.
void GameCoreScriptSystem::PushValue(lua_State* state, const Data::TypedVariant* value)
{
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    if (value)
        LuaSupport::PushDataVariantValue(state, *value);
    else
        lua_pushnil(state);
}

void GameCoreScriptSystem::PushMap(lua_State* state, const Data::TypedVariantMap* map, bool flag)
{
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    LuaSupport::PushDataVariantObject(state, map, flag);
}

// Unlike PushMap, an empty map also becomes nil, so a script can test for content with a plain nil
// check.
void GameCoreScriptSystem::PushMapOrNil(lua_State* state, const Data::TypedVariantMap* map, bool flag)
{
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    if (map && map->GetCount())
        LuaSupport::PushDataVariantObject(state, map, flag);
    else
        lua_pushnil(state);
}

bool GameCoreScriptSystem::ReadValue(lua_State* state, Data::TypedVariant* value, Data::TypedVariantManager* owner,
                                     int32_t index)
{
    if (!state || !value)
        return false;
    LuaSystem::ScopedLock lock;
    return LuaSupport::ReadDataVariantValue(state, *value, owner, index);
}

namespace
{
// Per thread: which nested Lock calls also took the UI lock (one bit per level).
thread_local uint64_t t_LockTookUILock = 0;
// Lock and Unlock must be paired on the same thread, since the depth is kept per thread.
thread_local uint32_t t_LockDepth = 0;
} // namespace

// Each level records whether it took the UI lock. If the outer Lock took it and a nested one did
// not, bit 0 is 1 and bit 1 is 0; the first Unlock reads bit 1 and gives nothing back, the second
// reads bit 0 and releases it. The bit is cleared before it is set because an earlier use of the
// level may have left a 1.
void GameCoreScriptSystem::Lock()
{
    const bool ui = GameEvents::TakeUILockForScripts();
    if (t_LockDepth < 64)
        t_LockTookUILock = (t_LockTookUILock & ~(uint64_t(1) << t_LockDepth)) | (uint64_t(ui) << t_LockDepth);
    else
        GameEvents::ReleaseUILockForScripts(ui); // the Lua lock alone still keeps the order safe
    ++t_LockDepth;
    LuaSystem::Lock();
}

void GameCoreScriptSystem::Unlock()
{
    LuaSystem::Unlock();
    if (t_LockDepth == 0)
        return;
    // Lowered before the test so that it names the level being closed. Levels from 64 up gave the
    // UI lock back inside Lock and have no bit to read.
    --t_LockDepth;
    if (t_LockDepth < 64)
        GameEvents::ReleaseUILockForScripts(((t_LockTookUILock >> t_LockDepth) & 1) != 0);
}

// Runs one collection step per call, on the main state when none is given.
void GameCoreScriptSystem::CollectGarbage(lua_State* state)
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    lua_State* target = state ? state : (system ? system->GetMainState() : nullptr);
    if (!target)
        return;
    int stepSize = kCollectStepSize;
    LuaSystem::ScopedLock lock;
    // Protected: a step may run finalizers, which may raise.
    LuaSystem::CallNative(
        target,
        [](lua_State* inner, void* context) {
            lua_gc(inner, LUA_GCSTEP, *static_cast<int*>(context));
            return 0;
        },
        &stepSize, 0, 0);
}

void GameCoreScriptSystem::Log(const char* format, ...)
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    if (!system || !format)
        return;
    char line[kLogLineChars];
    va_list arguments;
    va_start(arguments, format);
    Platform::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // The finished line goes in as an argument, not as the format, so a percent sign in it is not
    // interpreted again.
    system->Log("%s", line);
}

// The contexts are moved out first, so script code that runs while they close finds an empty list
// instead of one being torn down. With freeMemory false the object stays usable.
void GameCoreScriptSystem::Destroy(bool freeMemory)
{
    std::vector<std::shared_ptr<LuaSystem::LuaThread>> contexts;
    contexts.swap(m_Contexts);
    contexts.clear();
    if (freeMemory)
        delete this;
}

namespace LuaEvents
{
namespace
{
// Lives on the stack of CallInState and carries the inputs in and the found flag out, since the
// native body receives a single pointer.
struct CallRequest
{
    const char* name;
    const TypedDataVariantParameters* arguments;
    bool found;
};

// Looks up LuaEvents[name].Call and calls it with the list's values. It runs inside CallNative
// because both the lookups and the handler may raise. A missing step ends it quietly.
int CallBody(lua_State* state, void* data)
{
    auto* request = static_cast<CallRequest*>(data);
    lua_getglobal(state, "LuaEvents");
    if (!lua_istable(state, -1))
        return 0;
    // Set before the name is looked up: a state that has the table but no such event still counts
    // as found.
    request->found = true;
    lua_getfield(state, -1, request->name);
    if (!lua_istable(state, -1))
        return 0;
    lua_getfield(state, -1, "Call");
    if (!lua_isfunction(state, -1))
        return 0;
    // Values follow the function directly on the stack, as lua_call expects; a null list means a
    // call without arguments.
    const int count = request->arguments ? request->arguments->PushValues(state) : 0;
    lua_call(state, count, 0);
    return 0;
}
} // namespace

bool CallInState(lua_State* state, const char* name, TypedDataVariantParameters* arguments)
{
    if (!state || !name)
        return false;
    CallRequest request{name, arguments, false};
    // Callers off the main thread come here too: the UI lock first, then the Lua lock.
    const bool ui = GameEvents::TakeUILockForScripts();
    {
        // The inner block ends the Lua lock before the UI lock is released below.
        LuaSystem::ScopedLock lock;
        LuaSystem::CallNative(state, &CallBody, &request, 0, 0);
    }
    GameEvents::ReleaseUILockForScripts(ui);
    return request.found;
}
} // namespace LuaEvents
