#pragma once
// A handle expected to hold a function: compiled from text, or called with arguments.
#include "LuaSystem/Lua/Object.h"

#include <initializer_list>

namespace Lua
{
// One argument of Function::Call.
class Argument
{
public:
    Argument(double value) : m_Kind(kNumber), m_dNumber(value) {}
    Argument(float value) : m_Kind(kNumber), m_dNumber(value) {}
    Argument(int value) : m_Kind(kNumber), m_dNumber(value) {}
    Argument(bool value) : m_Kind(kBoolean), m_bBoolean(value) {}
    Argument(const char* value) : m_Kind(kString), m_pText(value) {}
    Argument(const Object& value) : m_Kind(kObject), m_pObject(&value) {}
    // Pushes the argument (raises only on memory errors).
    void Push(lua_State* state) const;
    // Numbers and booleans: pushing them never allocates.
    bool IsPlain() const { return m_Kind == kNumber || m_Kind == kBoolean; }

private:
    enum Kind
    {
        kNumber,
        kBoolean,
        kString,
        kObject,
    } m_Kind;
    union
    {
        double m_dNumber;
        bool m_bBoolean;
        const char* m_pText;
        const Object* m_pObject;
    };
};

class Function : public Object
{
public:
    Function() = default;
    Function(lua_State* state, int index) : Object(state, index) {}
    explicit Function(const Object& object) : Object(object) {}

    // "function(...) ... end" (longer than 8 characters) is compiled as it stands; any other
    // text becomes the body of a function without parameters. Code that does not fit the
    // 2,048-byte chunk is refused ("code too long"). Failures are reported; the handle is
    // then empty.
    static Function FromCode(lua_State* state, const char* code);

    // Calls the function with one result, in a protected call. A handle that does not hold
    // a function reports "Attempt to call a Lua::Function with an invalid function".
    Object Call(std::initializer_list<Argument> arguments = {}) const;
};
} // namespace Lua
