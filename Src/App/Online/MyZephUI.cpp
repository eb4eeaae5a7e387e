#include "App/Online/MyZephUI.h"

#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

namespace
{
struct Field
{
    const char* name;
    const char* text; // null pushes nil
};

// What one bridge call hands its Lua function.
struct Call
{
    const char* function = "";
    std::vector<Field> texts;
    bool hasTable = false;
    int32_t dialogId = 0;
    bool hasDialog = false;
    bool showLogo = false;
    const std::vector<LegalDocument>* documents = nullptr;
};

void SetText(lua_State* state, const char* name, const char* text)
{
    if (text)
        lua_pushstring(state, text);
    else
        lua_pushnil(state);
    lua_setfield(state, -2, name);
}

int RunCall(lua_State* state)
{
    const Call& call = *static_cast<const Call*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    luaL_checkstack(state, 8, "account UI call");
    lua_getglobal(state, call.function);
    if (!lua_isfunction(state, -1))
        return 0; // not there: skipped
    if (!call.hasTable)
    {
        lua_call(state, 0, 0);
        return 0;
    }
    lua_newtable(state);
    for (const Field& field : call.texts)
        SetText(state, field.name, field.text);
    if (call.hasDialog)
    {
        lua_pushinteger(state, call.dialogId);
        lua_setfield(state, -2, "dialogID");
        lua_pushboolean(state, call.showLogo);
        lua_setfield(state, -2, "showMyzephLogo");
    }
    if (call.documents)
    {
        lua_createtable(state, int(call.documents->size()), 0);
        int index = 1;
        for (const LegalDocument& document : *call.documents)
        {
            lua_createtable(state, 0, 3);
            SetText(state, "ID", document.ID.c_str());
            SetText(state, "Name", document.Name.c_str());
            SetText(state, "Text", document.Text.c_str());
            lua_rawseti(state, -2, index++);
        }
        lua_setfield(state, -2, "documents");
    }
    lua_call(state, 1, 0);
    return 0;
}

bool Run(Call call)
{
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    const auto screen = [manager](const char* path) -> KilnUI::ControlBase* {
        KilnUI::ControlBase* found = manager ? manager->InternalLookUpControl(path) : nullptr;
        return found && found->GetType() == KilnUI::ControlBase::TYPE_LUA_CONTEXT ? found : nullptr;
    };
    // The game's main menu is a container of the front end's context, so the screen inside it
    // is the front end's control; a main menu that is a context of its own holds it itself.
    KilnUI::ControlBase* control = screen(MyZephUI::kContextPath);
    if (!control)
        control = screen(MyZephUI::kFrontEndPath);
    if (!control)
        return false;
    auto* context = static_cast<KilnUI::LuaContext*>(control);
    context->DoDeferredLoad();
    LuaSystem::LuaThread* thread = context->GetThread();
    lua_State* state = thread ? thread->GetThread() : nullptr;
    if (!state)
        return false;
    return LuaSystem::CProtectedCall(state, &RunCall, &call);
}
} // namespace

namespace
{
Call TableCall(const char* function, std::vector<Field> texts)
{
    Call call;
    call.function = function;
    call.texts = std::move(texts);
    call.hasTable = true;
    return call;
}

Call PlainCall(const char* function)
{
    Call call;
    call.function = function;
    return call;
}
} // namespace

namespace MyZephUI
{
bool ShowLoginDialog(const char* title, const char* message, const char* emailTitle, const char* passwordTitle,
                     const char* login, const char* cancel, const char* create)
{
    return Run(TableCall("ShowLoginDialog", {{"title", title},
                                             {"message", message},
                                             {"emailTitle", emailTitle},
                                             {"passwordTitle", passwordTitle},
                                             {"login", login},
                                             {"cancel", cancel},
                                             {"create", create}}));
}

bool ShowNewUserDialog(const char* title, const char* message, const char* emailTitle, const char* ok,
                       const char* cancel)
{
    return Run(TableCall(
        "ShowNewUserDialog",
        {{"title", title}, {"message", message}, {"emailTitle", emailTitle}, {"ok", ok}, {"cancel", cancel}}));
}

bool ShowMessageDialog(const char* title, const char* message, const char* ok, int32_t dialogId, bool showLogo)
{
    Call call = TableCall("ShowMessageDialog", {{"title", title}, {"message", message}, {"ok", ok}});
    call.hasDialog = true;
    call.dialogId = dialogId;
    call.showLogo = showLogo;
    return Run(std::move(call));
}

bool ShowLegalDialog(const char* title, const char* message, const char* agree, const char* disagree,
                     const std::vector<LegalDocument>& documents)
{
    Call call = TableCall("ShowLegalDialog",
                          {{"title", title}, {"message", message}, {"agree", agree}, {"disagree", disagree}});
    call.documents = &documents;
    return Run(std::move(call));
}

bool ShowZephMainMenu()
{
    return Run(PlainCall("ShowZephMainMenu"));
}

bool ShowUnlinkConfirmationWindow()
{
    return Run(PlainCall("ShowUnlinkConfirmationWindow"));
}

bool LoggedOut()
{
    return Run(PlainCall("LoggedOut"));
}
} // namespace MyZephUI
