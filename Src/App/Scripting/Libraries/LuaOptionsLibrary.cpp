// The "Options" library: one table of {field, C function}; the option categories and the
// audio volumes are tables of rows beside it.
#include "App/Scripting/Libraries/LuaOptionsLibrary.h"

#include "App/Audio/AudioOptions.h"
#include "App/Audio/AudioSoundbanks.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Input/InputBindings.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "Audio/LLAudio.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/Common/GraphicsHardware.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Paths are the documents folder and the file name within this many characters (terminator
// included); a longer one would name another file once cut.
constexpr uint32_t kOptionPathCapacity = 2048;

// Ties a category number, as scripts and OptionChanged events carry it, to the accessor of its
// store and to its file name.
struct OptionCategory
{
    int32_t category;
    // Pointer to the member function that returns the store, null when the category has none. Test
    // it before calling through it.
    AppHost::Config& (App::ApplicationServices::*store)();
    // Begins with a slash, because it is appended directly to the documents folder.
    const char16_t* fileName;
};

// The numbers are also written out as template arguments and literals further down (GetOption<5>,
// SetOptionValue(state, 3)), so renumbering a row means changing those too. Category 4 has a file
// but a null store: the bulk loops skip it, and the key bindings are handled through
// GetInputBindings instead.
constexpr OptionCategory kCategories[] = {
    {1, &App::ApplicationServices::GetAppOptions, u"/AppOptions.txt"},
    {2, &App::ApplicationServices::GetSoundOptions, u"/SoundOpts.txt"},
    {3, &App::ApplicationServices::GetGraphicsOptions, u"/GraphicsOptions.txt"},
    {4, nullptr, u"/Keymap.txt"},
    {5, &App::ApplicationServices::GetUserOptions, u"/UserOptions.txt"},
};

// Null for a number outside the table, such as 0 or 6. Category 4 does return a row, so a caller
// that needs the store must check row->store as well.
const OptionCategory* FindCategory(int32_t category)
{
    for (const OptionCategory& row : kCategories)
        if (row.category == category)
            return &row;
    return nullptr;
}

// Null when there is no application, the category is unknown, or it is category 4. The get and set
// paths both begin here, so these three cases end the same way for them: nothing is read or
// changed.
AppHost::Config* Store(int32_t category)
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    const OptionCategory* row = FindCategory(category);
    if (!app || !row || !row->store)
        return nullptr;
    return &(app->*(row->store))();
}

// Fetches the documents folder and leaves the joining and the length check to the exported
// function of the same name.
bool BuildOptionPath(const App::ApplicationServices& app, const OptionCategory& row, std::u16string& path)
{
    // Twice the path limit, so a folder that is too long still measures as too long: even cut to
    // fill this buffer it would exceed 2,047 characters and be refused, not pass as a different
    // folder.
    char16_t folder[kOptionPathCapacity * 2];
    app.GetDocumentsFolder(folder, static_cast<uint32_t>(std::size(folder)));
    return LuaOptionsLibrary::BuildOptionPath(folder, row.category, path);
}

// Calls through row.store unchecked, so the row must have a store; both call sites in
// LoadOrSaveOptions test that first. When the path is refused the store keeps its present values.
void LoadCategory(App::ApplicationServices& app, const OptionCategory& row)
{
    std::u16string path;
    if (BuildOptionPath(app, row, path))
        (app.*(row.store))().Load(path.c_str());
}

// Same precondition as LoadCategory. A refused path means no file is written.
void SaveCategory(App::ApplicationServices& app, const OptionCategory& row)
{
    std::u16string path;
    if (BuildOptionPath(app, row, path))
        (app.*(row.store))().Save(path.c_str());
}

// The renderer settings derived again from the graphics options.
void ApplyGraphicsStore(App::ApplicationServices& app)
{
    // Stands in when GetRenderSettings returns null, so the call below still has a settings object
    // to work with.
    GraphicsOptions fallback = GraphicsOptions::LowProfile();
    GraphicsOptions* settings = app.GetRenderSettings();
    RenderGlobals::ApplyGraphicsOptions(&app.GetGraphicsOptions(), app.GetGraphicsAdapter(),
                                        settings ? *settings : fallback);
}

// Reads the section from argument 1 and the key from argument 2; a missing or unsuitable argument
// raises a Lua error here. Both strings are handed back for messages and events. They belong to
// Lua and stay valid only while the arguments are on the stack.
AppHost::Config::Entry* FindArgumentEntry(lua_State* state, AppHost::Config& store, const char*& section,
                                          const char*& name)
{
    section = luaL_checkstring(state, 1);
    name = luaL_checkstring(state, 2);
    return store.FindEntry(Graphics::Renderer::HashName(section), AppHost::Config::KeyId(name));
}

// Returns the number of Lua results. A missing store, an unknown entry or another entry type gives
// 0 results, which a script sees as nil in an assignment. Reading an unknown option is therefore
// silent, while SetOptionValue raises an error for it.
int PushEntryValue(lua_State* state, int32_t category, bool defaultValue)
{
    AppHost::Config* store = Store(category);
    if (!store)
        return 0;
    const char* section = nullptr;
    const char* name = nullptr;
    const AppHost::Config::Entry* entry = FindArgumentEntry(state, *store, section, name);
    if (!entry)
        return 0;
    const auto& value = defaultValue ? entry->defaultValue : entry->currentValue;
    switch (entry->type)
    {
    case AppHost::Config::kInt:
        lua_pushinteger(state, value.i);
        return 1;
    case AppHost::Config::kFloat:
        lua_pushnumber(state, value.f);
        return 1;
    case AppHost::Config::kString:
        // A null and an empty string both reach the script as nil, so it can't tell an unset
        // string from one set to "".
        if (value.s && value.s[0])
            lua_pushstring(state, value.s);
        else
            lua_pushnil(state);
        return 1;
    }
    return 0;
}

void PostOptionChanged(int32_t category, const char* name)
{
    // Queue can yield nothing; the change then stands in the store and no event goes out.
    if (auto event = Events::Queue<LocalMachineEvent::OptionChanged>())
    {
        event->m_uOptionSet = static_cast<uint32_t>(category);
        const size_t length = std::strlen(name);
        // Passes on at most 127 characters: a name of 130 loses its last 3, a name of 12 goes
        // whole.
        event->m_Name.AssignN(name, static_cast<uint32_t>(length < 127 ? length : 127));
    }
}

// A lua_CFunction receives only the state, so the category is a template argument and each
// category gets its own function for the table below.
template <int32_t Category> int GetOption(lua_State* state)
{
    return LuaOptionsLibrary::PushOptionValue(state, Category);
}

// Returns nothing to the script; a bad option name or value leaves through a Lua error raised in
// SetOptionValue.
template <int32_t Category> int SetOption(lua_State* state)
{
    LuaOptionsLibrary::SetOptionValue(state, Category);
    return 0;
}

int GetAvailableDisplayAdapters(lua_State* state)
{
    const GraphicsAdapterInfo* adapters = nullptr;
    uint32_t count = 0;
    GetGraphicsAdapters(adapters, count);
    // The key is the adapter's own index, not its position in this loop, so the value a script
    // picks is the index itself and the table need not start at 1.
    lua_createtable(state, 0, static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        const GraphicsAdapterInfo& adapter = adapters[i];
        lua_pushnumber(state, static_cast<double>(adapter.adapterIndex));
        // The length is bounded by the array size, so a name that fills the array without a
        // terminator isn't read past its end.
        lua_pushlstring(state, adapter.name, strnlen(adapter.name, sizeof(adapter.name)));
        lua_settable(state, -3);
    }
    return 1;
}

int GetAvailableDisplayModes(lua_State* state)
{
    // The first call, with no buffer, only asks for the count; the second fills the vector.
    std::vector<Graphics::DisplayModeInfo> modes(Graphics::Renderer::EnumerateDisplayModes(nullptr, 0));
    const uint32_t count = Graphics::Renderer::EnumerateDisplayModes(modes.data(), static_cast<uint32_t>(modes.size()));
    modes.resize(count < modes.size() ? count : modes.size()); // the list may have changed between the calls
    lua_createtable(state, 0, 0);
    int index = 0;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        // Both dimensions must reach the minimum, so 1280 x 720 is dropped for its height although
        // it is wide enough.
        if (modes[i].width < 1024 || modes[i].height < 768)
            continue;
        lua_createtable(state, 0, 3);
        lua_pushnumber(state, modes[i].width);
        lua_setfield(state, -2, "Width");
        lua_pushnumber(state, modes[i].height);
        lua_setfield(state, -2, "Height");
        lua_pushnumber(state, modes[i].refreshRate);
        lua_setfield(state, -2, "RefreshRate");
        // The index advances only for modes that are kept, so the array has no holes: with 800 x
        // 600 followed by 1920 x 1080, the second mode lands at index 1.
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

// The width comes from the machine data, not from the RenderWidth option. Without an application
// the script gets no value at all.
int GetDisplayWidth(lua_State* state)
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!app)
        return 0;
    lua_pushinteger(state, app->GetMachine().screenWidth);
    return 1;
}

int GetDisplayHeight(lua_State* state)
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!app)
        return 0;
    lua_pushinteger(state, app->GetMachine().screenHeight);
    return 1;
}

// Answers with the integer 1 or 0, not a boolean. Lua treats 0 as true, so a script has to compare
// the result with a number. IsUIUpscaleAllowed and IsMultiNodeGPU answer the same way.
int IsAppInMainMenuState(lua_State* state)
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    lua_pushinteger(state, app && app->IsInMainMenu() ? 1 : 0);
    return 1;
}

int IsUIUpscaleAllowed(lua_State* state)
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    bool allowed = false;
    if (app)
    {
        AppHost::Config& options = app->GetAppOptions();
        const uint32_t video = AppHost::Config::SectionId("Video");
        // Judges the stored render size, which a script may just have changed, against a UI scale
        // of 2.
        allowed = app->IsUIResolutionSupported(options.GetInt(video, AppHost::Config::KeyId("RenderWidth")),
                                               options.GetInt(video, AppHost::Config::KeyId("RenderHeight")), 2.0f);
    }
    lua_pushinteger(state, allowed ? 1 : 0);
    return 1;
}

int IsMultiNodeGPU(lua_State* state)
{
    lua_pushinteger(state, Graphics::Renderer::GetNodeCount() > 1 ? 1 : 0);
    return 1;
}

// One live audio setting: the option name scripts pass, the audio engine parameter it drives, and
// an optional call into the program's own audio settings.
struct AudioRow
{
    const char* name;
    const char* gameParameter; // null: none
    // Null when the option has no further effect beyond its game parameter.
    void (*extra)(int32_t value);
};

// Gives the setting the plain void(int32_t) signature that the row's function pointer needs, as
// does SetMuteFocus.
void SetMasterVolume(int32_t value)
{
    AudioOptions::SetMasterVolume(value);
}

void SetMuteFocus(int32_t value)
{
    AudioOptions::SetMuteFocus(value);
}

// Names are compared exactly, case and spaces included. "Mute Focus" has no game parameter and
// acts only through its function.
constexpr AudioRow kAudioOptions[] = {
    {"Master Volume", "GAMEMASTER_BUS_VOLUME", &SetMasterVolume},
    {"Music Volume", "MASTER_MUSIC_BUS_VOLUME", nullptr},
    {"SFX Volume", "MASTER_SFX_BUS_VOLUME", nullptr},
    {"Ambience Volume", "AMBIENCE_BUS_VOLUME", nullptr},
    {"Speech Volume", "MASTER_SPEECH_BUS_VOLUME", nullptr},
    {"Mute Focus", nullptr, &SetMuteFocus},
};

// Arguments are section, name, value and persist. The value takes effect at once; only a nonzero
// persist also stores it. For example, "Music Volume", 40, 0 sets MASTER_MUSIC_BUS_VOLUME to 40,
// but the store keeps its old value and no OptionChanged is posted, which suits a slider still
// being dragged.
int SetAudioOption(lua_State* state)
{
    // The section has no part in the live change, but it is checked up front so that a bad
    // argument fails before any volume moves.
    luaL_checkstring(state, 1);
    const char* name = luaL_checkstring(state, 2);
    const int32_t value = Platform::WrapToInt32(luaL_checknumber(state, 3));
    const int32_t persist = Platform::WrapToInt32(luaL_checknumber(state, 4));
    for (const AudioRow& row : kAudioOptions)
    {
        if (std::strcmp(row.name, name) != 0)
            continue;
        if (row.gameParameter)
            LLAudio::SetRTPCValue(LLAudio::GetIDFromString(row.gameParameter), value);
        // The program's own settings follow only while audio is on.
        if (row.extra && AudioSoundbanks::IsReady())
            row.extra(value);
        break;
    }
    // SetOptionValue reads arguments 1 to 3 again from the stack, so they must still be in place.
    // A name without a row above can still be stored this way.
    if (persist != 0)
        LuaOptionsLibrary::SetOptionValue(state, 2);
    return 0;
}

int SetGraphicsOption(lua_State* state)
{
    // A rejected name or value raises a Lua error here, so the renderer settings are derived again
    // only after the store has taken the value.
    LuaOptionsLibrary::SetOptionValue(state, 3);
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        ApplyGraphicsStore(*app);
    return 0;
}

int GetGraphicsDefault(lua_State* state)
{
    return LuaOptionsLibrary::PushOptionDefault(state, 3);
}

// Pushes whether the application applied the changes; false when there is no application.
int ApplyGraphicsOptions(lua_State* state)
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    lua_pushboolean(state, app && app->ApplyOptionChanges());
    return 1;
}

int RevertResolutionChanges(lua_State*)
{
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        app->ReloadOptions();
    return 0;
}

// Resets each store in table order. The key map row has no store and is passed over.
int ResetOptions(lua_State*)
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!app)
        return 0;
    app->GetInputBindings().SetSaveSuppressed(true);
    for (const OptionCategory& row : kCategories)
    {
        if (!row.store)
            continue;
        AppHost::Config& store = (app->*(row.store))();
        if (row.category != 1)
        {
            store.ResetToDefaults();
            // The renderer settings are derived from this store, so they must follow it as soon as
            // it holds the defaults.
            if (row.category == 3)
                ApplyGraphicsStore(*app);
            continue;
        }
        // The render size, full screen and UI scale survive a reset of the app options.
        const uint32_t video = AppHost::Config::SectionId("Video");
        const uint32_t width = AppHost::Config::KeyId("RenderWidth");
        const uint32_t height = AppHost::Config::KeyId("RenderHeight");
        const uint32_t fullScreen = AppHost::Config::KeyId("FullScreen");
        const uint32_t upscale = AppHost::Config::KeyId("UIUpscale");
        // These four reads must come before ResetToDefaults, which overwrites them.
        const int32_t keptWidth = store.GetInt(video, width);
        const int32_t keptHeight = store.GetInt(video, height);
        const int32_t keptFullScreen = store.GetInt(video, fullScreen);
        const double keptUpscale = store.GetFloat(video, upscale);
        store.ResetToDefaults();
        // A value of -1 counts as not available. The four go back together or not at all: if only
        // the width reads -1, height, full screen and scale stay at their defaults too, so old and
        // default display values never mix.
        if (keptWidth != -1 && keptHeight != -1 && keptFullScreen != -1 && keptUpscale != -1.0)
        {
            store.SetInt(video, width, keptWidth);
            store.SetInt(video, height, keptHeight);
            store.SetInt(video, fullScreen, keptFullScreen);
            store.SetFloat(video, upscale, keptUpscale);
        }
    }
    // Posted once, after all the stores are done, so the event stands for the whole reset. The
    // values put back above go straight into the store and post no OptionChanged.
    Events::Queue<LocalMachineEvent::OptionsReset>();
    return 0;
}

// Revert (load) or save, of every store and the key bindings, or of one category.
template <bool Save> int LoadOrSaveOptions(lua_State* state)
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    if (lua_gettop(state) == 0)
    {
        if (!app)
            return 0;
        // The key bindings are handled here because their row has no store. Only the call without
        // arguments reaches them: passing category 4 returns below without doing anything.
        if (Save)
            app->GetInputBindings().Save();
        else
            app->GetInputBindings().Load();
        for (const OptionCategory& row : kCategories)
            if (row.store)
                Save ? SaveCategory(*app, row) : LoadCategory(*app, row);
    }
    else
    {
        // lua_tonumber gives 0 for something that is not a number, and no row has category 0, so
        // such an argument ends in the return below with no event posted.
        const OptionCategory* row = FindCategory(Platform::WrapToInt32(lua_tonumber(state, 1)));
        if (!app || !row || !row->store)
            return 0;
        Save ? SaveCategory(*app, *row) : LoadCategory(*app, *row);
    }
    if (Save)
        Events::Queue<LocalMachineEvent::OptionsSaved>();
    else
        Events::Queue<LocalMachineEvent::OptionsReverted>();
    return 0;
}

// One library function: its key in the "Options" table, the name given to its closure, and the C
// function.
struct OptionsRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// Every function is wrapped in LuaSystem::Guarded; a new row should be too. Audio and graphics
// have their own setters because their changes also take effect beyond the store, while app and
// user options use the plain SetOption.
constexpr OptionsRow kOptionsFunctions[] = {
    {"GetAvailableDisplayAdapters", "lGetAvailableDisplayAdapters", &LuaSystem::Guarded<GetAvailableDisplayAdapters>},
    {"GetAvailableDisplayModes", "lGetAvailableDisplayModes", &LuaSystem::Guarded<GetAvailableDisplayModes>},
    {"GetDisplayWidth", "lGetDisplayWidth", &LuaSystem::Guarded<GetDisplayWidth>},
    {"GetDisplayHeight", "lGetDisplayHeight", &LuaSystem::Guarded<GetDisplayHeight>},
    {"IsAppInMainMenuState", "lIsAppInMainMenuState", &LuaSystem::Guarded<IsAppInMainMenuState>},
    {"IsUIUpscaleAllowed", "lIsUIUpscaleAllowed", &LuaSystem::Guarded<IsUIUpscaleAllowed>},
    {"IsMultiNodeGPU", "lIsMultiNodeGPU", &LuaSystem::Guarded<IsMultiNodeGPU>},
    {"GetAppOption", "lGetAppOption", &LuaSystem::Guarded<GetOption<1>>},
    {"SetAppOption", "lSetAppOption", &LuaSystem::Guarded<SetOption<1>>},
    {"GetAudioOption", "lGetAudioOption", &LuaSystem::Guarded<GetOption<2>>},
    {"SetAudioOption", "lSetAudioOption", &LuaSystem::Guarded<SetAudioOption>},
    {"GetGraphicsOption", "lGetGraphicsOption", &LuaSystem::Guarded<GetOption<3>>},
    {"SetGraphicsOption", "lSetGraphicsOption", &LuaSystem::Guarded<SetGraphicsOption>},
    {"GetGraphicsDefault", "lGetGraphicsDefault", &LuaSystem::Guarded<GetGraphicsDefault>},
    {"ApplyGraphicsOptions", "lApplyGraphicsOptions", &LuaSystem::Guarded<ApplyGraphicsOptions>},
    {"RevertResolutionChanges", "lRevertResolutionChanges", &LuaSystem::Guarded<RevertResolutionChanges>},
    {"GetUserOption", "lGetUserOption", &LuaSystem::Guarded<GetOption<5>>},
    {"SetUserOption", "lSetUserOption", &LuaSystem::Guarded<SetOption<5>>},
    {"ResetOptions", "lResetOptions", &LuaSystem::Guarded<ResetOptions>},
    {"RevertOptions", "lRevertOptions", &LuaSystem::Guarded<LoadOrSaveOptions<false>>},
    {"SaveOptions", "lSaveOptions", &LuaSystem::Guarded<LoadOrSaveOptions<true>>},
};

int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kOptionsFunctions)));
    for (const OptionsRow& row : kOptionsFunctions)
    {
        // The closure is pushed above the table, and lua_setfield pops it again, so the table is
        // back on top for the next row and for the return.
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaOptionsLibrary
{
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Options", &Open);
}

int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}

int PushOptionValue(lua_State* state, int32_t category)
{
    return PushEntryValue(state, category, false);
}

int PushOptionDefault(lua_State* state, int32_t category)
{
    return PushEntryValue(state, category, true);
}

// The type of argument 3 must suit the entry's type, or a Lua error is raised before anything is
// stored. With no store for the category it returns without an error or an event.
void SetOptionValue(lua_State* state, int32_t category)
{
    AppHost::Config* store = Store(category);
    if (!store)
        return;
    const char* section = nullptr;
    const char* name = nullptr;
    AppHost::Config::Entry* entry = FindArgumentEntry(state, *store, section, name);
    if (!entry)
    {
        // luaL_error does not return, so nothing below runs with a null entry.
        luaL_error(state, "[%s] %s is not a registered option.", section, name);
        return;
    }
    const uint32_t sectionId = Graphics::Renderer::HashName(section);
    const uint32_t id = entry->id;
    // Goes by the actual Lua type, without conversion: the string "5" is refused for an integer
    // entry, and the number 5 for a string entry.
    switch (lua_type(state, 3))
    {
    case LUA_TNUMBER:
        if (entry->type == AppHost::Config::kInt)
            SetOptionInt(store, section, name, Platform::WrapToInt32(lua_tonumber(state, 3)));
        else if (entry->type == AppHost::Config::kFloat)
            store->SetFloat(sectionId, id, lua_tonumber(state, 3));
        else
            luaL_argerror(state, 3, "Invalid argument type.");
        break;
    case LUA_TBOOLEAN:
        // Booleans are kept only in integer entries, as 1 or 0, so the getter later returns the
        // number 1 rather than true.
        if (entry->type != AppHost::Config::kInt)
            luaL_argerror(state, 3, "Invalid argument type.");
        store->SetInt(sectionId, id, lua_toboolean(state, 3) ? 1 : 0);
        break;
    case LUA_TSTRING:
        if (entry->type != AppHost::Config::kString)
            luaL_argerror(state, 3, "Invalid argument type.");
        store->SetString(sectionId, id, lua_tostring(state, 3));
        break;
    default:
        luaL_argerror(state, 3, "Invalid argument type.");
    }
    // Reached only after a successful set, since each luaL_argerror above leaves the function. The
    // new value isn't compared with the old one, so setting an option to the value it already has
    // posts the event as well.
    PostOptionChanged(category, name);
}

// Category 4 is accepted, because only the file name is needed. An unknown category or a null
// folder returns false without a log line.
bool BuildOptionPath(const char16_t* folder, int32_t category, std::u16string& path)
{
    path.clear();
    const OptionCategory* row = FindCategory(category);
    if (!row || !folder)
        return false;
    path = folder;
    path += row->fileName;
    // The limit counts the terminator. With a folder of 2,030 characters, "/AppOptions.txt" (15)
    // makes 2,045 and fits, while "/GraphicsOptions.txt" (20) makes 2,050 and is refused.
    if (path.size() < kOptionPathCapacity)
        return true;
    // The + 1 skips the leading slash, so the log shows the bare file name.
    Platform::LogPrintf(u"Lua.log", "Options: the path of %s is longer than %u characters; file left alone.\n",
                        Platform::Utf16ToUtf8(row->fileName + 1).c_str(), kOptionPathCapacity - 1);
    // Clears the joined text, so a caller that ignores the result is left with an empty path, not
    // an overlong one.
    path.clear();
    return false;
}
} // namespace LuaOptionsLibrary
