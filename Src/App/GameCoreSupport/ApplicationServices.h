#pragma once
// What the libraries below the application read of it: its folders, version, options,
// databases, main thread and which view state is current. The application installs its
// filler for its whole life, so Get() is non-null exactly while the application exists and
// code that runs without it (tools, tests) answers as it does with no application.
#include <cstdint>

namespace AppHost
{
class Config;
struct MachineInfo;
} // namespace AppHost
class GameplayDatabase;

namespace App
{
class GameViewServices;
class SteamStats;

class ApplicationServices
{
public:
    // The installed filler, or null.
    static ApplicationServices* Get();
    // Installs `services` (null removes the one installed); the caller keeps it alive.
    static void Install(ApplicationServices* services);

    // The thread that runs the frame.
    virtual uint32_t GetMainThreadId() const = 0;
    // What the host found of the machine (folders, file version, ...).
    virtual const AppHost::MachineInfo& GetMachine() const = 0;
    virtual void GetVersionString(char* out, uint32_t capacity) const = 0;
    virtual void GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const = 0;
    virtual bool GetAppRootFullPath(char* buffer, uint32_t capacity) const = 0;
    virtual AppHost::Config& GetUserOptions() = 0;
    virtual GameplayDatabase* GetGameplayDatabase() const = 0;
    virtual SteamStats* GetAchievements() const = 0;

    // The game view exists and is the current state (not merely a game that is loading).
    virtual bool IsGameViewCurrent() const = 0;
    virtual bool IsLoadGameViewCurrent() const = 0;
    virtual bool IsInMainMenu() const = 0;
    // The game view state (whether or not it is current), or null before it exists.
    virtual GameViewServices* GetGameView() const = 0;
    // The start found something wrong with the user's set-up that the UI should show.
    virtual bool IsUserSetupWarningSet() const = 0;

protected:
    ~ApplicationServices() = default;
};
} // namespace App
