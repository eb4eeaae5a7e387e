#include "App/Tuner/Tuner2LuaInspection.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "App/Tuner/Tuner2Listener.h"
#include "App/Tuner/TunerErrorCapture.h"
#include "LuaSystem/Exposure/FunctionDescribers.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/Lua/Path.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

namespace
{
const char* TypeCode(int type)
{
    switch (type)
    {
    case LUA_TBOOLEAN:
        return "1";
    case LUA_TNUMBER:
        return "2";
    case LUA_TSTRING:
        return "3";
    case LUA_TTABLE:
        return "4";
    case LUA_TFUNCTION:
        return "5";
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
        return "6";
    case LUA_TTHREAD:
        return "7";
    default:
        return "0";
    }
}

// The value at `index` through the global tostring (metamethods run: callers are protected).
std::string ToText(lua_State* state, int index)
{
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    lua_getglobal(state, "tostring");
    if (!lua_isfunction(state, -1))
    {
        lua_pop(state, 1);
        const char* text = lua_type(state, index) == LUA_TSTRING || lua_type(state, index) == LUA_TNUMBER
                               ? lua_tostring(state, index)
                               : nullptr;
        return text ? text : "";
    }
    lua_pushvalue(state, index);
    lua_call(state, 1, 1);
    const char* text = lua_tostring(state, -1);
    std::string result = text ? text : "";
    lua_pop(state, 1);
    return result;
}

// A key's text without converting the key in place (that would upset lua_next).
std::string KeyText(lua_State* state, int index)
{
    lua_pushvalue(state, index);
    const char* text = lua_tostring(state, -1);
    std::string result = text ? text : "";
    lua_pop(state, 1);
    return result;
}

bool IsNameCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsExpressionCharacter(char c)
{
    return IsNameCharacter(c) || c == '.' || c == ':' || c == '[' || c == ']';
}

// The completion request: the separator before the trailing name, and the expression before it.
struct Completion
{
    char separator;
    std::string expression;
};

Completion SplitCompletion(const char* text)
{
    const size_t length = std::strlen(text);
    size_t start = length;
    while (start > 0 && IsNameCharacter(text[start - 1]))
        --start;
    if (start == 0)
        return {text[0], std::string()};
    const size_t separator = start - 1;
    size_t first = separator;
    while (first > 0 && IsExpressionCharacter(text[first - 1]))
        --first;
    return {text[separator], std::string(text + first, separator - first)};
}

// The listing forms of name completion.
enum class Listing
{
    Members,
    Methods,
    Indexed,
    MembersOfType,
    IndexedOfType,
};

struct ListRequest
{
    TunerMessage* reply;
    Listing listing;
    int type;
};

// Lists the table at `index` (nothing for another value) into the reply.
void ListTable(lua_State* state, int index, const ListRequest& request)
{
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    if (!lua_istable(state, index))
        return;
    TunerMessage& reply = *request.reply;
    TypeExposures::PushFunctionDescribers(state);
    const int describers = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, index))
    {
        const int keyType = lua_type(state, -2);
        const int valueType = lua_type(state, -1);
        switch (request.listing)
        {
        case Listing::Members:
        case Listing::Methods:
            if (keyType != LUA_TSTRING || (request.listing == Listing::Methods && valueType != LUA_TFUNCTION))
                break;
            reply.AppendString(TypeCode(valueType));
            {
                bool described = false;
                if (valueType == LUA_TFUNCTION && lua_istable(state, describers))
                {
                    lua_pushvalue(state, -1);
                    lua_rawget(state, describers);
                    described = !lua_isnil(state, -1);
                    lua_pop(state, 1);
                }
                const std::string key = KeyText(state, -2);
                reply.AppendString(described ? ToText(state, -1).c_str() : key.c_str());
                reply.AppendString(key.c_str());
            }
            break;
        case Listing::Indexed:
            if (keyType != LUA_TNUMBER)
                break;
            {
                const std::string key = KeyText(state, -2);
                char display[32];
                std::snprintf(display, sizeof display, "%s (%s)", key.c_str(), lua_typename(state, valueType));
                reply.AppendString(TypeCode(valueType));
                reply.AppendString(display);
                reply.AppendString(key.c_str());
            }
            break;
        case Listing::MembersOfType:
        case Listing::IndexedOfType:
            if (keyType != (request.listing == Listing::MembersOfType ? LUA_TSTRING : LUA_TNUMBER) ||
                valueType != request.type)
                break;
            {
                const std::string key = KeyText(state, -2);
                reply.AppendString(key.c_str());
                reply.AppendString(key.c_str());
            }
            break;
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1); // describers
}

struct HelpRequest
{
    const char* text;
    TunerMessage* reply;
    bool typed;
    int type;
};

int HelpBody(lua_State* state, void* context)
{
    auto* request = static_cast<HelpRequest*>(context);
    const Completion completion = SplitCompletion(request->text);
    if (request->typed)
    {
        const Listing listing = completion.separator == '[' ? Listing::IndexedOfType : Listing::MembersOfType;
        const ListRequest list{request->reply, listing, request->type};
        if (completion.separator == '.' || completion.separator == '[')
            Lua::GetByPath(state, LUA_GLOBALSINDEX, completion.expression.c_str());
        else
            lua_pushvalue(state, LUA_GLOBALSINDEX);
        ListTable(state, -1, list);
        return 0;
    }
    if (completion.separator == '[')
    {
        Lua::GetByPath(state, LUA_GLOBALSINDEX, completion.expression.c_str());
        ListTable(state, -1, {request->reply, Listing::Indexed, 0});
        return 0;
    }
    if (completion.separator != '.' && completion.separator != ':')
    {
        ListTable(state, LUA_GLOBALSINDEX, {request->reply, Listing::Members, 0});
        return 0;
    }
    const ListRequest list{request->reply, completion.separator == '.' ? Listing::Members : Listing::Methods, 0};
    Lua::GetByPath(state, LUA_GLOBALSINDEX, completion.expression.c_str());
    const int value = lua_gettop(state);
    ListTable(state, value, list);
    if (!lua_getmetatable(state, value))
        return 0;
    const int metatable = lua_gettop(state);
    if (!lua_istable(state, metatable))
        return 0;
    lua_getfield(state, metatable, "__index");
    ListTable(state, -1, list);
    lua_pop(state, 1);
    // The type's members along its "BaseType" chain; a chain that comes back to a type
    // already seen ends there.
    Lua::Reflection::PushExposedMembers(state);
    const int exposed = lua_gettop(state);
    lua_newtable(state);
    const int seen = lua_gettop(state);
    lua_pushvalue(state, metatable);
    while (lua_istable(state, -1))
    {
        lua_pushvalue(state, -1);
        lua_rawget(state, seen);
        const bool visited = lua_toboolean(state, -1);
        lua_pop(state, 1);
        if (visited)
            break;
        lua_pushvalue(state, -1);
        lua_pushboolean(state, 1);
        lua_rawset(state, seen);
        if (lua_istable(state, exposed))
        {
            lua_pushvalue(state, -1);
            lua_gettable(state, exposed);
            ListTable(state, -1, list);
            lua_pop(state, 1);
        }
        lua_getfield(state, -1, "BaseType");
        lua_remove(state, -2);
    }
    return 0;
}

void RunHelp(lua_State* state, const char* text, TunerMessage& reply, bool typed, int type)
{
    if (!state)
        return;
    HelpRequest request{text, &reply, typed, type};
    // Errors take the usual way (the log and the tool's output notices).
    LuaSystem::CallNative(state, &HelpBody, &request, 0, 0);
}

// Pushes the state's query table (the listener keeps a reference to it).
void PushQueryTable(lua_State* state, const Lua::Object& table)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, table.GetRef());
}

struct PathRequest
{
    const char* path;
    const Lua::Object* queries;
    bool resolved;
};

// Applies one step of a path to the value on top, replacing it.
void PathStep(lua_State* state, const char* step, size_t length, const Lua::Object& queries)
{
    if (length == 0)
        return;
    const std::string text(step, length);
    if (text[0] == '*' && text == "* Metatable *")
    {
        if (!lua_getmetatable(state, -1))
            lua_pushnil(state);
        lua_remove(state, -2);
        return;
    }
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_pushnil(state);
        return;
    }
    if (text[0] == '*')
    {
        // A display key: the dumped table's key map gives the key object back.
        PushQueryTable(state, queries);
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        lua_remove(state, -2);
        if (!lua_istable(state, -1))
        {
            lua_pop(state, 2);
            lua_pushnil(state);
            return;
        }
        lua_pushlstring(state, text.data(), text.size());
        lua_rawget(state, -2);
        lua_remove(state, -2);
    }
    else
    {
        lua_pushlstring(state, text.data(), text.size());
    }
    lua_gettable(state, -2);
    lua_remove(state, -2);
}

// Leaves the value the path names on the stack (one value).
int ResolvePathBody(lua_State* state, void* context)
{
    auto* request = static_cast<PathRequest*>(context);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    const char* path = request->path;
    const char* start = path;
    for (const char* at = path; *at; ++at)
    {
        if (*at == '.' || *at == '[')
        {
            PathStep(state, start, size_t(at - start), *request->queries);
            start = at + 1;
        }
        else if (*at == ']')
        {
            const int index = std::atoi(std::string(start, size_t(at - start)).c_str());
            if (lua_istable(state, -1))
            {
                lua_pushinteger(state, index);
                lua_gettable(state, -2);
            }
            else
            {
                lua_pushnil(state);
            }
            lua_remove(state, -2);
            if (at[1])
                ++at; // the character after ']' is skipped
            start = at + 1;
        }
    }
    PathStep(state, start, std::strlen(start), *request->queries);
    request->resolved = lua_istable(state, -1);
    return 1;
}

struct DumpRequest
{
    TunerMessage* reply;
    const Lua::Object* queries;
};

// Argument 1 is the table to dump.
int DumpBody(lua_State* state, void* context)
{
    auto* request = static_cast<DumpRequest*>(context);
    TunerMessage& reply = *request->reply;
    const int table = 1;
    if (lua_getmetatable(state, table))
    {
        reply.AppendString("* Metatable *");
        lua_pop(state, 1);
    }
    int keyMap = 0;
    lua_pushnil(state);
    while (lua_next(state, table))
    {
        const int keyType = lua_type(state, -2);
        std::string key;
        if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING)
        {
            key = KeyText(state, -2);
        }
        else
        {
            key = "* " + ToText(state, -2) + " *";
            if (lua_istable(state, -1))
            {
                if (!keyMap)
                {
                    // The dumped table's display keys, kept in the query table while the
                    // dumped table lives (weak keys there, weak values here).
                    PushQueryTable(state, *request->queries);
                    lua_pushvalue(state, table);
                    lua_rawget(state, -2);
                    if (!lua_istable(state, -1))
                    {
                        lua_pop(state, 1);
                        lua_newtable(state);
                        lua_createtable(state, 0, 1);
                        lua_pushliteral(state, "v");
                        lua_setfield(state, -2, "__mode");
                        lua_setmetatable(state, -2);
                        lua_pushvalue(state, table);
                        lua_pushvalue(state, -2);
                        lua_rawset(state, -4);
                    }
                    lua_remove(state, -2);
                    // Keep the key and value on top for lua_next.
                    lua_insert(state, -3);
                    keyMap = lua_gettop(state) - 2;
                }
                lua_pushlstring(state, key.data(), key.size());
                lua_pushvalue(state, -3);
                lua_rawset(state, keyMap);
            }
        }
        if (lua_istable(state, -1))
        {
            reply.AppendString(key.c_str());
        }
        else
        {
            reply.AppendBytes(key.data(), key.size());
            reply.AppendBytes(" = ", 3);
            reply.AppendString(ToText(state, -1).c_str());
        }
        lua_pop(state, 1);
    }
    return 0;
}

struct QueryRequest
{
    const Lua::Object* queries;
    int32_t tag;
    const Lua::Object* function; // QRY: the new query
    std::string text;            // the value as text
    bool changed;
    bool found;
    bool compareOnly; // frame step: send only when the value changed
};

// Runs the query at the tag (after QRY stored a new function there) and keeps its value.
int RunQueryBody(lua_State* state, void* context)
{
    auto* request = static_cast<QueryRequest*>(context);
    PushQueryTable(state, *request->queries);
    const int queries = lua_gettop(state);
    lua_pushinteger(state, request->tag);
    lua_rawget(state, queries);
    if (request->function)
    {
        if (!lua_istable(state, -1))
        {
            lua_pop(state, 1);
            lua_createtable(state, 2, 0);
            lua_pushinteger(state, request->tag);
            lua_pushvalue(state, -2);
            lua_rawset(state, queries);
        }
        lua_rawgeti(state, LUA_REGISTRYINDEX, request->function->GetRef());
        lua_rawseti(state, -2, 1);
    }
    if (!lua_istable(state, -1))
        return 0;
    request->found = true;
    const int entry = lua_gettop(state);
    lua_rawgeti(state, entry, 1);
    lua_call(state, 0, 1);
    const int result = lua_gettop(state);
    if (request->compareOnly)
    {
        lua_rawgeti(state, entry, 2);
        const bool same = lua_equal(state, result, -1);
        lua_pop(state, 1);
        if (same)
            return 0;
    }
    request->changed = true;
    lua_pushvalue(state, result);
    lua_rawseti(state, entry, 2);
    request->text = ToText(state, result);
    return 0;
}

// Compiles `text` into a function; empty (errors reported) when it gives none.
Lua::Function Compile(lua_State* state, const char* text)
{
    return Lua::Function::FromCode(state, text);
}

void ForgetQuery(lua_State* state, const Lua::Object& queries, int32_t tag)
{
    QueryRequest request{&queries, tag, nullptr, {}, false, false, false};
    LuaSystem::CallNative(
        state,
        [](lua_State* inner, void* context) {
            auto* forget = static_cast<QueryRequest*>(context);
            PushQueryTable(inner, *forget->queries);
            lua_pushinteger(inner, forget->tag);
            lua_pushnil(inner);
            lua_rawset(inner, -3);
            return 0;
        },
        &request, 0, 0);
}

void AppendError(TunerMessage& reply, const char* prefix, const TunerErrorCapture& capture)
{
    reply.AppendBytes(prefix, std::strlen(prefix));
    reply.AppendString(capture.Text());
}

struct ListRun
{
    TunerMessage* reply;
    bool multi;
};

// Argument 1 is the list function's result.
int ListBody(lua_State* state, void* context)
{
    auto* run = static_cast<ListRun*>(context);
    TunerMessage& reply = *run->reply;
    const int result = 1;
    if (!lua_istable(state, result))
    {
        reply.AppendString("Populate List Success");
        return 0;
    }
    if (run->multi)
    {
        reply.AppendString("Populate List Success");
        lua_pushnil(state);
        while (lua_next(state, result))
        {
            if (lua_istable(state, -1))
            {
                lua_getfield(state, -1, "Text");
                lua_getfield(state, -2, "Selected");
                if (lua_type(state, -2) == LUA_TSTRING && lua_type(state, -1) == LUA_TBOOLEAN)
                {
                    reply.AppendString(ToText(state, -2).c_str());
                    reply.AppendString(lua_toboolean(state, -1) ? "t" : "f");
                }
                lua_pop(state, 2);
            }
            lua_pop(state, 1);
        }
        return 0;
    }
    std::string header = "Populate List Success";
    lua_pushnil(state);
    while (lua_next(state, result))
    {
        if (lua_type(state, -2) == LUA_TSTRING && std::strcmp(lua_tostring(state, -2), "selected") == 0)
        {
            lua_pushvalue(state, -1);
            const char* text = lua_tostring(state, -1);
            header += ";Selected=" + std::to_string(std::atoi(text ? text : ""));
            lua_pop(state, 3);
            break;
        }
        lua_pop(state, 1);
    }
    reply.AppendString(header.c_str());
    lua_pushnil(state);
    while (lua_next(state, result))
    {
        if (!(lua_type(state, -2) == LUA_TSTRING && std::strcmp(lua_tostring(state, -2), "selected") == 0))
            reply.AppendString(ToText(state, -1).c_str());
        lua_pop(state, 1);
    }
    return 0;
}

void RunList(lua_State* state, const char* text, TunerMessage& reply, bool multi)
{
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    TunerErrorCapture capture;
    Lua::Object result;
    if (const Lua::Function function = Compile(state, text); function.IsFunction())
        result = function.Call();
    if (capture.Failed())
    {
        reply.AppendString("Populate List Error");
        reply.AppendString(capture.Text());
        return;
    }
    // Text appended by a run that failed half-way is taken back.
    const uint32_t length = reply.GetPayloadLength();
    ListRun run{&reply, multi};
    if (result.HasRef())
        lua_rawgeti(state, LUA_REGISTRYINDEX, result.GetRef());
    else
        lua_pushnil(state);
    if (!LuaSystem::CallNative(state, &ListBody, &run, 1, 0))
    {
        reply.SetHeader(length, reply.GetTag());
        reply.AppendString("Populate List Error");
        reply.AppendString(capture.Text());
    }
}
} // namespace

const Lua::Object& Tuner2Listener::GetQueryTable(lua_State* state)
{
    for (QueryTable& table : m_QueryTables)
        if (table.state == state)
            return table.table;
    LuaSystem::ScopedLock lock;
    Lua::Object table;
    LuaSystem::CallNative(
        state,
        [](lua_State* inner, void* context) {
            lua_createtable(inner, 4, 0);
            lua_createtable(inner, 0, 1);
            lua_pushliteral(inner, "k");
            lua_setfield(inner, -2, "__mode");
            lua_setmetatable(inner, -2);
            static_cast<Lua::Object*>(context)->Reset(inner, -1);
            return 0;
        },
        &table, 0, 0);
    m_QueryTables.push_back({state, std::move(table)});
    return m_QueryTables.back().table;
}

void Tuner2Listener::ClearQueries()
{
    m_QueryTables.clear();
}

void Tuner2Listener::ReleaseQueryTable(lua_State* state)
{
    for (auto it = m_QueryTables.begin(); it != m_QueryTables.end(); ++it)
        if (it->state == state)
        {
            m_QueryTables.erase(it);
            return;
        }
}

void Tuner2Listener::ReleaseUnlistedQueryTables()
{
    for (auto it = m_QueryTables.begin(); it != m_QueryTables.end();)
    {
        bool listed = false;
        for (const LuaStateRecord& record : m_States)
            listed = listed || record.state == it->state;
        it = listed ? it + 1 : m_QueryTables.erase(it);
    }
}

void Tuner2LuaInspection::Help(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply)
{
    RunHelp(state, text, reply, false, 0);
}

void Tuner2LuaInspection::HelpTyped(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply)
{
    int type = LUA_TTABLE;
    if (const char* colon = std::strchr(text, ':'))
    {
        const std::string name(text, size_t(colon - text));
        type = name == "Table" ? LUA_TTABLE : name == "Function" ? LUA_TFUNCTION : name == "String" ? LUA_TSTRING : -2;
        text = colon + 1;
    }
    RunHelp(state, text, reply, true, type);
}

void Tuner2LuaInspection::DumpTable(Tuner2Listener& listener, lua_State* state, const char* path, int32_t,
                                    TunerMessage& reply)
{
    reply.AppendString(path);
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    const Lua::Object& queries = listener.GetQueryTable(state);
    if (!queries.HasRef())
        return;
    PathRequest request{path, &queries, false};
    bool walked;
    {
        TunerErrorCapture ignored;
        walked = LuaSystem::CallNative(state, &ResolvePathBody, &request, 0, 1);
    }
    if (!walked)
        return;
    if (!request.resolved)
    {
        lua_pop(state, 1);
        return;
    }
    DumpRequest dump{&reply, &queries};
    // Errors of a raising __tostring take the usual way; the dump ends there.
    LuaSystem::CallNative(state, &DumpBody, &dump, 1, 0);
}

void Tuner2LuaInspection::Query(Tuner2Listener& listener, lua_State* state, const char* text, int32_t tag,
                                TunerMessage& reply)
{
    if (!state)
    {
        reply.AppendString("ERR:Bad lua state");
        return;
    }
    LuaSystem::ScopedLock lock;
    TunerErrorCapture capture;
    const Lua::Object& queries = listener.GetQueryTable(state);
    const Lua::Function function = Compile(state, text);
    if (!function.IsFunction() || !queries.HasRef())
    {
        AppendError(reply, "ERR:", capture);
        // No query stays under this tag.
        if (queries.HasRef())
            ForgetQuery(state, queries, tag);
        return;
    }
    QueryRequest request{&queries, tag, &function, {}, false, false, false};
    LuaSystem::CallNative(state, &RunQueryBody, &request, 0, 0);
    if (capture.Failed())
        AppendError(reply, "ERR:", capture);
    else
        reply.AppendString(request.text.c_str());
}

void Tuner2LuaInspection::SetValue(Tuner2Listener& listener, lua_State* state, const char* text, int32_t tag,
                                   TunerMessage& reply)
{
    if (!state)
    {
        reply.AppendString("ERR:SET:Bad lua state");
        return;
    }
    LuaSystem::ScopedLock lock;
    const char* first = std::strchr(text, ':');
    const char* second = first ? std::strchr(first + 1, ':') : nullptr;
    if (second)
    {
        const std::string type(text, size_t(first - text));
        const std::string value(first + 1, size_t(second - first - 1));
        reply.AppendString(value.c_str());
        TunerErrorCapture capture;
        const Lua::Function setter = Compile(state, second + 1);
        if (type == "num")
            setter.Call({std::atof(value.c_str())});
        else if (type == "string")
            setter.Call({value.c_str()});
        else if (type == "bool")
            setter.Call({value == "true"});
        if (capture.Failed())
        {
            AppendError(reply, "ERR:SET:", capture);
            return;
        }
    }
    const Lua::Object& queries = listener.GetQueryTable(state);
    if (!queries.HasRef())
    {
        reply.AppendString("ERR:No Query Found");
        return;
    }
    TunerErrorCapture capture;
    QueryRequest request{&queries, tag, nullptr, {}, false, false, false};
    LuaSystem::CallNative(state, &RunQueryBody, &request, 0, 0);
    if (!request.found)
        reply.AppendString("ERR:No Query Found");
    else if (capture.Failed())
        AppendError(reply, "ERR:", capture);
    else
        reply.AppendString(request.text.c_str());
}

void Tuner2LuaInspection::KillQuery(Tuner2Listener& listener, lua_State* state, const char*, int32_t tag, TunerMessage&)
{
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    const Lua::Object& queries = listener.GetQueryTable(state);
    if (!queries.HasRef())
        return;
    ForgetQuery(state, queries, tag);
}

void Tuner2LuaInspection::List(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply)
{
    RunList(state, text, reply, false);
}

void Tuner2LuaInspection::MultiList(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply)
{
    RunList(state, text, reply, true);
}

void Tuner2LuaInspection::ListSelect(Tuner2Listener&, lua_State* state, const char* text, int32_t, TunerMessage& reply)
{
    const char* colon = std::strchr(text, ':');
    if (!state || !colon)
        return;
    const std::string argument(text, size_t(colon - text));
    LuaSystem::ScopedLock lock;
    TunerErrorCapture capture;
    if (const Lua::Function handler = Compile(state, colon + 1); handler.IsFunction())
        handler.Call({argument.c_str()});
    if (capture.Failed())
    {
        reply.AppendString("OnSelection Error");
        reply.AppendString(capture.Text());
    }
}

void Tuner2LuaInspection::RunQueries(Tuner2Listener& listener)
{
    if (listener.m_QueryTables.empty())
        return;
    LuaSystem::ScopedLock lock;
    // Tags first: a query may not change the table while it is walked. The handles are
    // copies, so a query that destroys a context cannot pull a table away underneath.
    struct Pending
    {
        lua_State* state;
        Lua::Object queries;
        std::vector<int32_t> tags;
    };
    std::vector<Pending> pending;
    for (const Tuner2Listener::QueryTable& table : listener.m_QueryTables)
    {
        Pending entry{table.state, table.table, {}};
        LuaSystem::CallNative(
            table.state,
            [](lua_State* inner, void* context) {
                auto* collect = static_cast<Pending*>(context);
                PushQueryTable(inner, collect->queries);
                const int queries = lua_gettop(inner);
                lua_pushnil(inner);
                while (lua_next(inner, queries))
                {
                    if (lua_type(inner, -2) == LUA_TNUMBER)
                        collect->tags.push_back(int32_t(lua_tointeger(inner, -2)));
                    lua_pop(inner, 1);
                }
                return 0;
            },
            &entry, 0, 0);
        pending.push_back(std::move(entry));
    }
    for (const Pending& entry : pending)
        for (const int32_t tag : entry.tags)
        {
            bool alive = false;
            for (const Tuner2Listener::LuaStateRecord& record : listener.m_States)
                alive = alive || record.state == entry.state;
            if (!alive)
                break;
            TunerErrorCapture capture;
            QueryRequest request{&entry.queries, tag, nullptr, {}, false, false, true};
            LuaSystem::CallNative(entry.state, &RunQueryBody, &request, 0, 0);
            if (!capture.Failed() && !request.changed)
                continue;
            TunerMessage& message = listener.Push();
            message.Reset(tag, Tuner2Listener::kReplyCapacity);
            if (capture.Failed())
                AppendError(message, "ERR:", capture);
            else
                message.AppendString(request.text.c_str());
            listener.SendPush();
        }
}
