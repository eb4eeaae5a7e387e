// Every interface that crosses the library boundary is called by position: each declared
// function must sit in the slot its position names. Under the Itanium ABI a pointer to a
// virtual member holds 1 + the byte offset of its slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "GameCore/GameContext.h"
#include "GameCore/HostServices.h"
#include "GameCore/LogFiles.h"

namespace
{
// Turns pointers to member functions into slot numbers and compares each with a hand-written
// position, so a function that moved within its interface shows up as a failed test instead of a
// call landing on a neighbour. SlotOf does the decoding, the POSITION macro pairs its result with
// the expected number and a printable name, and the table gathers these rows. The single test at
// the end then walks the table. The slots come from the class declarations alone, so no interface
// object is created and no interface function is called.
template <typename Member> int32_t SlotOf(Member member)
{
    // The two-pointer size is what makes the copy below valid: with a smaller member pointer,
    // memcpy would read past the argument. A toolchain that uses another size stops here at
    // compile time rather than yielding meaningless slots.
    static_assert(sizeof(Member) == 2 * sizeof(void*), "Itanium pointer to member");
    // The first word identifies the function. The second holds the adjustment of the this pointer,
    // which has no bearing on the slot and is not read.
    uintptr_t raw[2];
    // C++ offers no cast from a member pointer to an integer, so the bytes are copied out instead.
    std::memcpy(raw, &member, sizeof raw);
    // Offsets in the table are multiples of the pointer size, so adding 1 makes the word odd for a
    // virtual function. A non-virtual function stores its even code address here. The -1 returned
    // for it can't match a row, because the positions in the table start at 0, so an interface
    // function that loses its virtual keyword fails the test too.
    if ((raw[0] & 1) == 0)
        return -1; // not virtual
    // Removes the 1 and converts bytes to a slot index. With 8-byte pointers, a function in slot 6
    // is stored as 49, and (49 - 1) / 8 gives 6 again.
    return static_cast<int32_t>((raw[0] - 1) / sizeof(void*));
}

// One row of the table. The POSITION macro fills it by order of the fields, so the fields and the
// macro's braces must change together.
struct PositionCase
{
    // Points at a string literal built by the macro, so it stays valid for the whole run and
    // nobody frees it.
    const char* name;
    // What the compiler really assigned, or -1 for a function that is not virtual.
    int32_t slot;
    // The zero-based slot that callers across the boundary rely on. It is typed in by hand, never
    // derived from the class, since otherwise the comparison would prove nothing.
    int32_t position;
};

// Builds the name by joining literals, so IObject and Query become "IObject::Query". Taking the
// address without a cast means the function must be accessible and not overloaded, as the template
// could not deduce its type from an overloaded name. A misspelt or removed function is a compile
// error, not a failed test.
#define POSITION(Class, Function, number)                                                                    \
    {                                                                                                        \
#Class "::" #Function, SlotOf(&GameCore::Class::Function), number                                    \
    }

// Rows are independent: their order is free and a repeated row is simply checked again. Slots
// without a row, such as 2 to 5 of GameContext, are not checked directly, but an extra virtual
// function declared among them would push HasScriptInterface from 6 to 7 and fail its row. A
// virtual destructor takes two slots under this ABI, so adding one shifts what follows by two. A
// new interface function needs its own row here to be covered.
const PositionCase kPositions[] = {
    POSITION(IObject, Query, 0),
    POSITION(IObject, Release, 1),
    // The game context.
    POSITION(GameContext, Query, 0),
    POSITION(GameContext, Release, 1),
    POSITION(GameContext, HasScriptInterface, 6),
    POSITION(GameContext, EndGame, 7),
    POSITION(GameContext, SetHostServices, 10),
    POSITION(GameContext, GetScriptBridge, 11),
    POSITION(GameContext, GetPlayerCount, 12),
    POSITION(GameContext, GetLocalPlayerId, 13),
    POSITION(GameContext, GetLocalObserverId, 14),
    POSITION(GameContext, GetGameObject, 16),
    POSITION(GameContext, GetTurnState, 17),
    POSITION(GameContext, GetPlayers, 18),
    POSITION(GameContext, GetMap, 20),
    POSITION(GameContext, GetPlayer, 21),
    POSITION(GameContext, GetVisibility, 23),
    POSITION(GameContext, GetPlayerRecords, 24),
    POSITION(GameContext, GetTypeNames, 30),
    POSITION(GameContext, SetConfiguration, 32),
    POSITION(GameContext, PrepareLoadStep, 39),
    POSITION(GameContext, WriteState, 41),
    POSITION(GameContext, ReadState, 42),
    POSITION(GameContext, IsWorldBuilder, 48),
    POSITION(IGameObject, GetTurn, 27),
    POSITION(IGameObject, IsTurnEnding, 28),
    POSITION(ITypeNames, GetTypeName, 26),
    POSITION(ITypeNames, GetTypeTextKey, 27),
    POSITION(ITypeNames, ConvertTurnTimerType, 2),
    POSITION(ITypeNames, ConvertDifficultyType, 16),
    POSITION(ITypeNames, ConvertGameSpeedType, 21),
    POSITION(ITypeNames, ConvertEraType, 23),
    POSITION(GameContext, RestoreVisualState, 43),
    POSITION(GameContext, UpdateVisibilityCache, 45),
    POSITION(GameContext, Connect, 47),
    POSITION(GameContext, IsWorldBuilder, 48),
    POSITION(GameContext, IsTunerReady, 50),
    POSITION(GameContext, SendMessage, 54),
    POSITION(GameContext, SendMessageNoData, 55),
    POSITION(GameContext, HostStep, 33),
    POSITION(GameContext, GetUpdateObject, 34),
    POSITION(GameContext, StartGame, 35),
    POSITION(GameContext, WantsReducedPresentation, 36),
    POSITION(GameContext, GetColorList, 37),
    POSITION(GameContext, SetSyncRandomSeed, 56),
    POSITION(GameContext, ConfigureGame, 57),
    POSITION(GameContext, ConfigureMap, 58),
    POSITION(GameContext, ConfigurePlayers, 59),
    POSITION(GameContext, ConfigureFinal, 60),
    POSITION(GameContext, OnGameStarted, 61),
    POSITION(IUpdateObject, HasWork, 2),
    POSITION(IUpdateObject, GetEntry, 3),
    POSITION(IUpdateEntry, GetPlayerId, 2),
    POSITION(IUpdateEntry, IsSelected, 3),
    POSITION(IUpdateEntry, IsActive, 4),
    POSITION(IUpdateEntry, IsDeciding, 5),
    POSITION(IUpdateEntry, IsHotseatTurn, 6),
    POSITION(GameContext, RunUpdateStep, 62),
    POSITION(GameContext, IsGameRunning, 63),
    POSITION(GameContext, SetGameplayDatabase, 64),
    POSITION(GameContext, CheckGameplayDatabase, 65),
    // Its sub-interfaces.
    POSITION(IGameObject, UpdateStep, 4),
    POSITION(IGameObject, GetLocalPlayer, 31),
    POSITION(IScriptBridge, InstallLuaFunctions, 3),
    POSITION(IScriptBridge, GetLuaObject0, 4),
    POSITION(IScriptBridge, GetLuaObject1, 5),
    POSITION(IScriptBridge, GetLuaObject2, 6),
    POSITION(IScriptBridge, GetLuaObject3, 7),
    POSITION(IScriptBridge, GetLuaObject4, 8),
    POSITION(IPlayers, Prepare, 5),
    POSITION(IPlayers, RefreshCaches, 7),
    POSITION(IPlayers, GetPlayer, 16),
    POSITION(IPlayers, GetCacheVersion, 27),
    POSITION(IPlayers, HasPlayer, 32),
    POSITION(IPlayer, GetUnits, 28),
    POSITION(IPlayer, GetCities, 30),
    POSITION(IPlayer, GetDistricts, 32),
    POSITION(ICollection, Find, 2),
    POSITION(ICollection, GetCount, 3),
    POSITION(ICollection, Begin, 4),
    POSITION(ICollection, Next, 5),
    POSITION(ICollection, End, 6),
    POSITION(ICollection, GetAt, 7),
    POSITION(IMap, GetPlotDistance, 10),
    POSITION(ICity, GetId, 3),
    POSITION(ICity, GetOwner, 4),
    POSITION(ICity, GetPlotCoordinates, 6),
    POSITION(IMap, GetPlotByIndex, 5),
    POSITION(IMap, GetPlot, 6),
    POSITION(IMap, GetAdjacentPlot, 9),
    POSITION(IMap, GetPathInterface, 21),
    POSITION(IMap, GetAuxiliaryInterface, 23),
    POSITION(IMap, GetMapRecord, 28),
    POSITION(IVisibility, ChangeVisibility, 12),
    POSITION(IPlayerRecordTable, GetRecord, 2),
    POSITION(IUnit, PushToLua, 26),
    POSITION(ICity, PushToLua, 16),
    POSITION(IDistrict, PushToLua, 24),
    // What the message builders ask.
    POSITION(GameContext, GetPlots, 19),
    POSITION(IGameObject, GetPresentedPlayerId, 23),
    POSITION(ICollected, ReleaseReferences, 2),
    POSITION(IUnit, ReleaseReferences, 2),
    POSITION(ICity, ReleaseReferences, 2),
    POSITION(IDistrict, ReleaseReferences, 2),
    POSITION(IUnit, GetMovementRecord, 22),
    POSITION(IPlayer, GetTypeIndex, 3),
    POSITION(IPlayer, IsPresent, 4),
    POSITION(IColorList, GetCount, 2),
    POSITION(IColorList, GetName, 3),
    POSITION(IPlayer, GetFaith, 22),
    POSITION(IPlayer, GetTreasury, 26),
    POSITION(IPlayerValues, GetFirstValue, 2),
    POSITION(IPlayerValues, GetSecondValue, 3),
    POSITION(IPlots, GetPlot, 6),
    POSITION(IPlots, GetPlotXY, 11),
    POSITION(IPlots, GetNeighbourXY, 15),
    POSITION(IPlot, GetOwner, 4),
    POSITION(IPlot, GetAppeal, 6),
    POSITION(IPlot, GetImprovementType, 10),
    POSITION(IPlot, GetImprovementOwner, 11),
    POSITION(IPlot, GetImprovementValue, 21),
    POSITION(IPlot, GetImprovementByte, 22),
    POSITION(IPlot, GetOwnershipRecord, 41),
    POSITION(IPlot, GetTerrainRecord, 42),
    POSITION(ITypeNames, GetBuildingTypeHash, 25),
    POSITION(ITypeNames, GetSecondTypeName, 69),
    POSITION(ITypeNames, GetPlayerTypeName, 89),
    POSITION(ITypeNames, GetUnitTypeName, 100),
    POSITION(IUnit, GetTypeIndex, 5),
    POSITION(IUnit, GetSecondTypeIndex, 10),
    POSITION(IUnit, GetUnitValue, 11),
    POSITION(IUnit, IsMarked, 17),
    POSITION(IUnit, GetOperationValue, 20),
    POSITION(IUnit, GetOperationParameters, 21),
    POSITION(GameContext, GetUnitCommands, 26),
    POSITION(IUnitCommands, CanStartCommand, 2),
    POSITION(IMap, GetPlotKey, 16),
    POSITION(IGameObject, GetRouteValues, 9),
    POSITION(IRouteValues, GetRouteByte, 14),
    POSITION(IRouteValues, GetRouteValue, 15),
    // The host services.
    POSITION(IHostServices, Query, 0),
    POSITION(IHostServices, Release, 1),
    POSITION(IHostServices, GetScriptSystem, 2),
    POSITION(IHostServices, GetLogFileSet, 3),
    POSITION(IHostServices, GetAchievements, 4),
    POSITION(IHostServices, IsGameCoreLockedByCurrentThread, 5),
    POSITION(IHostServices, UnlockGameCore, 6),
    POSITION(IHostServices, LockGameCore, 7),
    POSITION(IHostServices, TryLockGameCore, 8),
    POSITION(IHostServices, IsGameCoreThreadActive, 9),
    POSITION(IHostServices, IsGameCoreBusy, 10),
    POSITION(IHostServices, RequestTurnUnready, 11),
    POSITION(IHostServices, BroadcastPayload, 12),
    POSITION(IHostServices, Unused13, 13),
    POSITION(IHostServices, SendPayloadToLocal, 14),
    POSITION(IHostServices, Unused15, 15),
    POSITION(IHostServices, RegisterDirtyMessageType, 16),
    POSITION(IHostServices, SetDirtyKey, 17),
    POSITION(IHostServices, ReceiveGameMessage, 18),
    POSITION(IHostServices, Unused19, 19),
    POSITION(IHostServices, PostCacheUpdate, 20),
    POSITION(IHostServices, PostCacheUpdateExtra, 21),
    POSITION(IHostServices, PostStatusMessage, 22),
    POSITION(IHostServices, Unused23, 23),
    POSITION(IHostServices, GetLocalNetworkPlayerId, 24),
    POSITION(IHostServices, GetContentFiles, 25),
    POSITION(IHostServices, Echo, 26),
    POSITION(IHostServices, GetPlayerColorTypeName, 27),
    POSITION(IHostServices, GetGameSyncManager, 28),
    POSITION(IHostServices, GetAutoArchiveFactory, 29),
    POSITION(IHostServices, Acknowledge, 30),
    POSITION(IHostServices, IsPresentationBlocked, 31),
    POSITION(IHostServices, SetGameConfiguration, 32),
    POSITION(IHostServices, AnswerConfigurationRequest, 33),
    POSITION(IHostServices, GetGameplayDatabaseUri, 34),
    POSITION(IHostServices, IsModFileReference, 35),
    POSITION(IHostServices, ResolveModFileReference, 36),
    // The log-file set.
    POSITION(ILogFileSet, Query, 0),
    POSITION(ILogFileSet, Release, 1),
    POSITION(ILogFileSet, IsFileEnabled, 2),
    POSITION(ILogFileSet, IsEnabled, 3),
    POSITION(ILogFileSet, SetEnabled, 4),
    POSITION(ILogFileSet, SetFileEnabled, 5),
    POSITION(ILogFileSet, SetFileLevel, 6),
    POSITION(ILogFileSet, GetFileLevel, 7),
    POSITION(ILogFileSet, Configure, 8),
    POSITION(ILogFileSet, Open, 9),
    POSITION(ILogFileSet, Find, 10),
    // A log file.
    POSITION(ILogFile, Query, 0),
    POSITION(ILogFile, Release, 1),
    POSITION(ILogFile, Printf, 2),
    POSITION(ILogFile, SetFlags, 3),
    POSITION(ILogFile, GetFlags, 4),
    POSITION(ILogFile, IsEnabled, 5),
    POSITION(ILogFile, SetEnabled, 6),
    POSITION(ILogFile, GetLevel, 7),
    POSITION(ILogFile, SetLevel, 8),
    POSITION(ILogFile, Reserve, 9),
    POSITION(ILogFile, GetFileName, 10),
    POSITION(ILogFile, SetFileName, 11),
    POSITION(ILogFile, Close, 12),
    POSITION(ILogFile, Open, 13),
    POSITION(ILogFile, WriteDate, 14),
    POSITION(ILogFile, WriteSeparator, 15),
    POSITION(ILogFile, WriteRaw, 16),
};
#undef POSITION

// Needs no fixture, because the slots were already computed when the table was initialised, before
// the test runs.
TEST(InterfacePositions, EveryFunctionSitsInItsPositionSlot)
{
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all
    // displaced functions and shows where a shift begins. The name is streamed because the two
    // numbers alone would not tell which row failed.
    for (const PositionCase& c : kPositions)
        EXPECT_EQ(c.slot, c.position) << c.name;
}
} // namespace
