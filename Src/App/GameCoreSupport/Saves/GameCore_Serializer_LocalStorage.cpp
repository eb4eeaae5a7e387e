/*
 * Turns a save name and request into a path on the local disk, and writes, opens, deletes, looks
 * up and dates the file there. Every such call builds its path through SavePath, which joins
 * BuildSaveFolder and BuildSaveFileName; an empty string means "no usable path" at each stage, and
 * the callers turn it into a result code or a zero time. DeleteSave and GetModificationTime also
 * pass cloud requests on to the cloud functions. OnPreTurnBegin decides whether a turn gets an
 * autosave; Autosave then clears out older autosaves before it requests the new one.
 */
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"
#include "Platform/Allocator.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace GameCoreSerializer
{
namespace
{
// The first row doubles as the answer for types without a row, SAVE_TYPE_DEFAULT among them, so
// its position matters.
constexpr SaveTypeFolder kTypeFolders[] = {
    {SAVE_TYPE_SINGLE_PLAYER, u"Single", u".Vlq6Save"},
    {SAVE_TYPE_NETWORK_MULTIPLAYER, u"Multi", u".Vlq6Save"},
    {SAVE_TYPE_HOTSEAT, u"Hotseat", u".Vlq6Save"},
    {SAVE_TYPE_WORLDBUILDER_MAP, u"WorldBuilder", u".Vlq6Map"},
};

// Where each Directory value keeps its saves: under the documents folder (with the type and
// kind subfolders) or at a fixed place in the installation.
struct DirectoryRule
{
    int32_t m_iDirectory;
    // Also decides whether DeleteLocal may remove files from this directory.
    bool m_bDocuments;
    const char16_t* m_pszFolder;
};
// A directory value without a row, such as SAVE_DIRECTORY_TUTORIAL, gets no folder, so opening or
// deleting there ends in an error result.
constexpr DirectoryRule kDirectoryRules[] = {
    {SAVE_DIRECTORY_DEFAULT, true, u"Saves"},
    {SAVE_DIRECTORY_USER, true, u"Saves"},
    {SAVE_DIRECTORY_BENCHMARK, false, u"Base/Assets/Benchmark/Saves"},
    {SAVE_DIRECTORY_AUTOMATION, false, u"Base/Assets/Automation/Saves"},
    {SAVE_DIRECTORY_DEMO, false, u"Base/Assets/Demo/Saves"},
};

// Used both to name new autosaves and as the search pattern that finds old ones, so the two stay
// in step.
constexpr const char16_t* kAutosaveName = u"AutoSave";

const DirectoryRule* FindDirectoryRule(int32_t directory)
{
    for (const DirectoryRule& rule : kDirectoryRules)
        if (rule.m_iDirectory == directory)
            return &rule;
    return nullptr;
}

std::u16string DocumentsFolder()
{
    // Starts empty, so without application services the result is "" and each path joined onto it
    // is empty too.
    char16_t buffer[kMaxPathLength + 1] = u"";
    if (const App::ApplicationServices* app = App::ApplicationServices::Get())
        app->GetDocumentsFolder(buffer, kMaxPathLength + 1);
    return buffer;
}

std::u16string AppRootFolder()
{
    char buffer[kMaxPathLength + 1] = "";
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!app || !app->GetAppRootFullPath(buffer, sizeof buffer))
        return u"";
    return Platform::Utf8ToUtf16(buffer);
}

// An empty part makes the whole result empty. This keeps a missing root from turning "Saves" into
// a path relative to the working directory.
std::u16string Join(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty() || name.empty())
        return u"";
    std::u16string path = folder;
    if (path.back() != u'/')
        path += u'/';
    return path + name;
}

// The length is counted in UTF-16 units without the terminator.
bool Fits(const std::u16string& path)
{
    return !path.empty() && path.size() <= kMaxPathLength;
}

// Folds ASCII letters only, which is enough for the extensions in kTypeFolders.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool EqualsFolded(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The full path of a request's file; "" when it has no place or does not fit.
std::u16string SavePath(const char16_t* name, const SaveRequest& request, bool create)
{
    const std::u16string path = Join(BuildSaveFolder(request, create), BuildSaveFileName(name, request));
    return Fits(path) ? path : u"";
}

// Default counts as local here, while WriteLocal, OpenLocal, DeleteLocal and
// GetLocalModificationTime accept only SAVE_LOCATION_LOCAL_STORAGE. Callers that take either must
// set the location in a copy first.
bool IsLocal(const SaveRequest& request)
{
    return request.m_iLocation == SAVE_LOCATION_LOCAL_STORAGE || request.m_iLocation == SAVE_LOCATION_DEFAULT;
}

struct FoundFiles
{
    std::vector<std::u16string> paths;
};

// Search callback: data must point to a FoundFiles. Paths are gathered first, so callers delete or
// move files only after the search has ended.
void CollectFile(const char16_t* path, int kind, void* data)
{
    if (kind == Platform::FIND_KIND_FILE && path)
        static_cast<FoundFiles*>(data)->paths.emplace_back(path);
}

std::vector<std::u16string> FindAutosaves(const std::u16string& folder, const SaveRequest& request)
{
    FoundFiles found;
    if (!folder.empty())
    {
        // For a single player request this gives "*AutoSave*.Vlq6Save".
        const std::u16string pattern =
            std::u16string(u"*") + kAutosaveName + u"*" + GetSaveTypeFolder(request.m_iType).m_pszExtension;
        Platform::FindFiles(folder.c_str(), pattern.c_str(), false, &CollectFile, &found);
    }
    return found.paths;
}

std::u16string AutosaveName(int32_t turn)
{
    char text[32];
    // Pads to at least four digits: turn 7 gives "AutoSave_0007", turn 12345 gives
    // "AutoSave_12345".
    std::snprintf(text, sizeof text, "_%04d", int(turn));
    return kAutosaveName + Platform::Utf8ToUtf16(text);
}
} // namespace

const SaveTypeFolder& GetSaveTypeFolder(int32_t type)
{
    for (const SaveTypeFolder& row : kTypeFolders)
        if (row.m_iType == type)
            return row;
    return kTypeFolders[0];
}

// Under the documents folder the path grows by type and then by kind: a hotseat request with the
// autosave and previous options ends in "Saves/Hotseat/auto/prev". Autosave wins over quicksave,
// and previous counts only together with autosave. Folders in the installation ignore type,
// options and create.
std::u16string BuildSaveFolder(const SaveRequest& request, bool create)
{
    const DirectoryRule* rule = FindDirectoryRule(request.m_iDirectory);
    if (!rule)
        return u"";
    if (!rule->m_bDocuments)
    {
        const std::u16string root = AppRootFolder();
        const std::u16string folder = Join(root, rule->m_pszFolder);
        return Fits(folder) ? folder : u"";
    }
    std::u16string folder = Join(DocumentsFolder(), rule->m_pszFolder);
    if (!Fits(folder))
        return u"";
    // Adds one level and, if asked, creates it at once, so each parent is attempted before its
    // child. A failed creation is not reported here; it shows up when the file is written.
    auto step = [&](const char16_t* part) {
        folder = Join(folder, part);
        if (create && Fits(folder))
            Platform::CreateDirectory(folder.c_str());
    };
    if (create)
        Platform::CreateDirectories(folder.c_str());
    step(GetSaveTypeFolder(request.m_iType).m_pszFolder);
    if (request.m_uiOptions & SAVE_OPTION_AUTOSAVE)
    {
        step(u"auto");
        if (request.m_uiOptions & SAVE_OPTION_PREVIOUS)
            step(u"prev");
    }
    else if (request.m_uiOptions & SAVE_OPTION_QUICKSAVE)
    {
        step(u"quick");
    }
    return Fits(folder) ? folder : u"";
}

// Drops everything up to the last slash or backslash, so a name cannot choose another folder:
// "old/Rome" becomes "Rome". The extension is added unless the name already ends in it, ignoring
// case: "Turn 1.5" becomes "Turn 1.5.Vlq6Save", while "rome.vlq6save" stays as it is. A null name
// or one ending in a slash gives "".
std::u16string BuildSaveFileName(const char16_t* name, const SaveRequest& request)
{
    std::u16string_view text = name ? name : u"";
    const size_t slash = text.find_last_of(u"/\\");
    if (slash != std::u16string_view::npos)
        text = text.substr(slash + 1);
    if (text.empty())
        return u"";
    // One rule for writing and reading, so a save can always be opened by the name it was
    // written under.
    const std::u16string_view extension = GetSaveTypeFolder(request.m_iType).m_pszExtension;
    const size_t dot = text.find_last_of(u'.');
    std::u16string file(text);
    if (dot == std::u16string_view::npos || !EqualsFolded(text.substr(dot), extension))
        file += extension;
    return file;
}

int WriteLocal(const Serialization::MemoryOutputStream& stream, const char16_t* name, const SaveRequest& request)
{
    if (request.m_iLocation != SAVE_LOCATION_LOCAL_STORAGE)
        return kResultWriteFailed;
    // Written saves always go to the documents tree, whatever folder they were read from.
    SaveRequest target = request;
    target.m_iDirectory = SAVE_DIRECTORY_DEFAULT;
    const std::u16string path = SavePath(name, target, true);
    if (path.empty())
        return kResultCannotOpen;
    Platform::WriteFailure failure = Platform::WriteFailure::None;
    if (Platform::WriteCompleteFile(path.c_str(), stream.GetBuffer(), failure) == 0)
        return kResultOk;
    // Failing to create the temporary file is reported as a failure to open; any later failure
    // counts as a failed write.
    return failure == Platform::WriteFailure::CreateTemporary ? kResultCannotOpen : kResultWriteFailed;
}

// Calls the handler, if there is one, exactly once, and returns its result. On failure it gets a
// null stream and a null accepted pointer, so it must not write through accepted without checking.
int OpenLocal(const char16_t* name, const SaveRequest& request, const OpenHandler& handler)
{
    auto fail = [&](int result) {
        return handler.m_pfnFunction ? handler.m_pfnFunction(handler.m_pUser, nullptr, request.m_iType, result, nullptr)
                                     : result;
    };
    if (request.m_iLocation != SAVE_LOCATION_LOCAL_STORAGE)
        return fail(kResultCannotOpen);
    const std::u16string path = SavePath(name, request, false);
    Platform::FileInfo info{};
    // The size limit is tested before reading, so an oversized file is never brought into memory.
    if (path.empty() || Platform::GetFileInfo(path.c_str(), info) != 0 || info.m_uiSize > kMaxStreamBytes)
        return fail(kResultCannotOpen);
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    // The size comparison catches a file that changed length between the two calls.
    if (Platform::ReadCompleteFile(path.c_str(), buffer) != 0 || buffer.Size() != info.m_uiSize)
        return fail(kResultCannotOpen);
    auto* stream = new LoadedStream(std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size()));
    bool accepted = false;
    const int result = handler.m_pfnFunction
                           ? handler.m_pfnFunction(handler.m_pUser, stream, request.m_iType, kResultOk, &accepted)
                           : kResultOk;
    // Ownership passes only through accepted: a handler that keeps the stream without setting it
    // is left with a deleted object. Without a handler the stream is freed here too, and kResultOk
    // just says the file could be read.
    if (!accepted)
        delete stream;
    return result;
}

int LocalSaveExists(const char16_t* name, const SaveRequest& request)
{
    const std::u16string path = SavePath(name, request, false);
    Platform::FileInfo info{};
    return !path.empty() && Platform::GetFileInfo(path.c_str(), info) == 0 ? kResultOk : kResultCannotOpen;
}

int SaveExists(const char16_t* name, const SaveRequest& request)
{
    return IsLocal(request) ? LocalSaveExists(name, request) : kResultCannotOpen;
}

int DeleteLocal(const char16_t* name, const SaveRequest& request)
{
    if (request.m_iLocation != SAVE_LOCATION_LOCAL_STORAGE)
        return kResultUnsupportedDelete;
    // Shipped benchmark, automation and demo saves are not the player's to delete.
    const DirectoryRule* rule = FindDirectoryRule(request.m_iDirectory);
    if (!rule || !rule->m_bDocuments)
        return kResultCannotDelete;
    const std::u16string path = SavePath(name, request, false);
    return !path.empty() && Platform::DeleteFile(path.c_str()) == 0 ? kResultOk : kResultCannotDelete;
}

int DeleteSave(const char16_t* name, const SaveRequest& request)
{
    if (IsLocal(request))
    {
        // DeleteLocal refuses the default location, hence the copy with an explicit one.
        SaveRequest local = request;
        local.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
        return DeleteLocal(name, local);
    }
    if (request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD)
        return CloudDelete(name, request);
    return kResultUnsupportedDelete;
}

uint64_t GetLocalModificationTime(const char16_t* name, const SaveRequest& request)
{
    if (request.m_iLocation != SAVE_LOCATION_LOCAL_STORAGE)
        return 0;
    const std::u16string path = SavePath(name, request, false);
    Platform::FileInfo info{};
    // Zero stands for "no time": a missing file, an unusable path or a location that is not local.
    return !path.empty() && Platform::GetFileInfo(path.c_str(), info) == 0 ? info.m_uiLastWriteTime : 0;
}

uint64_t GetModificationTime(const char16_t* name, const SaveRequest& request)
{
    if (request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD)
        return GetCloudSaveTime(name, request);
    if (!IsLocal(request))
        return 0;
    SaveRequest local = request;
    local.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    return GetLocalModificationTime(name, local);
}

std::u16string GetTempFilePath(const char16_t* name)
{
    const std::u16string folder = Join(DocumentsFolder(), u"Temp");
    if (!Fits(folder))
        return u"";
    Platform::CreateDirectory(folder.c_str());
    const std::u16string path = Join(folder, name ? name : u"");
    return Fits(path) ? path : u"";
}

void Autosave(int32_t turn)
{
    const int32_t type = GetSaveTypeForCurrentGame();
    SaveRequest autosave;
    autosave.m_iType = type;
    autosave.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    autosave.m_uiOptions = SAVE_OPTION_AUTOSAVE;
    const std::u16string folder = BuildSaveFolder(autosave, true);

    // Runs before the new save is requested; otherwise the new file would be moved to "prev" with
    // the old ones. With the flag already set, the existing autosaves stay where they are.
    if (!IsAutosaveHousekeepingDone())
    {
        // The autosaves of the game before go to "prev", replacing what was there.
        SaveRequest previous = autosave;
        previous.m_uiOptions |= SAVE_OPTION_PREVIOUS;
        const std::u16string previousFolder = BuildSaveFolder(previous, true);
        for (const std::u16string& path : FindAutosaves(previousFolder, previous))
            Platform::DeleteFile(path.c_str());
        for (const std::u16string& path : FindAutosaves(folder, autosave))
        {
            // If the path has no slash, npos + 1 wraps to 0 and the whole string is taken as the
            // file name.
            const size_t slash = path.find_last_of(u'/');
            const std::u16string target = Join(previousFolder, path.substr(slash + 1));
            if (Fits(target))
                Platform::MoveFile(path.c_str(), target.c_str());
        }
    }

    // The turn whose autosave drops out of the kept set. With turn 50, a keep count of 10 and a
    // frequency of 2, it is 50 - 20 = 30, which leaves 32 to 48 plus the new one, ten files. The
    // 64-bit arithmetic keeps the product from overflowing, and the range test makes the cast back
    // to int32_t lossless.
    const int64_t expired = int64_t(turn) - int64_t(UserConfiguration::GetAutoSaveKeepCount()) *
                                                int64_t(UserConfiguration::GetAutoSaveFrequency());
    if (expired > 0 && expired <= INT32_MAX)
    {
        const std::u16string path = SavePath(AutosaveName(int32_t(expired)).c_str(), autosave, false);
        if (!path.empty())
            Platform::DeleteFile(path.c_str());
    }

    // The name is a temporary, so its pointer is valid only during this call.
    RequestSave(AutosaveName(turn).c_str(), autosave, nullptr);
    Update();
    // Set whatever the request and the update returned, so a failed autosave does not repeat the
    // move to "prev" on the next one.
    SetAutosaveHousekeepingDone(true);
}

void OnPreTurnBegin(int32_t turn)
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    // A missing configuration or missing services do not block autosaving.
    if ((configuration && configuration->IsSavingDisabled()) || (app && app->IsBenchmarkMeasuring()))
        return;
    // A frequency of 0 or less means no autosaves.
    const int32_t frequency = UserConfiguration::GetAutoSaveFrequency();
    // The first test also protects the remainder from a zero divisor. With a frequency of 5, turns
    // 0, 5 and 10 save and turn 12 does not.
    if (frequency > 0 && turn % frequency == 0)
        Autosave(turn);
}
} // namespace GameCoreSerializer
