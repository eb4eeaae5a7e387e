#pragma once
// A native reference to a Lua value, held in the VM's registry. All threads of the VM share
// the registry, so a handle taken in one thread works in every other. Copying takes a second
// reference; destroying, releasing or re-assigning frees it. Every operation holds the Lua
// lock and reports failures through the error sink rather than raising.
//
// A handle remembers which VM it was made in: once that VM has closed it forgets its
// reference without touching any state, so handles owned by static objects are safe at exit.
#include <cstdint>
#include <string>

struct lua_State;

namespace Lua
{
class StackRef;

class Object
{
public:
    Object() = default;
    // A reference to the value at the index.
    Object(lua_State* state, int index);
    explicit Object(const StackRef& ref);
    // A reference to the value a global path ("a.b[2]") names.
    Object(lua_State* state, const char* globalPath);
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    void Assign(const Object& other);
    void Release();
    void Reset(lua_State* state, int index);
    void Swap(Object& other);

    // Pushes the value onto GetState(); false (nothing pushed) without a reference.
    bool Push() const;
    // lua_type codes; -1 for an empty handle.
    int GetType() const;
    // "Invalid" without a state; else Lua's type name ("no value" without a reference).
    const char* TypeName() const;
    bool IsNil() const;
    bool IsTable() const;
    bool IsFunction() const;
    // Strings and numbers.
    bool IsString() const;
    // The text of a string or number ("%.14g"), else empty.
    std::string ToString() const;
    // The value as a float; 0 for anything that is not a number.
    float ToNumber() const;
    // The global tostring of the value; empty when that fails.
    Object ToStringConverted() const;
    // Lua equality (metamethods apply) of two handles of the same state.
    bool Equals(const Object& other) const;
    Object GetMetatable() const;

    // The state to work in: the handle's own state, or the VM's main state when that thread
    // is no longer known to be alive. Null for an empty handle.
    lua_State* GetState() const;
    // The state the handle was made in, as given.
    lua_State* GetOwnerState() const { return m_pState; }
    int32_t GetRef() const { return m_iRef; }
    bool HasRef() const;

    // Takes over the value on top of `state` (popping it) as a new handle. Must run where a
    // Lua error may be raised (inside a protected call).
    static Object AdoptTop(lua_State* state);
    // Wraps a registry reference the caller owns (taken in `owner`'s VM of `generation`).
    static Object FromRef(lua_State* owner, int32_t ref, uint32_t generation);
    uint32_t GetGeneration() const { return m_uGeneration; }

protected:
    // Live: made in a VM that is still open, or empty.
    bool IsLive() const;
    void Forget();

    lua_State* m_pState = nullptr;
    int32_t m_iRef = -2; // LUA_NOREF
    uint32_t m_uGeneration = 0;
};
} // namespace Lua
