#pragma once
// A handle expected to hold a table. Reads and writes are raw unless said otherwise.
#include "LuaSystem/Lua/Object.h"

namespace Lua
{
class Table : public Object
{
public:
    Table() = default;
    Table(lua_State* state, int index) : Object(state, index) {}
    explicit Table(const Object& object) : Object(object) {}

    static Table Create(lua_State* state, int arraySize, int hashSize);

    bool IsValid() const { return IsTable(); }
    // Reports a key of another state ("... belongs to a different lua state"), an empty key
    // ("Invalid key ...") and a nil key ("nil key ...") and returns an empty handle.
    Object GetField(const Object& key) const;
    // The value a path names below the table (metamethods apply); empty for a non-table.
    Object GetField(const char* name) const;
    Object GetIndex(int index) const;
    // A null string stores nil.
    void SetField(const Object& key, const char* value) const;
    void SetField(const Object& key, float value) const;
    void SetField(const Object& key, int32_t value) const;
    void ClearIndex(int index) const;
    // Sets the metatable's "__mode" (giving the table a metatable when it has none); null
    // clears it.
    void SetMode(const char* mode) const;

    class Iterator
    {
    public:
        Iterator() = default;
        const Object& Key() const { return m_Key; }
        const Object& Value() const { return m_Value; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const;
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        friend class Table;
        const Table* m_pTable = nullptr;
        Object m_Key;
        Object m_Value;
    };
    Iterator begin() const;
    Iterator end() const;
};
} // namespace Lua
