#pragma once
// Payloads of the LocalMachine events that carry data (offsets count from the payload, record
// offset 16). Texts are fixed strings laid out in place: {pointer to own characters, length,
// characters}; a queued record gets them set up by Events::Queue, copies re-aim the pointer.
#include <cstdint>

#include "Events/Systems/PayloadLayout.h"
#include "Types/String/Buffer.h"

namespace LocalMachineEvent
{

struct AppUpdateData
{
    uint64_t m_uTick;   // tick number of the host's main loop, 1 for the first
    uint64_t m_uFrame;  // the application's frame counter
    float m_fFrameTime; // seconds of the tick times the time scale
};
EVENTS_PAYLOAD_AT(AppUpdateData, m_uFrame, 8)
EVENTS_PAYLOAD_AT(AppUpdateData, m_fFrameTime, 16)

struct CursorWorldPositionData
{
    float m_fX, m_fY, m_fZ;
    uint8_t m_bOnMap;
};
EVENTS_PAYLOAD_AT(CursorWorldPositionData, m_bOnMap, 12)

struct CursorHexPositionData
{
    int32_t m_iX, m_iY, m_iPlot;
    uint8_t m_bOnMap;
};
EVENTS_PAYLOAD_AT(CursorHexPositionData, m_bOnMap, 12)

struct ShowLeaderScreenData
{
    static constexpr uint32_t kMaxLeaderLength = 255;
    char m_szLeader[256];
    uint8_t m_bFlag; // read by the game view; the text never reaches it

    // Copies at most 255 characters and the terminator; false when the text was cut.
    bool SetLeader(const char* leader);
};
EVENTS_PAYLOAD_AT(ShowLeaderScreenData, m_bFlag, 256)

struct LeaderAnimationCompleteData
{
    String::Buffer<128> m_Name;
};

struct LeaderAnimationChangedData
{
    String::Buffer<128> m_Previous;
    String::Buffer<128> m_Next;
};
EVENTS_PAYLOAD_AT(LeaderAnimationChangedData, m_Next, 144)

struct FlagData
{
    uint8_t m_bValue;
};

struct Int32Data
{
    int32_t m_iValue;
};

struct UInt32Data
{
    uint32_t m_uValue;
};

struct FloatData
{
    float m_fValue;
};

struct CameraSetPositionData
{
    enum : uint32_t
    {
        POSITION = 1,
        ZOOM = 2,
        WORLD_POSITION = 8,
        TIME_FACTOR = 0x10,
        JUMP = 0x20,
    };
    uint32_t m_uFlags;
    union
    {
        int32_t m_iHexX;
        float m_fWorldX;
    };
    union
    {
        int32_t m_iHexY;
        float m_fWorldY;
    };
    float m_fScreenX, m_fScreenY;
    float m_fZoom;
    uint32_t m_uUnused;
    float m_fTimeFactor;
};
EVENTS_PAYLOAD_AT(CameraSetPositionData, m_fScreenX, 12)
EVENTS_PAYLOAD_AT(CameraSetPositionData, m_fZoom, 20)
EVENTS_PAYLOAD_AT(CameraSetPositionData, m_fTimeFactor, 28)

struct CameraSetZoomData
{
    uint32_t m_uUnused;
    float m_fZoom;
    float m_fValueA, m_fValueB;
};
EVENTS_PAYLOAD_AT(CameraSetZoomData, m_fZoom, 4)

struct CameraGestureData
{
    float m_fValueA, m_fValueB;
};

struct CameraFocusDragData
{
    float m_fValueA, m_fValueB, m_fValueC;
    int32_t m_iValueD, m_iValueE, m_iValueF;
};
EVENTS_PAYLOAD_AT(CameraFocusDragData, m_iValueF, 20)

struct CameraUpdatedData
{
    float m_fX, m_fY, m_fZoom, m_fTilt, m_fCurve;
    uint8_t m_uStateFlag;
};
EVENTS_PAYLOAD_AT(CameraUpdatedData, m_uStateFlag, 20)

struct ResolutionChangedData
{
    uint32_t m_uUnused;
    int32_t m_iWidth, m_iHeight;
};
EVENTS_PAYLOAD_AT(ResolutionChangedData, m_iWidth, 4)

struct GameListUpdatedData
{
    int32_t m_iAction, m_iLobbyType, m_iSearchType, m_iLobbyID;
};
EVENTS_PAYLOAD_AT(GameListUpdatedData, m_iLobbyID, 12)

struct ScreenShotRequestedData
{
    uint8_t m_bHideUI;
    uint8_t m_bColorKey;
    String::WideBuffer<128> m_Name; // empty = default name
};
EVENTS_PAYLOAD_AT(ScreenShotRequestedData, m_Name, 8)

struct FrontEndPopupData
{
    String::Buffer<256> m_Text;
};

struct UserSetupWarningData
{
    int32_t m_iKind;
    String::Buffer<256> m_Text;
};
EVENTS_PAYLOAD_AT(UserSetupWarningData, m_Text, 8)

struct MultiplayerChatData
{
    int32_t m_iSender;
    int32_t m_iTargetA;
    String::Buffer<1024> m_Text;
    int32_t m_iTargetB;
};
EVENTS_PAYLOAD_AT(MultiplayerChatData, m_Text, 8)
EVENTS_PAYLOAD_AT(MultiplayerChatData, m_iTargetB, 1048)

struct TurnTimerUpdatedData
{
    double m_dElapsed;
    uint32_t m_uTimeLimit;
};
EVENTS_PAYLOAD_AT(TurnTimerUpdatedData, m_uTimeLimit, 8)

struct ModStatusUpdatedData
{
    int32_t m_iValueA, m_iValueB, m_iValueC;
    uint64_t m_uValueD;
    int32_t m_iValueE, m_iValueF;
};
EVENTS_PAYLOAD_AT(ModStatusUpdatedData, m_uValueD, 16)
EVENTS_PAYLOAD_AT(ModStatusUpdatedData, m_iValueF, 28)

struct KeyListResultData
{
    uint8_t m_bSuccess;
    uint32_t m_uValue;
};
EVENTS_PAYLOAD_AT(KeyListResultData, m_uValue, 4)

// Raised at once: the key and the data belong to the client and live only during the raise.
struct KeyDataResultData
{
    const char* m_pKey;
    const void* m_pData;
    uint32_t m_uSize;
    uint32_t m_uRequestId;
    uint8_t m_bSuccess;
};
EVENTS_PAYLOAD_AT(KeyDataResultData, m_pData, 8)
EVENTS_PAYLOAD_AT(KeyDataResultData, m_uSize, 16)
EVENTS_PAYLOAD_AT(KeyDataResultData, m_uRequestId, 20)
EVENTS_PAYLOAD_AT(KeyDataResultData, m_bSuccess, 24)

// Raised at once, once per pushed object: the key and the data live only during the raise.
struct ConfigDataPushData
{
    const char* m_pKey;
    const void* m_pData;
    uint32_t m_uSize;
    uint64_t m_uZero;
    uint8_t m_bSuccess;
};
EVENTS_PAYLOAD_AT(ConfigDataPushData, m_pData, 8)
EVENTS_PAYLOAD_AT(ConfigDataPushData, m_uSize, 16)
EVENTS_PAYLOAD_AT(ConfigDataPushData, m_uZero, 24)
EVENTS_PAYLOAD_AT(ConfigDataPushData, m_bSuccess, 32)

struct KeyDataErrorData
{
    uint8_t m_bSuccess;
    int32_t m_iErrorFlags;
    uint32_t m_uValue;
};
EVENTS_PAYLOAD_AT(KeyDataErrorData, m_iErrorFlags, 4)
EVENTS_PAYLOAD_AT(KeyDataErrorData, m_uValue, 8)

struct CloudGameJoinResponseData
{
    uint32_t m_uResponse;
    uint8_t m_bSucceeded;
};
EVENTS_PAYLOAD_AT(CloudGameJoinResponseData, m_uResponse, 0)
EVENTS_PAYLOAD_AT(CloudGameJoinResponseData, m_bSucceeded, 4)

struct OptionChangedData
{
    uint32_t m_uOptionSet;
    String::Buffer<128> m_Name;
};
EVENTS_PAYLOAD_AT(OptionChangedData, m_Name, 8)

struct AchievementProgressData
{
    uint32_t m_uNameHash;
    int32_t m_iProgress, m_iMaximum;
};

struct ARXTapData
{
    char m_szText[256];
};

} // namespace LocalMachineEvent
