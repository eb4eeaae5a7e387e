/*
 * Carries one save or load at a time from its filing to its result. Request records it in one
 * locked state, Update starts it once the game core lets it, and a save is then built in memory or
 * written straight to the caller's stream. A load goes in steps: the old game is shut down,
 * StartLoad opens the source, LoadGameConfiguration reads the configuration from the kept stream,
 * and Unserialize applies the rest. The steps share the stored stream and request, so their order
 * matters. Results leave through the last result and completion events.
 */
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_WorldBuilder.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/ProfileScope.h"
#include "Platform/Utf.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
// The group is part of the key, because names repeat between groups: "DEFAULT" stands under
// SaveTypes, SaveLocations and SaveDirectories with separate values. ReadEnumField looks rows up
// by group and name, so a row added here is at once accepted in Lua request tables.
constexpr SaveEnumName kSaveEnumNames[] = {
    {"SaveTypes", "DEFAULT", SAVE_TYPE_DEFAULT},
    {"SaveTypes", "SINGLE_PLAYER", SAVE_TYPE_SINGLE_PLAYER},
    {"SaveTypes", "NETWORK_MULTIPLAYER", SAVE_TYPE_NETWORK_MULTIPLAYER},
    {"SaveTypes", "HOTSEAT", SAVE_TYPE_HOTSEAT},
    {"SaveTypes", "WORLDBUILDER_MAP", SAVE_TYPE_WORLDBUILDER_MAP},
    {"SaveLocations", "DEFAULT", SAVE_LOCATION_DEFAULT},
    {"SaveLocations", "LOCAL_STORAGE", SAVE_LOCATION_LOCAL_STORAGE},
    {"SaveLocations", "STEAM_CLOUD", SAVE_LOCATION_STEAM_CLOUD},
    {"SaveLocations", "OMBREL_CLOUD", SAVE_LOCATION_OMBREL_CLOUD},
    {"SaveLocations", "IO_STREAM", SAVE_LOCATION_IO_STREAM},
    {"SaveDirectories", "DEFAULT", SAVE_DIRECTORY_DEFAULT},
    {"SaveDirectories", "USER", SAVE_DIRECTORY_USER},
    {"SaveDirectories", "BENCHMARK", SAVE_DIRECTORY_BENCHMARK},
    {"SaveDirectories", "AUTOMATION", SAVE_DIRECTORY_AUTOMATION},
    {"SaveDirectories", "TUTORIAL", SAVE_DIRECTORY_TUTORIAL},
    {"SaveDirectories", "DEMO", SAVE_DIRECTORY_DEMO},
    {"SaveLocationOptions", "NO_OPTIONS", SAVE_OPTION_NONE},
    {"SaveLocationOptions", "NORMAL", SAVE_OPTION_NORMAL},
    {"SaveLocationOptions", "AUTOSAVE", SAVE_OPTION_AUTOSAVE},
    {"SaveLocationOptions", "QUICKSAVE", SAVE_OPTION_QUICKSAVE},
    {"SaveLocationOptions", "PREVIOUS", SAVE_OPTION_PREVIOUS},
    {"SaveLocationOptions", "LOAD_METADATA", SAVE_OPTION_LOAD_METADATA},
    {"SaveLocationOptions", "MOST_RECENT_ONLY", SAVE_OPTION_MOST_RECENT_ONLY},
};
} // namespace

// Hands out the table itself, not a copy. It has static storage, so the pointer stays valid for
// the whole run; count is derived from the array size and follows added rows.
const SaveEnumName* GetSaveEnumNames(uint32_t& count)
{
    count = uint32_t(sizeof kSaveEnumNames / sizeof kSaveEnumNames[0]);
    return kSaveEnumNames;
}

namespace GameCoreSerializer
{
namespace
{
constexpr const char16_t* kLogName = u"net_connection_debug.log";
constexpr double kSaveProfileThreshold = 0.2;

// The serializer's fields; the lock is held only to read or change them, never across a call
// into the library, the file system or an event post.
struct State
{
    std::mutex lock;
    // There is one request slot: Request refuses a new one while this is not REQUEST_NONE. A filed
    // request that still waits has pending set and inProgress false; both are set once Update has
    // started it.
    uint32_t pending = REQUEST_NONE;
    bool inProgress = false;
    int32_t reason = 0;
    bool housekeeping = false;
    uint32_t lastResult = 0;
    // Outlives the request itself: ClearRequestLocked leaves it alone, because
    // UnserializeGameState still reads the location and options after OnLoadOpened has cleared the
    // pending kind.
    SaveRequest request;
    char16_t name[kNameCapacity] = {};
    // Not owned. With a game view the save runs in a later Update, so the caller must keep the
    // stream alive until the save has finished.
    Serialization::OutputStream* saveTarget = nullptr;
    // Main thread only.
    std::unique_ptr<LoadedStream> loaded;
    int32_t loadedType = 0;
    bool listening = false;
    // Null means the real view is asked; SetViewQueriesForTests puts replacements here.
    ViewQueryFn isGameView = nullptr;
    ViewQueryFn isLoadGameView = nullptr;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so no start-up order is needed before the lock can be taken.
State& Get()
{
    static State state;
    return state;
}

// A null name gives an empty string, which happens for IO stream requests. A longer name is cut to
// kNameCapacity - 1 units, so the terminator always fits.
void CopyName(char16_t* out, const char16_t* name)
{
    size_t n = 0;
    for (; name && name[n] && n + 1 < kNameCapacity; ++n)
        out[n] = name[n];
    out[n] = 0;
}

// Clears pending kind, wait reason, in-progress and housekeeping flags (under the lock).
void ClearRequestLocked(State& state)
{
    state.pending = REQUEST_NONE;
    state.reason = 0;
    state.inProgress = false;
    state.housekeeping = false;
}

bool IsGameViewCurrent()
{
    State& state = Get();
    ViewQueryFn query = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // The pointer is copied under the lock and called after it is released: the mutex is not
        // recursive, so a query that came back into the serializer would otherwise block on it.
        query = state.isGameView;
    }
    return query ? query() : GameCore::HasGameView();
}

bool IsLoadGameViewCurrent()
{
    State& state = Get();
    ViewQueryFn query = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        query = state.isLoadGameView;
    }
    if (query)
        return query();
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsLoadGameViewCurrent();
}

void PostSaveComplete(int result, const SaveRequest& request)
{
    if (auto event = Events::Queue<SerialEvent::SaveComplete>())
    {
        event->m_iResult = result;
        event->m_iValueA = request.m_iType;
        event->m_iValueB = int32_t(request.m_uiOptions);
    }
}

void PostLoadComplete(int result)
{
    if (auto event = Events::Queue<SerialEvent::LoadComplete>())
        event->m_iResult = result;
}

// Ends a save, whether it succeeded or not. The request is copied out and the slot freed under the
// lock before the event is queued, so the event still carries the type and options of this save
// even if a new request is filed right away.
void FinishSave(int result)
{
    State& state = Get();
    SaveRequest request;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        request = state.request;
        state.pending = REQUEST_NONE;
        state.inProgress = false;
        state.saveTarget = nullptr;
        state.lastResult = uint32_t(result);
    }
    PostSaveComplete(result, request);
}

// Holds one reference to the game context for a scope and gives it back at the end. The context
// may be null when there is no game, so users test m_pContext first.
struct ContextHandle
{
    GameCore::GameContext* m_pContext = GameCore::GetGameContext();
    ~ContextHandle()
    {
        if (m_pContext)
            m_pContext->Release();
    }
};

// Works on copies of the request, name and target taken under one lock, so the long write runs
// unlocked. Except when a cloud store answers later, each path ends in FinishSave, which frees the
// slot; without that, Update would report the save as in progress and Request would refuse new
// ones.
void DoGameStateSaveRequest()
{
    static std::atomic<uint64_t> counter{0};
    Platform::ProfileScope scope("DoGameStateSaveRequest", kSaveProfileThreshold, &counter);
    State& state = Get();
    SaveRequest request;
    char16_t name[kNameCapacity];
    Serialization::OutputStream* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        request = state.request;
        std::memcpy(name, state.name, sizeof name);
        target = state.saveTarget;
    }
    {
        ContextHandle context;
        if (!context.m_pContext)
        {
            // Nothing to save: finish instead of staying in progress for ever.
            FinishSave(kResultWriteFailed);
            return;
        }
    }
    Platform::LogLinePrintf(kLogName, " Serialization, writing Game State\r\n");
    int result = kResultOk;
    if (request.m_iLocation == SAVE_LOCATION_IO_STREAM)
    {
        // An IO stream save goes directly into the caller's stream under a fixed display name,
        // without the SaveBuffer. It has no storage step after it, so the writer's result is the
        // result of the save.
        result = target ? WriteGameState(*target, u"IO Stream", nullptr) : kResultWriteFailed;
    }
    else
    {
        SaveBuffer stream;
        uint64_t headerSize = 0;
        // The whole state is built in memory before storage is touched, so a failed write of the
        // game state never reaches WriteLocal or CloudSave.
        result = WriteGameState(stream, name, &headerSize);
        if (result == kResultOk)
        {
            if (request.m_iLocation == SAVE_LOCATION_DEFAULT || request.m_iLocation == SAVE_LOCATION_LOCAL_STORAGE)
            {
                SaveRequest local = request;
                // DEFAULT means local storage. Only the copy is changed, so WriteLocal sees a
                // definite location while the stored request stays as it was filed.
                local.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
                result = WriteLocal(stream.GetStream(), name, local);
            }
            else if (request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD)
            {
                const Serialization::MemoryOutputStream& bytes = stream.GetStream();
                // The header size goes along with the bytes so that the store can tell the header
                // part from the rest.
                result = CloudSave(bytes.GetData(), bytes.GetSize(), name, request, headerSize);
                // Stored only once the store answers both writes (CompleteSave).
                if (result == kResultPending)
                    return;
            }
            else
            {
                result = kResultCannotOpen;
            }
        }
    }
    FinishSave(result);
}

void DoSave()
{
    bool mapEditing = false;
    {
        ContextHandle context;
        // The running game decides which writer is used, not the type in the request. The
        // reference is dropped at the end of this block, before the save itself starts.
        mapEditing = context.m_pContext && context.m_pContext->IsWorldBuilder();
    }
    if (mapEditing)
    {
        State& state = Get();
        SaveRequest request;
        char16_t name[kNameCapacity];
        {
            std::lock_guard<std::mutex> guard(state.lock);
            request = state.request;
            std::memcpy(name, state.name, sizeof name);
        }
        // A cloud store answers later and ends the request itself.
        const int result = DoWorldBuilderMapSave(request, name);
        if (result != kResultPending)
            FinishSave(result);
        return;
    }
    DoGameStateSaveRequest();
}

// Takes down the running game before a load. It opens nothing: the request stays in progress, and
// StartLoad does the opening as a separate step.
void PrepareLoad()
{
    SaveRequest request = GetCurrentRequest();
    App::NetworkServices* network = App::NetworkServices::Get();
    // A load from an IO stream keeps the network game. UnserializeGameState makes the same
    // distinction before it calls HostGame, so the two tests must stay in step.
    if (network && request.m_iLocation != SAVE_LOCATION_IO_STREAM)
        network->LeaveGame();
    App::ApplicationServices* app = App::ApplicationServices::Get();
    if (app && app->GetGameView())
    {
        app->GetGameView()->Shutdown();
    }
    else
    {
        if (GameCoreController* controller = GameCoreController::Get())
            controller->Shutdown();
        GameCore::EndGame();
        // The ended game's unpublished events go with it, as when a game view shuts down.
        // The other systems' records (a close request, a finished save, the store's
        // answers, the view states' own steps) belong to the program and must still arrive.
        EventSystem_GameCore::Discard();
    }
    // Queued last, when the old game has already been shut down and its own events discarded, so
    // the new load's start request is not among what was thrown away.
    Events::Queue<SerialEvent::StartLoadRequest>();
}

// Copies a caller's stream whole.
bool CopyStream(Serialization::InputStream& source, std::vector<uint8_t>& bytes)
{
    source.SetPosition(0);
    const uint64_t size = source.GetSize();
    // The size is tested before the buffer is allocated, so an unknown size or one above
    // kMaxStreamBytes (1 << 30, that is 1073741824 bytes) never reaches resize.
    if (size == Serialization::InputStream::kUnknownSize || size > kMaxStreamBytes)
        return false;
    bytes.resize(size);
    return source.ReadExact(bytes.data(), size);
}

struct Listeners
{
    void OnRequestSave(const void* payload)
    {
        const auto* data = static_cast<const SerialEvent::RequestSaveData*>(payload);
        // A name without its terminator is read as its first 259 units.
        char16_t name[kNameCapacity];
        // Copies one unit less than the buffer holds and sets the last unit to zero, so the name
        // is terminated whatever the event carried.
        std::memcpy(name, data->m_szName, sizeof name - sizeof name[0]);
        name[kNameCapacity - 1] = 0;
        SaveRequest request;
        request.m_iType = int32_t(data->m_uiType);
        request.m_iLocation = int32_t(data->m_uiLocation);
        request.m_iDirectory = SAVE_DIRECTORY_DEFAULT;
        request.m_uiOptions = data->m_uiOptions;
        request.m_iSlot = -1;
        Request(name, REQUEST_SAVE, request, nullptr, nullptr);
    }
    void OnQuerySaveGames(const void*) { ProcessNextQuery(); }
    void OnPreTurn(const void* payload)
    {
        int32_t turn = 0;
        // The turn is copied out of the untyped payload with memcpy, which needs no alignment from
        // the pointer.
        std::memcpy(&turn, payload, sizeof turn);
        OnPreTurnBegin(turn);
    }
};

Listeners& GetListeners()
{
    static Listeners listeners;
    return listeners;
}

const char* KindName(uint32_t kind)
{
    return kind == REQUEST_SAVE ? "SAVE" : "LOAD";
}

// The header and configuration of a stream: checked whole first, nothing applied otherwise.
int ReadConfigurationPart(LoadedStream& loaded, Data::TypedVariantMap& header, bool configurationLoaded)
{
    // The check covers the whole stream, not just the part read here, so damage in the gameplay or
    // audio section also stops the configuration from being applied. Its result is kept in the
    // LoadedStream, so the second load step does not parse everything again.
    const StreamCheck& check = loaded.Check();
    if (check.m_iResult != kResultOk)
        return check.m_iResult;
    Serialization::PackageMemoryStream& stream = loaded.GetStream();
    stream.SetPosition(0);
    int result = ReadHeader(stream);
    if (result == kResultOk)
        result = ReadHeaderMap(stream, &header);
    // On success the stream is left right behind the configuration section. UnserializeGameState
    // relies on that position and goes straight on with the gameplay state.
    if (result == kResultOk)
        result = ReadConfigurationSection(stream, configurationLoaded);
    return result;
}
} // namespace

// m_Stream reads from the buffer of m_Bytes, so the vector must not be resized or replaced while
// the stream is in use. Empty input is passed as a null pointer with size 0.
LoadedStream::LoadedStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
{
    m_Stream.SetData(m_Bytes.empty() ? nullptr : m_Bytes.data(), m_Bytes.size());
}

// Parses once and keeps the answer. Empty bytes get the bad-magic result without a parse; that is
// how an unreadable IO source, which Request turns into an empty stream, is refused later.
const StreamCheck& LoadedStream::Check()
{
    if (!m_bChecked)
    {
        if (m_Bytes.empty())
        {
            m_Check.m_iResult = kResultBadMagic;
            m_Check.m_pszSection = "magic";
        }
        else
        {
            m_Stream.SetPosition(0);
            m_Check = CheckStream(m_Stream);
        }
        m_bChecked = true;
    }
    return m_Check;
}

// Can be called again: the request state is reset each time, but the listeners are subscribed only
// on the first call or after a Shutdown. A stored loaded stream is not dropped here.
void Initialize()
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ClearRequestLocked(state);
        state.lastResult = 0;
        state.request = SaveRequest();
        state.name[0] = 0;
        state.saveTarget = nullptr;
        // The lock guard ends with the block, so the subscriptions below run without the lock, as
        // State demands.
        if (state.listening)
            return;
        state.listening = true;
    }
    Events::Subscribe<SerialEvent::RequestSave, &Listeners::OnRequestSave>(&GetListeners());
    Events::Subscribe<SerialEvent::PreTurnBegin, &Listeners::OnPreTurn>(&GetListeners());
    Events::Subscribe<SerialEvent::QuerySaveGames, &Listeners::OnQuerySaveGames>(&GetListeners());
    SubscribeCloudListeners();
}

void Shutdown()
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.listening)
            return;
        state.listening = false;
        state.loaded.reset();
    }
    Events::Unsubscribe<SerialEvent::RequestSave>(
        Events::ListenerDelegate::Bind<&Listeners::OnRequestSave>(&GetListeners()));
    Events::Unsubscribe<SerialEvent::PreTurnBegin>(
        Events::ListenerDelegate::Bind<&Listeners::OnPreTurn>(&GetListeners()));
    Events::Unsubscribe<SerialEvent::QuerySaveGames>(
        Events::ListenerDelegate::Bind<&Listeners::OnQuerySaveGames>(&GetListeners()));
    UnsubscribeCloudListeners();
}

// Files a request and returns false, changing nothing in the slot, when one is already pending, a
// name is missing for a stored save, or the stream is missing for an IO request. True only means
// that it was accepted; the outcome comes later through GetLastResult or the completion events.
bool Request(const char16_t* name, uint32_t kind, const SaveRequest& request, Serialization::OutputStream* saveTarget,
             Serialization::InputStream* loadSource)
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // An early way out before the costly work below. It does not reserve the slot, so the same
        // test is made again under the lock that files the request.
        if (state.pending != REQUEST_NONE)
            return false;
    }
    Platform::LogLinePrintf(kLogName,
                            " Serialization Request. Type: %i, Location Type: %i, Device: %i, Options %08x\r\n",
                            int(kind), int(request.m_iType), int(request.m_iLocation), unsigned(request.m_uiOptions));
    const bool io = request.m_iLocation == SAVE_LOCATION_IO_STREAM;
    if (!io && (!name || !*name))
        return false;
    if (io && ((kind == REQUEST_SAVE && !saveTarget) || (kind == REQUEST_LOAD && !loadSource)))
        return false;

    // Runs before the request is filed and without the lock, so the snapshot is in place by the
    // time the save can start.
    if (kind == REQUEST_SAVE)
        TakeSaveListSnapshot();
    std::unique_ptr<LoadedStream> copied;
    if (io && kind == REQUEST_LOAD)
    {
        Platform::LogLinePrintf(kLogName, " Serialization Request. IO Stream loading\r\n");
        std::vector<uint8_t> bytes;
        if (!CopyStream(*loadSource, bytes))
            bytes.clear(); // an unreadable source loads as an empty, refused stream
        // The source is copied whole now, so the caller's stream need not outlive this call. A
        // save target is different: it is kept as a pointer and written to later.
        copied = std::make_unique<LoadedStream>(std::move(bytes));
    }
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.pending != REQUEST_NONE)
            return false; // the other thread filed one meanwhile
        state.pending = kind;
        CopyName(state.name, name);
        state.request = request;
        state.saveTarget = io && kind == REQUEST_SAVE ? saveTarget : nullptr;
        if (copied)
        {
            state.loaded = std::move(copied);
            state.loadedType = request.m_iType;
        }
    }
    // Without a current game view the request is tried at once, so a save may already be finished
    // when this function returns. With one, it waits for the next Update.
    if (!IsGameViewCurrent())
        Update();
    return true;
}

bool RequestSave(const char16_t* name, const SaveRequest& request, Serialization::OutputStream* saveTarget)
{
    return Request(name, REQUEST_SAVE, request, saveTarget, nullptr);
}

bool RequestLoad(const char16_t* name, const SaveRequest& request, Serialization::InputStream* loadSource)
{
    return Request(name, REQUEST_LOAD, request, nullptr, loadSource);
}

// Starts the pending request if it can and returns its kind when it runs or already runs, or 0
// when there is none or it must wait. The wait reasons are 1 request already in progress, 2 game
// core busy, 3 event queue not flushed, 4 cloud save while a save list query is processed.
uint32_t Update()
{
    // Comes before the state is read and before the early return, so the timeout is looked at even
    // when nothing is pending, and whatever it changes is seen by this same call.
    CheckCloudSaveTimeout();
    State& state = Get();
    uint32_t kind = REQUEST_NONE;
    SaveRequest request;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        kind = state.pending;
        request = state.request;
        if (kind == REQUEST_NONE)
            return 0;
    }
    GameCoreController* controller = GameCoreController::Get();
    int32_t reason = 0;
    uint32_t result = 0;
    bool runSave = false;
    bool runLoad = false;
    {
        std::unique_lock<std::mutex> guard(state.lock);
        if (state.inProgress)
        {
            reason = 1;
            result = state.pending;
        }
        else if (kind == REQUEST_SAVE && controller)
        {
            // The controller is asked without the lock, which must not be held across calls into
            // the library. Since the slot may change meanwhile, the last branch tests pending and
            // inProgress again before it claims the save.
            guard.unlock();
            const bool threadActive = controller->IsGameCoreThreadActive();
            // The questions build on each other: with an active game core thread neither busy nor
            // flush is asked, so reasons 2 and 3 cannot arise, and the flush is asked only when
            // the core is not busy.
            const bool busy = !threadActive && controller->IsGameCoreBusy();
            const bool flushing = !threadActive && !busy && !controller->IsQueueFlushComplete();
            guard.lock();
            if (busy)
                reason = 2;
            else if (flushing)
                reason = 3;
            else if (request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD && IsQueryProcessing())
                reason = 4;
            else if (state.pending == REQUEST_SAVE && !state.inProgress)
            {
                // Marked under the lock, so the other thread sees the save in progress.
                state.inProgress = true;
                state.reason = 0;
                result = REQUEST_SAVE;
                runSave = true;
            }
        }
    }
    if (kind == REQUEST_LOAD && controller && reason == 0 && result == 0)
    {
        // A load does not come back later like a save: it blocks here until the core is idle. The
        // wait is made without the lock, so the slot is tested again afterwards in case the
        // request was dropped.
        controller->WaitForGameCoreIdle();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.pending == REQUEST_LOAD && !state.inProgress)
        {
            state.inProgress = true;
            state.reason = 0;
            result = REQUEST_LOAD;
            runLoad = true;
        }
    }
    // The work runs after the locks are released, because DoSave and PrepareLoad take the same
    // non-recursive mutex themselves.
    if (runSave)
        DoSave();
    if (runLoad)
        PrepareLoad();

    bool log = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Logs only when the reason changes: a save that meets a busy core in 50 calls in a row
        // writes one line with reason 2, not 50. A started request has already set its reason to
        // 0.
        if (!runSave && !runLoad && reason != state.reason)
        {
            state.reason = reason;
            log = true;
        }
    }
    if (log)
        Platform::LogLinePrintf(kLogName, " Serialization, waiting for request of type %s, reason = %d\r\n",
                                KindName(kind), int(reason));
    return result;
}

int StartLoad()
{
    {
        ContextHandle context;
        if (context.m_pContext)
            context.m_pContext->PrepareLoadStep(0);
    }
    char16_t name[kNameCapacity];
    GetCurrentName(name, kNameCapacity);
    // Called without the lock, because OnLoadOpened takes it. The handler may run inside this
    // call, and then the request is already cleared when the result is stored below.
    const int result = OpenFromSource(name, GetCurrentRequest(), OpenHandler{&OnLoadOpened, nullptr});
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    state.lastResult = uint32_t(result);
    return result;
}

// Sends the request to the source named by its location and reports through the handler, whose
// return value is passed on where it is called here. The handler gets the stream, the type, a
// result and an optional flag by which it can take over the stream.
int OpenFromSource(const char16_t* name, const SaveRequest& request, const OpenHandler& handler)
{
    SaveRequest copy = request;
    if (copy.m_iLocation == SAVE_LOCATION_DEFAULT)
        copy.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    Platform::LogLinePrintf(kLogName, " Serialization OpenFromSource. Location Type: %i, Device: %i, Options %08x\r\n",
                            int(request.m_iType), int(request.m_iLocation), unsigned(request.m_uiOptions));
    switch (copy.m_iLocation)
    {
    case SAVE_LOCATION_IO_STREAM:
    {
        if (!handler.m_pfnFunction)
            return kResultOk;
        LoadedStream* loaded = GetLoadedStream();
        // This stream already belongs to the state, so accepted is null: there is no ownership to
        // hand over, and the handler must not try to take it.
        return handler.m_pfnFunction(handler.m_pUser, loaded, copy.m_iType, kResultOk, nullptr);
    }
    case SAVE_LOCATION_LOCAL_STORAGE:
        return OpenLocal(name, copy, handler);
    case SAVE_LOCATION_OMBREL_CLOUD:
        return CloudOpen(name, copy, handler);
    default:
        // STEAM_CLOUD and unknown locations are never served.
        return handler.m_pfnFunction
                   ? handler.m_pfnFunction(handler.m_pUser, nullptr, copy.m_iType, kResultCannotOpen, nullptr)
                   : kResultCannotOpen;
    }
}

// Takes over the opened stream for the following load steps and frees the request slot. The stored
// request and its options stay, as the later steps need them.
int OnLoadOpened(void*, LoadedStream* stream, int32_t type, int result, bool* accepted)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    // Without an accepted flag the stream is not stored. For an IO stream load it is the very
    // object held in state.loaded, and resetting the pointer to itself would delete the object and
    // leave the state pointing at it.
    if (result == kResultOk && stream && accepted)
    {
        state.loaded.reset(stream);
        state.loadedType = type;
        *accepted = true;
    }
    ClearRequestLocked(state);
    state.lastResult = uint32_t(result);
    return result;
}

// Reads just the configuration of an opened stream and stops there. The header goes into a scratch
// map, so the current game's header is not touched, and the stream is not taken over.
int OnNetworkLoadOpened(void*, LoadedStream* stream, int32_t, int result, bool*)
{
    if (result == kResultOk && stream)
    {
        Data::TypedVariantMap scratch;
        result = ReadConfigurationPart(*stream, scratch, false);
    }
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    ClearRequestLocked(state);
    return result;
}

// The first half of a load: applies header and configuration before the game itself is restored. A
// null stream means the stored one, and with neither the result is 5.
int LoadGameConfiguration(LoadedStream* stream)
{
    {
        ContextHandle context;
        if (context.m_pContext)
            context.m_pContext->PrepareLoadStep(0);
    }
    LoadedStream* loaded = stream ? stream : GetLoadedStream();
    if (!loaded)
        return kResultDamaged;
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (configuration && configuration->IsWorldBuilder())
    {
        // A map carries no configuration section: its database goes to the temporary file,
        // which the content configuration reads; a failed store fails the map's load later.
        StoreMapDatabaseFile(loaded);
        return kResultOk;
    }
    Data::TypedVariantMap header;
    const int result = ReadConfigurationPart(*loaded, header, false);
    // The stream goes back to its start on failure too, since this object is read again by later
    // steps.
    loaded->GetStream().SetPosition(0);
    if (result != kResultOk)
        return result;
    SetCurrentHeader(header);
    App::ApplicationServices* app = App::ApplicationServices::Get();
    // A header without this field leaves the tuner as it is. A field of another type than bool
    // counts as false.
    if (const Data::TypedVariant* tuner = header.Find(SaveHeader::kTunerActive); tuner && app)
        app->SetTunerActive(tuner->m_eType == Data::dvt_Bool && tuner->m_Value.m_Payload.m_bValue);
    if (GameCoreConfiguration* live = GameCoreConfiguration::Get())
        live->ResolveRequiredMods();
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    // Tells UnserializeGameState that the live configuration has already been read, so it reads
    // that section aside instead of applying it twice. It is set only after a successful read.
    state.request.m_uiOptions |= SAVE_OPTION_CONFIGURATION_LOADED;
    return result;
}

// Picks the loader by save type. With a null stream both stream and type come from the state and
// the passed type is ignored, so the two always belong to the same load.
int Unserialize(int32_t type, LoadedStream* stream)
{
    if (!stream)
    {
        State& state = Get();
        std::lock_guard<std::mutex> guard(state.lock);
        stream = state.loaded.get();
        type = state.loadedType;
    }
    if (!stream)
        return kResultDamaged;
    if (type == SAVE_TYPE_WORLDBUILDER_MAP)
        return LoadWorldBuilderMap(stream);
    return UnserializeGameState(stream);
}

// The second half of a load. It passes over header and configuration again to reach the gameplay
// state, then reads gameplay, audio and application data in stream order; the first failure skips
// the sections after it, and its result goes into the event and GetLastResult.
int UnserializeGameState(LoadedStream* stream)
{
    {
        ContextHandle context;
        if (context.m_pContext)
            context.m_pContext->PrepareLoadStep(0);
    }
    LoadedStream* loaded = stream ? stream : GetLoadedStream();
    Platform::LogLinePrintf(kLogName, " Serialization UnserializeGameState. pkStream valid=%s\r\n",
                            loaded ? "true" : "false");
    int result = kResultOk;
    if (loaded)
    {
        const SaveRequest request = GetCurrentRequest();
        Data::TypedVariantMap header;
        result = ReadConfigurationPart(*loaded, header, (request.m_uiOptions & SAVE_OPTION_CONFIGURATION_LOADED) != 0);
        if (result == kResultOk)
        {
            // Has to follow the configuration read, because the game mode it passes on comes from
            // the configuration just loaded.
            if (UserConfiguration* user = UserConfiguration::Get())
                if (const GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
                    user->ReloadOptionsUnlessHotseat(configuration->GetGameMode());
            App::NetworkServices* network = App::NetworkServices::Get();
            if (network && request.m_iLocation != SAVE_LOCATION_IO_STREAM)
                network->HostGame(0);
            Events::Queue<SequenceEvent::LoadScreenContentReady>();
            Serialization::PackageMemoryStream& reader = loaded->GetStream();
            // The section end comes from the earlier check. The library may stop reading before
            // it, and the audio section would then be looked for at the wrong offset.
            result = ReadGameplayState(reader, loaded->Check().m_uiGameplayEnd);
            if (result == kResultOk)
                result = ReadAudioState(reader);
            if (result == kResultOk)
                result = ReadAppData(reader);
        }
        PostLoadComplete(result);
    }
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ClearRequestLocked(state);
        state.lastResult = uint32_t(result);
    }
    Platform::LogLinePrintf(kLogName, " Serialization UnserializeGameState, result=%d\r\n", result);
    return result;
}

// Marks the load as running directly, without Request and Update, so the old game is not shut down
// here. The location in the request still decides where the stream comes from, and
// OnNetworkLoadOpened clears the mark.
int LoadFromIOStream(const char16_t* name, const SaveRequest& request)
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.inProgress = true;
        state.pending = REQUEST_LOAD;
        state.request = request;
    }
    return OpenFromSource(name, request, OpenHandler{&OnNetworkLoadOpened, nullptr});
}

void EndLoadRequest(int result)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    ClearRequestLocked(state);
    state.lastResult = uint32_t(result);
}

// The late end of a save whose store answered with kResultPending. An answer that arrives when no
// save is running, for example after Reset, is ignored and posts no event.
void CompleteSave(int result)
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.inProgress || state.pending != REQUEST_SAVE)
            return;
    }
    FinishSave(result);
}

// Drops the request without a result: no completion event is posted from here and the last result
// stays. The cloud save is dropped first, outside the lock.
void Reset()
{
    DropCloudSave();
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    ClearRequestLocked(state);
}

uint32_t GetLastResult()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.lastResult;
}

// The pointer stays owned by the state. It becomes invalid after ReleaseLoadedStream or Shutdown,
// or when a new load replaces the stream, so it should not be kept.
LoadedStream* GetLoadedStream()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.loaded.get();
}

void ReleaseLoadedStream()
{
    State& state = Get();
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
    // released first and the stream, which may hold a large buffer, is freed outside it.
    std::unique_ptr<LoadedStream> released;
    std::lock_guard<std::mutex> guard(state.lock);
    released = std::move(state.loaded);
}

// Gives 0 for a request that is filed but still waiting. IsRequestPending also counts those.
uint32_t GetActiveRequestType()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.inProgress ? state.pending : 0;
}

bool IsRequestPending()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.pending != REQUEST_NONE;
}

// The flag belongs to the current request: ClearRequestLocked takes it back to false, while
// FinishSave leaves it as it is.
void SetAutosaveHousekeepingDone(bool done)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    state.housekeeping = done;
}

bool IsAutosaveHousekeepingDone()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.housekeeping;
}

// A load outlasts its request, since OnLoadOpened clears the request before the game is restored.
// The load view is therefore asked as well, and after the lock is released because that test takes
// it again.
bool IsLoadActive()
{
    {
        State& state = Get();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.inProgress && state.pending == REQUEST_LOAD)
            return true;
    }
    return IsLoadGameViewCurrent();
}

bool IsResyncLoadInProgress()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.inProgress && state.pending == REQUEST_LOAD && state.request.m_iLocation == SAVE_LOCATION_IO_STREAM &&
           (state.request.m_uiOptions & SAVE_OPTION_RESYNC_LOAD) != 0;
}

// The order of the tests decides where several hold: a map being edited comes before a network
// game, and that before hotseat. With no configuration the type is single player.
int32_t GetSaveTypeForCurrentGame()
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return SAVE_TYPE_SINGLE_PLAYER;
    if (configuration->IsWorldBuilder())
        return SAVE_TYPE_WORLDBUILDER_MAP;
    if (configuration->IsNetworkMultiplayer())
        return SAVE_TYPE_NETWORK_MULTIPLAYER;
    if (configuration->IsHotseat())
        return SAVE_TYPE_HOTSEAT;
    return SAVE_TYPE_SINGLE_PLAYER;
}

SaveRequest GetCurrentRequest()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.request;
}

// Copies at most capacity - 1 units and always terminates. With a capacity of 4, the name "Rome1"
// comes out as "Rom". Null or zero capacity writes nothing.
void GetCurrentName(char16_t* out, uint32_t capacity)
{
    if (!out || capacity == 0)
        return;
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    uint32_t n = 0;
    for (; state.name[n] && n + 1 < capacity; ++n)
        out[n] = state.name[n];
    out[n] = 0;
}

int32_t GetWaitReason()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.reason;
}

void SetViewQueriesForTests(ViewQueryFn isGameView, ViewQueryFn isLoadGameView)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    state.isGameView = isGameView;
    state.isLoadGameView = isLoadGameView;
}
namespace
{
// Folds only a to z, so the result does not depend on the locale. The loop stops at the end of the
// shorter string, and the last comparison then tells "AUTO" from "AUTOSAVE".
bool EqualsFoldedAscii(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        const char x = *a >= 'a' && *a <= 'z' ? char(*a - 'a' + 'A') : *a;
        const char y = *b >= 'a' && *b <= 'z' ? char(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// A field read as a number, or as one of a group's names; fallback otherwise.
int32_t ReadEnumField(lua_State* state, int table, const char* field, const char* group, int32_t fallback)
{
    lua_getfield(state, table, field);
    int32_t value = fallback;
    if (lua_type(state, -1) == LUA_TNUMBER)
    {
        // A number is taken as it is, without a check against the group's values. Text must match
        // a name: "hotseat" in the group "SaveTypes" gives SAVE_TYPE_HOTSEAT, while an unknown
        // name leaves the fallback.
        value = Platform::TruncateToInt32(lua_tonumber(state, -1));
    }
    else if (lua_type(state, -1) == LUA_TSTRING)
    {
        const char* text = lua_tostring(state, -1);
        uint32_t count = 0;
        const SaveEnumName* names = GetSaveEnumNames(count);
        for (uint32_t i = 0; text && i < count; ++i)
            if (std::strcmp(names[i].m_pszGroup, group) == 0 && EqualsFoldedAscii(names[i].m_pszName, text))
                value = int32_t(names[i].m_iValue);
    }
    // Popped only after the last use of text, which points into the Lua string and is sure to be
    // valid only while that value is on the stack.
    lua_pop(state, 1);
    return value;
}

bool ReadFlagField(lua_State* state, int table, const char* field)
{
    lua_getfield(state, table, field);
    // Follows Lua's idea of truth: nil, false and a missing field are false, while 0 and an empty
    // string count as true.
    const bool set = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return set;
}
} // namespace

bool ReadRequestFromLuaTable(lua_State* state, int table, SaveRequest& request)
{
    if (!state || lua_type(state, table) != LUA_TTABLE)
        return false;
    // Turns a relative index into an absolute one, so that it names the same table whatever is
    // pushed later. With 3 values on the stack, -1 becomes 3 + -1 + 1 = 3. Pseudo-indices, at or
    // below LUA_REGISTRYINDEX, are left alone.
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(state) + table + 1;
    request.m_iLocation = ReadEnumField(state, table, "Location", "SaveLocations", SAVE_LOCATION_DEFAULT);
    request.m_iType = ReadEnumField(state, table, "Type", "SaveTypes", SAVE_TYPE_DEFAULT);
    lua_getfield(state, table, "Slot");
    // A slot that is missing or not a number becomes -1, the same value OnRequestSave uses.
    request.m_iSlot = lua_type(state, -1) == LUA_TNUMBER ? Platform::TruncateToInt32(lua_tonumber(state, -1)) : -1;
    lua_pop(state, 1);
    request.m_iDirectory = ReadEnumField(state, table, "Directory", "SaveDirectories", SAVE_DIRECTORY_DEFAULT);
    request.m_uiOptions = SAVE_OPTION_NONE;
    if (ReadFlagField(state, table, "IsAutosave"))
        request.m_uiOptions |= SAVE_OPTION_AUTOSAVE;
    if (ReadFlagField(state, table, "IsQuicksave"))
        request.m_uiOptions |= SAVE_OPTION_QUICKSAVE;
    if (ReadFlagField(state, table, "IsPrevious"))
        request.m_uiOptions |= SAVE_OPTION_PREVIOUS;
    return true;
}

// Needs a string under "Name": a number is refused and not converted. The name and request are
// written only after the text has been converted from UTF-8, so a failed call leaves both as they
// were.
bool ReadNamedRequestFromLuaTable(lua_State* state, int table, char16_t* name, SaveRequest& request)
{
    if (!state || !name || lua_type(state, table) != LUA_TTABLE)
        return false;
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(state) + table + 1;
    lua_getfield(state, table, "Name");
    size_t length = 0;
    const char* text = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &length) : nullptr;
    bool ok = false;
    // Built from pointer and length, so a zero byte inside the Lua string does not end it early
    // here. The conversion copies the text, which is why the value can be popped right after it.
    const std::u16string wide = text ? Platform::Utf8ToUtf16(std::string_view(text, length), &ok) : u"";
    lua_pop(state, 1);
    if (!text || !ok)
        return false;
    // Longer names are cut to kNameCapacity - 1 units to leave room for the terminator, so the
    // caller's buffer must hold kNameCapacity units.
    const size_t n = wide.size() < kNameCapacity - 1 ? wide.size() : kNameCapacity - 1;
    wide.copy(name, n);
    name[n] = 0;
    return ReadRequestFromLuaTable(state, table, request);
}
} // namespace GameCoreSerializer

namespace GameCore
{
// Both tests are needed: the first also covers a request that waits to start, the second a load
// whose request has been cleared while the load view is still up.
bool IsSaveOrLoadInProgress()
{
    return GameCoreSerializer::IsRequestPending() || GameCoreSerializer::IsLoadActive();
}
} // namespace GameCore
