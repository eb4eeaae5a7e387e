/*
 * Defines the application options with their defaults, and loads and saves the option files.
 * Registration walks a table with one row per option, works out the defaults that depend on the
 * machine and adds the entries to the store. Loading reads a file, lays the command line over it
 * and writes the result back; the graphics variant adds a validation step and makes the write
 * optional. Paths are built in one function that limits their length, and saves go through one
 * helper that reports a failure.
 */
#include "App/Options/AppOptions.h"

#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "AppHost/WritableFolder.h"
#include "Platform/Directories.h"

#include <cerrno>
#include <cstring>

namespace App
{
namespace
{
// How a default is worked out from the machine record.
enum class DefaultRule
{
    // The row's own default is used as it stands.
    kFixed,
    kScreenWidth,  // the screen width, 1024 without a record
    kScreenHeight, // the screen height, 768 without a record
    kUIUpscale,    // 1.0 on a screen of at least 3840 x 2160, else 0.0
    kTouch,        // 1 with a touch or pen digitizer
};

// One option of the table. The type picks which of the three default fields is registered and the
// other two are ignored, so number rows have a null textDefault and string rows have zeros in both
// number fields.
struct AppOptionRow
{
    const char* section;
    const char* key;
    AppHost::Config::EntryType type;
    int32_t intDefault;
    double floatDefault;
    const char* textDefault;
    const char* description;
    // The screen size rules replace the row's default when there is a machine record. The upscale
    // and touch rules replace it in either case, and both give 0 without a record.
    DefaultRule rule;
};

using Type = AppHost::Config::EntryType;
// Short names for the entry types, and one for the fixed rule, keep the rows of the table
// readable.
constexpr Type I = AppHost::Config::kInt;
constexpr Type F = AppHost::Config::kFloat;
constexpr Type S = AppHost::Config::kString;
constexpr DefaultRule Fixed = DefaultRule::kFixed;

// Registered, and therefore written, in this order.
constexpr AppOptionRow kAppOptions[] = {
    {"Language", "SteamLanguage", S, 0, 0.0, "english", "The previous language set by steam.", Fixed},
    {"Language", "DisplayLanguage", S, 0, 0.0, "en_US", "The language to use for all text in-game.", Fixed},
    {"Language", "AudioLanguage", S, 0, 0.0, "English(US)", "The language to use for all audio in-game.", Fixed},
    {"Language", "EnableSubtitles", I, 0, 0.0, nullptr, "Set to 1 to enable subtitles.", Fixed},
    {"Language", "EnableFallback", I, 1, 0.0, nullptr, "Enable language fall-back.", Fixed},
    {"Video", "DeviceID", I, 0, 0.0, nullptr, "Device ID of the GPU device to use (as provided by the OS).", Fixed},
    {"Video", "RenderWidth", I, 1024, 0.0, nullptr, "Render width in pixels.", DefaultRule::kScreenWidth},
    {"Video", "RenderHeight", I, 768, 0.0, nullptr, "Render height in pixels.", DefaultRule::kScreenHeight},
    {"Video", "FullScreen", I, 1, 0.0, nullptr, "0 : windowed, 1 : fullscreen, 2 : windowed with no title bar", Fixed},
    {"Video", "UIUpscale", F, 0, 0.0, nullptr,
     "UI will be scaled by 1 plus this value, non-integers may cause small artifacts", DefaultRule::kUIUpscale},
    {"Video", "AllowSWRenderer", I, 0, 0.0, nullptr,
     "Set to 1 to allow the use of software renderers such as Microsoft's WARP", Fixed},
    {"Video", "PlayIntroVideo", I, 1, 0.0, nullptr, "Set to 1 play the intro video on startup.", Fixed},
    {"Video", "MouseGrab", I, 0, 0.0, nullptr, "0 : never grab, 1 : only in full screen, 2 : always grab", Fixed},
    {"Performance", "MaxJobThreads", I, -1, 0.0, nullptr,
     "Number of engine job threads (including main thread). Use -1 to let game decide", Fixed},
    {"Performance", "TickIntervalInMS", I, 0, 0.0, nullptr,
     "Frame limiter. Tick app every N ms. 0 means tick continuously.", Fixed},
    {"Performance", "LoadGameTickIntervalInMS", I, 16, 0.0, nullptr,
     "Tick every N ms during game start. 0 means tick continuously.", Fixed},
    {"Performance", "InactiveTickIntervalInMS", I, 32, 0.0, nullptr,
     "Tick every N ms while the app is inactive.  0 means tick continuously.", Fixed},
    {"Performance", "ThrottleWhileInactive", I, 0, 0.0, nullptr,
     "Should we throttle the game when its not the foreground app?", Fixed},
    {"Debug", "EnableTuner", I, 0, 0.0, nullptr, "Enable Tunebench.", Fixed},
    {"Debug", "EnableDebugMenu", I, 0, 0.0, nullptr, "Enable Debug menu.", Fixed},
    {"Debug", "EnableAudio", I, 1, 0.0, nullptr, "Set to 0 to disable audio.", Fixed},
    {"Debug", "EnableMemoryTracker", I, 0, 0.0, nullptr, "Enable MemoryTracker.", Fixed},
    {"Debug", "EnableDebugPlotInfo", I, 0, 0.0, nullptr, "Enable Debug information in the plot info tooltips.", Fixed},
    {"Debug", "EnableBugCollection", I, 1, 0.0, nullptr, "Enable Automatic Bug Collection.", Fixed},
    {"Debug", "EnableLogCollection", I, 0, 0.0, nullptr, "Enable Log Collection with Bugs.", Fixed},
    {"Debug", "EnableDataErrorCollection", I, 0, 0.0, nullptr, "Enable Data Error Collection.", Fixed},
    {"Debug", "EnableLocalBuildCollection", I, 0, 0.0, nullptr, "Enable Local Build Bug Collection.", Fixed},
    {"Debug", "EnableBackgroundArtLoading", I, 1, 0.0, nullptr, "Enable ArtManager loading in the background.", Fixed},
    {"Debug", "EnableAsserts", I, 1, 0.0, nullptr, "Enable assertions.", Fixed},
    {"Debug", "PlayNowSave", S, 0, 0.0, "", "Forces the game to load only that save file.", Fixed},
    {"Debug", "EnableGameCoreEventLog", I, 0, 0.0, nullptr, "Log all game core events.", Fixed},
    {"Debug", "EndGameState", S, 0, 0.0, "", "End game state.", Fixed},
    {"Debug", "TutorialState", S, 0, 0.0, "", "Tutorial state.", Fixed},
    {"Misc", "AcceptedUnknownDevice", I, 0, 0.0, nullptr, "User has accepted the unknown graphics device pop up.",
     Fixed},
    {"Misc", "AcceptedOutdatedDriver", I, 0, 0.0, nullptr, "User has accepted the outdated driver pop up.", Fixed},
    {"Misc", "TelemetryUploadNecessary", I, 1, 0.0, nullptr, "", Fixed},
    {"UI", "IsTouchScreenEnabled", I, 0, 0.0, nullptr, "Is the touch screen support enabled?", DefaultRule::kTouch},
};
// Adding or removing a row stops the build until this count is changed too. The version that
// registration puts on the store belongs to the same schema.
static_assert(sizeof(kAppOptions) / sizeof(kAppOptions[0]) == 37, "the version-15 schema has 37 entries");

// One of the two flags is enough, and a missing machine record counts as having neither.
bool HasTouchOrPen(const AppHost::MachineInfo* machine)
{
    return machine && (machine->inputDeviceFlags & (AppHost::kInputTouch | AppHost::kInputPen)) != 0;
}
} // namespace

// The machine may be null, in which case the defaults that depend on it fall back to fixed values.
// Entries are added in table order.
void RegisterAppOptions(AppHost::Config& store, const AppHost::MachineInfo* machine)
{
    // Both sides have to reach the limit: 3840 x 2160 counts as big, while 5120 x 1440 does not.
    const bool bigScreen = machine && machine->screenWidth >= 3840 && machine->screenHeight >= 2160;
    const bool touch = HasTouchOrPen(machine);
    store.version = kAppOptionsVersion;
    for (const AppOptionRow& row : kAppOptions)
    {
        // Copies that a rule may change; the row itself is constant and serves later registrations
        // as well.
        int32_t intDefault = row.intDefault;
        double floatDefault = row.floatDefault;
        // A rule sets the variable of one type, so it has an effect on rows of that type alone:
        // the screen and touch rules set intDefault and need integer rows, the upscale rule sets
        // floatDefault and needs a float row.
        switch (row.rule)
        {
        case DefaultRule::kFixed:
            break;
        case DefaultRule::kScreenWidth:
            if (machine)
                intDefault = machine->screenWidth;
            break;
        case DefaultRule::kScreenHeight:
            if (machine)
                intDefault = machine->screenHeight;
            break;
        case DefaultRule::kUIUpscale:
            floatDefault = bigScreen ? 1.0 : 0.0;
            break;
        case DefaultRule::kTouch:
            intDefault = touch ? 1 : 0;
            break;
        }
        switch (row.type)
        {
        case AppHost::Config::kInt:
            store.AddInt(row.section, row.key, intDefault, row.description);
            break;
        case AppHost::Config::kFloat:
            store.AddFloat(row.section, row.key, floatDefault, row.description);
            break;
        // The text comes straight from the row, because no rule works out a string default.
        case AppHost::Config::kString:
            store.AddString(row.section, row.key, row.textDefault, row.description);
            break;
        }
    }
    // A store that already held the entry kept its value: touch support needs the hardware.
    const uint32_t touchId = AppHost::Config::KeyId("IsTouchScreenEnabled");
    const uint32_t uiSection = AppHost::Config::SectionId("UI");
    // Turns a kept non-zero value off when there is no touch or pen digitizer, or no machine
    // record. The reverse is not done: a kept 0 stays 0 on a touch machine, so a choice to switch
    // it off holds.
    if (store.GetInt(uiSection, touchId) != 0 && !touch)
        store.SetInt(uiSection, touchId, 0);
}

// Joins folder and file name with a slash. The result has at most kOptionsPathCapacity - 1
// characters, which leaves room for a terminator within the capacity, and a longer path loses its
// end. A null file name gives the folder and the slash.
std::string BuildOptionsPath(const std::string& folder, const char* fileName)
{
    std::string path = folder;
    path += '/';
    if (fileName)
        path += fileName;
    if (path.size() > kOptionsPathCapacity - 1)
        path.resize(kOptionsPathCapacity - 1);
    return path;
}

namespace
{
// Save writes a temporary file and renames it into place, so the file there is the old one
// or the new one; a save that fails is said, naming the file, rather than passing unnoticed.
bool SaveOrReport(AppHost::Config& store, const std::string& path)
{
    // Cleared so that an error left by some earlier call is not reported as the cause of this one.
    errno = 0;
    if (store.Save(path.c_str()))
        return true;
    // errno may still be 0 after a failed save, and its text would then describe no error at all;
    // EIO takes its place.
    AppHost::ReportUnusablePath("options file", path, std::strerror(errno ? errno : EIO),
                                "its settings were not saved");
    return false;
}
} // namespace

// Returns whether the file was loaded, not whether the save worked. A failed load does not stop
// the later steps, so the file is then written from the values the store holds. A null file name
// or machine returns false before the store or the disk is touched.
bool LoadOptionsFile(AppHost::Config& store, const std::string& folder, const char* fileName,
                     const AppHost::MachineInfo* machine)
{
    if (!fileName || !machine)
        return false;
    // The folder is held to the same limit as a full path, so that creating the directory and
    // building the path start from the same text.
    std::string cutFolder = folder;
    if (cutFolder.size() > kOptionsPathCapacity - 1)
        cutFolder.resize(kOptionsPathCapacity - 1);
    Platform::CreateDirectories(cutFolder.c_str());
    const std::string path = BuildOptionsPath(cutFolder, fileName);
    const bool loaded = store.LoadKeepingBackup(path.c_str());
    // Comes after the load, so that a command-line value wins over the one in the file, and before
    // the save, so that it is written to the file as well.
    store.ApplyCommandLine(machine->argumentCount, machine->argumentVector);
    // The result is dropped: the helper has reported a failure by then, and the settings in memory
    // remain usable.
    SaveOrReport(store, path);
    return loaded;
}

// Unlike LoadOptionsFile this accepts a null machine and then skips the command line. With save
// false it creates no directory and does not save the store.
bool LoadGraphicsOptions(AppHost::Config& store, const std::string& folder, const AppHost::MachineInfo* machine,
                         bool save, GraphicsOptionsValidator validator, void* userData)
{
    const std::string path = BuildOptionsPath(folder, "GraphicsOptions.txt");
    // Set a bad file aside only when the defaults are about to be written over it.
    const bool loaded = save ? store.LoadKeepingBackup(path.c_str()) : store.Load(path.c_str());
    if (machine)
        store.ApplyCommandLine(machine->argumentCount, machine->argumentVector);
    // Runs after the file and the command line have been applied, so it sees the final values, and
    // before the save, so its corrections reach the file.
    if (validator)
        validator(store, userData);
    if (save)
    {
        // Needed for the write alone, so it is left out when nothing is saved.
        Platform::CreateDirectories(folder.c_str());
        SaveOrReport(store, path);
    }
    return loaded;
}

// A null machine makes this return false without loading, as LoadOptionsFile requires one.
bool LoadSoundOptions(AppHost::Config& store, const std::string& folder, const AppHost::MachineInfo* machine)
{
    return LoadOptionsFile(store, folder, "SoundOpts.txt", machine);
}

// Returns true when the file was written. A null name returns false without a report, whereas a
// failed save is reported. No directory is created here, so the folder should exist by now, as it
// does after a load through LoadOptionsFile.
bool SaveOptionsFile(AppHost::Config& store, const std::string& folder, const char* fileName)
{
    if (!fileName)
        return false;
    return SaveOrReport(store, BuildOptionsPath(folder, fileName));
}

bool SaveAppOptions(AppHost::Config& store, const std::string& folder)
{
    return SaveOptionsFile(store, folder, "AppOptions.txt");
}

// The file name has to stay the same as in LoadSoundOptions, or saved settings would not be read
// back.
bool SaveSoundOptions(AppHost::Config& store, const std::string& folder)
{
    return SaveOptionsFile(store, folder, "SoundOpts.txt");
}
} // namespace App
