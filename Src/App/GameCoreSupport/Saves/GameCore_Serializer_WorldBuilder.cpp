/*
 * Moves world builder maps between a save stream and the Game Core, with a temporary database file
 * in the middle. Saving lets the Game Core write that file, adds descriptive rows, reads the bytes
 * back and passes them to local or cloud storage. Loading writes the stream to the file, imports
 * its configuration rows into the live configuration, and then has the Game Core load the map from
 * the same path. Both directions share the one path, so they must not overlap, and each clears it
 * before writing. Every database connection is released before the file is read by someone else.
 */
#include "App/GameCoreSupport/Saves/GameCore_Serializer_WorldBuilder.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_Variant_JSONSerialization.h"
#include "Database/Database.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameContext.h"
#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"
#include "Serialization/Streams/OutputStream.h"

#include "rapidjson/document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace GameCoreSerializer
{
namespace
{
constexpr const char16_t* kMapLogName = u"net_connection_debug.log";
// 32768 bytes, used both for reading the file back and for writing it out.
constexpr size_t kMapCopyPiece = 0x8000;
constexpr uint32_t kMaxMapKeyDigits = 8;

// Owns one reference to the game context, which may be null. Copying is disabled because two
// handles would release the same reference twice. A MapDatabaseHandle made from it should be
// declared after it, so that it is released first.
struct MapContextHandle
{
    GameCore::GameContext* m_pContext = GameCore::GetGameContext();
    MapContextHandle() = default;
    MapContextHandle(const MapContextHandle&) = delete;
    MapContextHandle& operator=(const MapContextHandle&) = delete;
    ~MapContextHandle()
    {
        if (m_pContext)
            m_pContext->Release();
    }
};

// The map-database interface of the context (one reference), released at the end of scope.
struct MapDatabaseHandle
{
    GameCore::IMapDatabase* m_pMaps = nullptr;
    explicit MapDatabaseHandle(GameCore::GameContext* context) : m_pMaps(context ? context->GetMapDatabase() : nullptr)
    {
    }
    MapDatabaseHandle(const MapDatabaseHandle&) = delete;
    MapDatabaseHandle& operator=(const MapDatabaseHandle&) = delete;
    ~MapDatabaseHandle()
    {
        if (m_pMaps)
            m_pMaps->Release();
    }
};

std::u16string MapTempPath()
{
    return GetTempFilePath(kMapTempFileName);
}

// Deletes the temporary map database; false when something is at its path and stays there.
bool ClearMapTempFile(const std::u16string& path)
{
    if (path.empty())
        return false;
    if (!Platform::FileExists(path.c_str()))
        return true;
    // Looks again after deleting, since the callers need the path to be free and not just the call
    // to have succeeded.
    return Platform::DeleteFile(path.c_str()) == 0 && !Platform::FileExists(path.c_str());
}

// A write may take fewer bytes than offered, so the pointer and the rest advance by what was
// really written. When each write is complete, 70000 bytes go out as 32768, 32768 and 4464. An
// interrupted call is repeated; a result of zero counts as failure, which keeps the loop from
// running forever.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const size_t piece = size < kMapCopyPiece ? size : kMapCopyPiece;
        const ssize_t written = ::write(fd, data, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

void AppVersionText(char* out, size_t capacity)
{
    out[0] = 0;
    if (const App::ApplicationServices* app = App::ApplicationServices::Get())
        app->GetVersionString(out, uint32_t(capacity));
    // Without the application (tools, tests) the version is unknown: changelist 1.
    if (!out[0])
        std::snprintf(out, capacity, "%d.%d.%d.%d (%d)", 0, 0, 0, 0, 1);
}

// The DBVersion row of the map, or -1 without one.
int64_t ReadMapDatabaseVersion(Database::IDatabaseConnection1* connection)
{
    Database::DatabaseQuery* query = connection->Prepare("SELECT Value from ModProperties where Name = 'DBVersion'");
    if (!query)
        return -1;
    // A missing row gives the same -1 as a query that could not be prepared, so the caller has one
    // value for both cases.
    const int64_t version = query->Step() ? query->GetColumnInt64(0) : -1;
    query->Release();
    return version;
}

// The common end of a load that had a stream: it queues the completion event, ends the load
// request with the same result and logs it.
void FinishMapLoad(int result)
{
    if (auto event = Events::Queue<SerialEvent::LoadComplete>())
        event->m_iResult = result;
    EndLoadRequest(result);
    Platform::LogLinePrintf(kMapLogName, " Serialization LoadWorldBuilderMap, result=%d\r\n", result);
}
} // namespace

// Writes the whole map into memory before anything is stored, so a map that cannot be produced
// does not touch an existing save. Locations other than default, local and cloud are answered with
// the cannot-open result.
int DoWorldBuilderMapSave(const SaveRequest& request, const char16_t* name)
{
    SaveBuffer stream;
    int result = kResultWriteFailed;
    if (!SaveMapDatabase(stream, name))
        return result;
    const Serialization::MemoryOutputStream& bytes = stream.GetStream();
    if (request.m_iLocation == SAVE_LOCATION_DEFAULT || request.m_iLocation == SAVE_LOCATION_LOCAL_STORAGE)
    {
        // WriteLocal accepts only the local storage location, so a default request is passed on as
        // a changed copy.
        SaveRequest local = request;
        local.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
        result = WriteLocal(bytes, name, local);
    }
    else if (request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD)
    {
        // A cloud listing needs a "_META" key, which a map has no header for: the empty
        // metadata value is refused, so the save fails.
        Platform::LogLinePrintf(kMapLogName, " Serialization, a map has no metadata for a cloud slot\r\n");
        result = CloudSave(bytes.GetData(), bytes.GetSize(), name, request, 0);
    }
    else
    {
        result = kResultCannotOpen;
    }
    return result;
}

// Returns true only when the file was read to its end and the stream took every piece. After a
// failure the stream may hold part of the map, so the caller must discard it.
bool SaveMapDatabase(Serialization::OutputStream& stream, const char16_t* name)
{
    MapContextHandle context;
    MapDatabaseHandle maps(context.m_pContext);
    const std::u16string path = MapTempPath();
    if (!ClearMapTempFile(path))
    {
        Platform::LogLinePrintf(kMapLogName, " Serialization, the temporary map database cannot be deleted\r\n");
        return false;
    }
    if (maps.m_pMaps)
    {
        if (Database::IDatabaseConnection1* connection = maps.m_pMaps->WriteMapDatabase(path.c_str()))
        {
            // The descriptive rows go in while the connection is still open, and the map interface
            // is told about them before it is told that the database is done.
            WriteMapMetaData(connection, name);
            maps.m_pMaps->OnMetaDataWritten();
            maps.m_pMaps->OnMapDatabaseDone();
            // Closed before the bytes are read, so the file is complete.
            connection->Release();
        }
    }
    bool converted = false;
    const std::string narrow = Platform::Utf16ToUtf8(path, &converted);
    // The file is opened without creating it. If there was no context, no map interface or no
    // connection above, nothing exists at the path, and this is where the save fails.
    const int fd = converted ? ::open(narrow.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    bool ok = true;
    std::vector<uint8_t> piece(kMapCopyPiece);
    for (;;)
    {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // Zero is the end of the file and a normal finish; a negative value has already cleared
        // ok.
        if (n <= 0)
            break;
        if (!stream.WriteBytes(piece.data(), uint64_t(n)))
        {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// Uses one prepared insert for up to three rows, and resets it after each so that it can be bound
// again. Parameters are numbered from 1. A missing connection or table leaves the map without
// these rows and reports nothing.
void WriteMapMetaData(Database::IDatabaseConnection1* connection, const char16_t* name)
{
    if (!connection)
        return;
    Database::DatabaseQuery* insert = connection->Prepare("INSERT INTO MetaData (Name, Value) VALUES (?,?)");
    if (!insert)
        return;
    insert->BindText(1, "MetaDataVersion");
    insert->BindInt(2, 1);
    insert->Execute();
    insert->Reset();
    char version[64];
    AppVersionText(version, sizeof version);
    insert->BindText(1, "AppVersion");
    insert->BindText(2, version);
    insert->Execute();
    insert->Reset();
    // An empty name, or one that cannot be converted to UTF-8, gets no row at all instead of an
    // empty one.
    if (name && *name)
    {
        bool converted = false;
        const std::string text = Platform::Utf16ToUtf8(name, &converted);
        if (converted)
        {
            insert->BindText(1, "DisplayName");
            insert->BindText(2, text.c_str());
            insert->Execute();
            insert->Reset();
        }
    }
    insert->Release();
}

// Puts the loaded bytes where the database code can open them by name. A null stream leaves an
// empty file and counts as success. Every failure is reported as damaged.
int StoreMapDatabaseFile(LoadedStream* stream)
{
    const std::u16string path = MapTempPath();
    if (!ClearMapTempFile(path))
    {
        Platform::LogLinePrintf(kMapLogName, " Serialization, the temporary map database cannot be deleted\r\n");
        return kResultDamaged;
    }
    bool converted = false;
    const std::string narrow = Platform::Utf16ToUtf8(path, &converted);
    // The file must be new: if anything has appeared at the path since it was cleared, even a
    // link, the open fails instead of writing into it.
    const int fd = converted ? ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644) : -1;
    if (fd < 0)
        return kResultDamaged;
    bool ok = true;
    if (stream)
    {
        const std::vector<uint8_t>& bytes = stream->GetBytes();
        ok = WriteAll(fd, bytes.data(), bytes.size());
        // Rewound so that a later reader of the same stream starts at its beginning.
        stream->GetStream().SetPosition(0);
    }
    // close stands first in the condition so that it runs even after a failed write. Its own
    // result matters too, as a file system may report a write error only then.
    ok = ::close(fd) == 0 && ok;
    return ok ? kResultOk : kResultDamaged;
}

// The order matters: the file must exist before its configuration can be read, and the
// configuration must be in the live tree before that tree is given to the context for loading. A
// null argument means the stream already held by the serializer.
int LoadWorldBuilderMap(LoadedStream* stream)
{
    if (!stream)
        stream = GetLoadedStream();
    if (!stream)
    {
        // With no stream at all the request simply ends with 0, and no completion event is queued.
        EndLoadRequest(kResultOk);
        return kResultOk;
    }
    if (StoreMapDatabaseFile(stream) != kResultOk)
    {
        FinishMapLoad(kResultDamaged);
        return kResultDamaged;
    }
    MapContextHandle context;
    if (context.m_pContext)
        context.m_pContext->PrepareLoadStep(0);

    GameCoreConfiguration* live = GameCoreConfiguration::Get();
    const std::u16string path = MapTempPath();
    bool converted = false;
    const std::string narrow = Platform::Utf16ToUtf8(path, &converted);
    // Outside data: the read-only content connection (no trusted schema, no writes, no
    // ATTACH), with a plain file name.
    Database::IDatabaseConnection1* connection =
        converted ? Database::CreateConnection(narrow.c_str(), Database::kReadOnly, nullptr) : nullptr;
    if (connection)
    {
        // Maps up to that version are not asked for configuration rows, and the same goes for one
        // without a version row if -1 is not above the limit. Without a live tree there is nowhere
        // to import to.
        if (ReadMapDatabaseVersion(connection) > kMapDatabaseVersionWithoutConfiguration && live && live->GetRoot())
            ImportGameConfiguration(connection, *live->GetRoot());
        // Released here, before the Game Core opens the same file below.
        connection->Release();
    }

    int result = kResultOk;
    // Without a controller nothing is loaded into the game, and the result stays 0.
    if (GameCoreController* controller = GameCoreController::Get())
    {
        controller->SetGameContext(context.m_pContext);
        if (context.m_pContext)
        {
            context.m_pContext->SetConfiguration(live ? live->GetRoot() : nullptr);
            MapDatabaseHandle maps(context.m_pContext);
            if (maps.m_pMaps)
            {
                if (maps.m_pMaps->LoadMapDatabase(path.c_str()))
                {
                    maps.m_pMaps->OnMapLoaded();
                    const Data::TypedVariantMap* loaded = context.m_pContext->GetLoadedConfiguration();
                    // The live tree itself needs no copy (and a copy onto itself would empty it).
                    if (loaded && (!live || loaded != live->GetRoot()))
                        GameCoreConfiguration::ApplyLoadedConfiguration(*loaded);
                    App::NetworkServices* network = App::NetworkServices::Get();
                    // Hosting follows only a successful load, and not one that came through an IO
                    // stream request.
                    if (network && GetCurrentRequest().m_iLocation != SAVE_LOCATION_IO_STREAM)
                        network->HostGame(0);
                }
                else
                {
                    // The library did not take the map: nothing was loaded.
                    result = kResultDamaged;
                }
                // Called after a refused map as well, so the interface is told in both cases that
                // the database is no longer in use.
                maps.m_pMaps->OnMapDatabaseDone();
            }
            else
            {
                result = kResultDamaged;
            }
        }
    }
    FinishMapLoad(result);
    return result;
}

// Reads a key written in hexadecimal, in either letter case. "1F" gives 1 * 16 + 15 = 31, and "12
// zz" stops at the space and gives 18. On false the key is left unchanged.
bool ParseMapConfigurationKey(const char* text, uint32_t& key)
{
    if (!text)
        return false;
    // As "%X" reads it: leading white space, then the digits up to the first other character.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    uint32_t value = 0;
    uint32_t digits = 0;
    for (; text[digits]; ++digits)
    {
        const char c = text[digits];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else
            break;
        // Eight digits fill 32 bits exactly, so a ninth is refused before the shift could lose the
        // top one. Leading zeros count as digits.
        if (digits == kMaxMapKeyDigits)
            return false;
        value = value * 16 + digit;
    }
    if (digits == 0)
        return false;
    key = value;
    return true;
}

// Copies the map's configuration rows into the given tree, one JSON value per key. A map without
// the table is not an error, so this returns true there too.
bool ImportGameConfiguration(Database::IDatabaseConnection1* connection, Data::TypedVariantMap& map)
{
    if (!connection)
        return true;
    Database::DatabaseQuery* query = connection->Prepare("SELECT ID, Value from GameConfig");
    if (!query)
        return true;
    while (query->Step())
    {
        uint32_t key = 0;
        // A row whose key is missing or unreadable is skipped and changes nothing.
        if (!ParseMapConfigurationKey(query->GetColumnText(0), key))
            continue;
        const char* text = query->GetColumnText(1);
        rapidjson::Document document;
        // The iterative parser: deep nesting from a file cannot exhaust the stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text ? text : "");
        Data::TypedVariant value;
        const int converted =
            document.HasParseError() ? Data::JSON_Failure : Data::TypedVariant::FromJSON(document, value);
        // A value that cannot be read removes the key from the tree, so the setting from before
        // the load does not live on under the new map.
        if (converted == Data::JSON_Failure)
        {
            value.Release(nullptr);
            map.Remove(key);
            continue;
        }
        map.Set(key, value);
    }
    query->Release();
    return true;
}
} // namespace GameCoreSerializer
