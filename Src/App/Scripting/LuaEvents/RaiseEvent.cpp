#include "App/Scripting/LuaEvents/RaiseEvent.h"

#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Log.h"

#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace LuaSystem
{
namespace LuaEvent
{
namespace
{
// The event type of every catalogue row, in row order (after a marker).
struct RowsBegin;
#define LUA_EVENT(system, name, signature) , system##Event::name
using RowTypes = std::tuple<RowsBegin
#include "App/Scripting/LuaEvents/LuaEventCatalogue.def"
                            >;
#undef LUA_EVENT
constexpr size_t kRowCount = std::tuple_size_v<RowTypes> - 1;
template <size_t Row> using RowEvent = std::tuple_element_t<Row + 1, RowTypes>;

template <typename System> constexpr BoundEventSystem kSystemOf = BoundEventSystem::GameCore;
template <> constexpr BoundEventSystem kSystemOf<Events::LocalMachineSystem> = BoundEventSystem::LocalMachine;
template <> constexpr BoundEventSystem kSystemOf<Events::SerialSystem> = BoundEventSystem::Serial;
template <> constexpr BoundEventSystem kSystemOf<Events::SequencerSystem> = BoundEventSystem::Sequence;
template <> constexpr BoundEventSystem kSystemOf<Events::UISystem> = BoundEventSystem::UI;

// "GameCoreEvent::TurnBegin" -> "TurnBegin" (a row's Lua name is its native name).
constexpr std::string_view LuaNameOf(std::string_view nativeName)
{
    const size_t colons = nativeName.rfind("::");
    return colons == std::string_view::npos ? nativeName : nativeName.substr(colons + 2);
}

// The payload offset of the first field in a game-core field text ("8/ref 16/pair" -> 8).
constexpr uint32_t FirstFieldOffset(std::string_view fields)
{
    uint32_t offset = 0;
    size_t i = 0;
    while (i < fields.size() && fields[i] == ' ')
        ++i;
    bool any = false;
    for (; i < fields.size() && fields[i] >= '0' && fields[i] <= '9'; ++i)
    {
        offset = offset * 10 + uint32_t(fields[i] - '0');
        any = true;
    }
    return any ? offset : 4;
}

template <typename E> struct RowTraits
{
    using Data = typename E::Data;
    static constexpr BoundEventSystem kSystem = kSystemOf<typename E::SystemType>;
    static constexpr std::string_view kLuaName = LuaNameOf(E::kName);
    static constexpr EventReader kReader = FindEventReader(kSystem, kLuaName);
    static constexpr ReaderWords kInitial = ParseReaderWords(FindInitialWords(kSystem, kLuaName));
    static constexpr size_t kPayloadSize = std::is_empty_v<Data> ? 0 : sizeof(Data);
    static constexpr uint32_t GameCoreBase()
    {
        if constexpr (kSystem == BoundEventSystem::GameCore)
            return FirstFieldOffset(E::kFields);
        else
            return 0;
    }
};

// Every byte zero, then the payload type's own initial values and those of the table.
template <typename E> typename E::Data* ConstructRecord(void* storage)
{
    using Traits = RowTraits<E>;
    std::memset(storage, 0, sizeof(typename E::Data));
    // GCC drops stores made before a constructor begins an object's life (lifetime DSE): the
    // bytes no constructor writes, a text's past its terminator, would keep what the storage held
    // (a frame's or a queue's old bytes). The barrier keeps the zeroes.
    asm volatile("" : : "r"(storage) : "memory");
    auto* record = ::new (storage) typename E::Data();
    if constexpr (Traits::kInitial.count != 0)
        ApplyConstantWords(Traits::kInitial, record, Traits::kPayloadSize);
    return record;
}

// The record lives on the frame of the call; the queue keeps a copy.
template <typename E> struct FrameRecord
{
    alignas(typename E::Data) unsigned char m_aStorage[sizeof(typename E::Data)];
    typename E::Data* m_pRecord = ConstructRecord<E>(m_aStorage);
};

template <typename E> void ReadArguments(lua_State* state, typename E::Data* record)
{
    using Traits = RowTraits<E>;
    if constexpr (Traits::kReader != EventReader::None)
        ReadEventArguments(state, Traits::kReader, Traits::GameCoreBase(), record, Traits::kPayloadSize);
}

// One post per queue kind. Reservations are only taken once the reader has finished, so a
// reader's error never leaves a half-filled record or a held lock behind.
template <typename E> void PostRecord(const typename E::Data& record)
{
    using System = typename E::SystemType;
    if constexpr (std::is_same_v<System, Events::GameCoreSystem>)
    {
        // The post returns inside the queue's critical section; Posted leaves it at once.
        GameCoreEventQueue::Posted<E> posted(g_EventSystemGameCore.CurrentQueue(), record);
    }
    else
    {
        Events::Reservation<void> reservation = System::Reserve(E::kRecordSize, E::kNumber);
        if (reservation)
        {
            // The payload type's own copy: fixed strings point at the queued copy's characters.
            ::new (reservation.Get()) typename E::Data(record);
        }
        else if constexpr (std::is_same_v<System, Events::SequencerSystem> || std::is_same_v<System, Events::UISystem>)
        {
            // A full lock-free half drops the record silently; a buffer that cannot grow is
            // worth a line.
            Platform::LogLinePrintf(u"Lua.log",
                                    "Events.%.*s.Call: the queue could not grow; the event was dropped.\r\n",
                                    int(RowTraits<E>::kLuaName.size()), RowTraits<E>::kLuaName.data());
        }
    }
}

template <size_t Row> int CallRow(lua_State* state)
{
    using E = RowEvent<Row>;
    FrameRecord<E> record;
    ReadArguments<E>(state, record.m_pRecord);
    PostRecord<E>(*record.m_pRecord);
    return 0;
}

// Every listener has run when the dispatch entry returns. No lock is taken here: a native
// game-core listener that needs the GC lock during an immediate raise takes it itself. The
// current game-core event is neither set nor cleared.
template <size_t Row> int CallImmediateRow(lua_State* state)
{
    using E = RowEvent<Row>;
    FrameRecord<E> record;
    ReadArguments<E>(state, record.m_pRecord);
    Events::Raise<E>(*record.m_pRecord);
    return 0;
}

template <size_t Row> size_t BuildRow(void* out, size_t capacity)
{
    using E = RowEvent<Row>;
    if (sizeof(typename E::Data) > capacity || reinterpret_cast<uintptr_t>(out) % alignof(typename E::Data) != 0)
        return 0;
    ConstructRecord<E>(out);
    return RowTraits<E>::kPayloadSize;
}

struct RowFunctions
{
    lua_CFunction call;
    lua_CFunction callImmediate;
    size_t (*build)(void*, size_t);
    EventReader reader;
};

template <size_t... Rows> constexpr std::array<RowFunctions, sizeof...(Rows)> MakeRows(std::index_sequence<Rows...>)
{
    return {RowFunctions{&Guarded<&CallRow<Rows>>, &Guarded<&CallImmediateRow<Rows>>, &BuildRow<Rows>,
                         RowTraits<RowEvent<Rows>>::kReader}...};
}
constexpr std::array<RowFunctions, kRowCount> kRowFunctions = MakeRows(std::make_index_sequence<kRowCount>());

template <size_t... Rows> constexpr size_t CountReadRows(std::index_sequence<Rows...>)
{
    return ((RowTraits<RowEvent<Rows>>::kReader != EventReader::None ? size_t(1) : size_t(0)) + ...);
}
// Every reader row names a catalogue row: 80 events read their arguments, 222 do not.
static_assert(CountReadRows(std::make_index_sequence<kRowCount>()) == std::size(ReaderTable::kEvents) &&
              std::size(ReaderTable::kEvents) == 80);

const RowFunctions& Row(size_t row)
{
    return kRowFunctions[row < kRowCount ? row : 0];
}
} // namespace

lua_CFunction CallFunction(size_t row)
{
    return Row(row).call;
}

lua_CFunction CallImmediateFunction(size_t row)
{
    return Row(row).callImmediate;
}

EventReader RowReader(size_t row)
{
    return Row(row).reader;
}

size_t BuildInitialRecord(size_t row, void* out, size_t capacity)
{
    return out ? Row(row).build(out, capacity) : 0;
}
} // namespace LuaEvent
} // namespace LuaSystem
