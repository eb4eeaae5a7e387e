#pragma once
// The tuning tool's view into one Lua state: name completion, table dumps, live queries that
// send a value again whenever it changes, and list panels. Every touch of Lua runs in a
// protected call under the Lua lock, so a raising metamethod ends the command, not the
// program; its error reaches the tool through the reply or the script system's output.
#include <cstdint>

struct lua_State;
class TunerMessage;
class Tuner2Listener;

struct Tuner2LuaInspection
{
    // (listener, selected state or null, text after the state index, request tag, reply)
    using Command = void (*)(Tuner2Listener&, lua_State*, const char*, int32_t, TunerMessage&);

    static void Help(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply);
    static void HelpTyped(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply);
    static void DumpTable(Tuner2Listener& listener, lua_State* state, const char* path, int32_t, TunerMessage& reply);
    static void Query(Tuner2Listener& listener, lua_State* state, const char* text, int32_t tag, TunerMessage& reply);
    static void SetValue(Tuner2Listener& listener, lua_State* state, const char* text, int32_t tag,
                         TunerMessage& reply);
    static void KillQuery(Tuner2Listener& listener, lua_State* state, const char*, int32_t tag, TunerMessage&);
    static void List(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply);
    static void ListSelect(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply);
    static void MultiList(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply);

    // Once per frame: every live query runs; a changed value or an error is sent with the
    // query's tag.
    static void RunQueries(Tuner2Listener& listener);
};
