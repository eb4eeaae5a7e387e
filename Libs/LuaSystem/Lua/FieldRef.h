#pragma once
// One field of a script's table, named by a key held as a reference: native code reads text
// fields of request tables through it.
#include "LuaSystem/Lua/Table.h"

namespace Lua
{
class FieldRef
{
public:
    FieldRef() = default;
    FieldRef(Table table, Object key) : m_Table(std::move(table)), m_Key(std::move(key)) {}

    // The field's text (a number is converted), or null when it has no text form. The text
    // stays valid until the next call or the handle goes: the handle keeps it referenced (a
    // number's converted text is held by nothing else).
    const char* GetString() const;

    const Table& GetTable() const { return m_Table; }
    const Object& GetKey() const { return m_Key; }

private:
    Table m_Table;
    Object m_Key;
    mutable Object m_Text;
};
} // namespace Lua
