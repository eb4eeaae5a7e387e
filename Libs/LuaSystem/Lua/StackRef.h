#pragma once
// A stack position with its index made absolute at construction.
struct lua_State;

namespace Lua
{
class StackRef
{
public:
    StackRef(lua_State* state, int index);

    lua_State* GetState() const { return m_pState; }
    int GetIndex() const { return m_iIndex; }
    // When the value is not a function: reports "Bad argument: Expected function but got %s"
    // with the call stack and clears `ok`.
    void CheckFunction(bool& ok, lua_State* state) const;

private:
    lua_State* m_pState;
    int m_iIndex;
};
} // namespace Lua
