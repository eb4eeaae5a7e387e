#pragma once
// The store's controller interface, offline: controllers, action sets and digital actions
// exist only as tests declare them. A digital action is active for a controller while it
// belongs to that controller's current action set. Reached through SteamController(), null
// while the store is not running.
#include "Store/Steam.h"

#include <cstdint>

using ControllerHandle_t = uint64_t;
using ControllerActionSetHandle_t = uint64_t;
using ControllerDigitalActionHandle_t = uint64_t;

constexpr int STEAM_CONTROLLER_MAX_COUNT = 16;
constexpr int STEAM_CONTROLLER_MAX_ORIGINS = 8;
// Every controller at once.
constexpr ControllerHandle_t STEAM_CONTROLLER_HANDLE_ALL_CONTROLLERS = UINT64_MAX;

// The physical inputs an action can be mapped to (the values scripts never see).
enum EControllerActionOrigin : int32_t
{
    k_EControllerActionOrigin_None = 0,
    k_EControllerActionOrigin_A = 1,
    k_EControllerActionOrigin_LeftBumper = 5,
    k_EControllerActionOrigin_Gyro_Roll = 38,
    k_EControllerActionOrigin_Count = 39,
};

struct ControllerDigitalActionData_t
{
    bool bState;
    bool bActive;
};

class ISteamController
{
public:
    bool Init();
    bool Shutdown();
    // Fills up to STEAM_CONTROLLER_MAX_COUNT handles; the number filled.
    int GetConnectedControllers(ControllerHandle_t* handles);
    // 0 for an unknown set or action.
    ControllerActionSetHandle_t GetActionSetHandle(const char* name);
    void ActivateActionSet(ControllerHandle_t controller, ControllerActionSetHandle_t set);
    ControllerActionSetHandle_t GetCurrentActionSet(ControllerHandle_t controller);
    ControllerDigitalActionHandle_t GetDigitalActionHandle(const char* name);
    ControllerDigitalActionData_t GetDigitalActionData(ControllerHandle_t controller,
                                                       ControllerDigitalActionHandle_t action);
    // Fills up to STEAM_CONTROLLER_MAX_ORIGINS origins; the number filled.
    int GetDigitalActionOrigins(ControllerHandle_t controller, ControllerActionSetHandle_t set,
                                ControllerDigitalActionHandle_t action, EControllerActionOrigin* origins);
};

ISteamController* SteamController();

namespace Store::Test
{
void ConnectController(ControllerHandle_t controller);
// New handles count up from 1 within each kind.
ControllerActionSetHandle_t AddActionSet(const char* name);
ControllerDigitalActionHandle_t AddDigitalAction(ControllerActionSetHandle_t set, const char* name);
void SetDigitalActionState(ControllerHandle_t controller, ControllerDigitalActionHandle_t action, bool pressed);
void SetDigitalActionOrigins(ControllerActionSetHandle_t set, ControllerDigitalActionHandle_t action,
                             const EControllerActionOrigin* origins, int count);
// Init calls minus Shutdown calls.
int GetControllerInitCount();
} // namespace Store::Test

namespace Store::Detail
{
void ResetController();
} // namespace Store::Detail
