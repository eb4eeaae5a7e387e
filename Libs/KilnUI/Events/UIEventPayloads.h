#pragma once
// Payloads of the UI events (offsets count from the payload, record offset 16). They are
// shared with the gameplay library by layout.
#include <cstddef>
#include <cstdint>

namespace UIEvent
{

// Update kinds of SystemUpdateUI.
enum SystemUpdateKind : int32_t
{
    SCREEN_RESIZE = 0,
    RELOAD_UI = 1,
    POST_RELOAD = 2,
    UNLOAD = 3,
    PRE_RELOAD = 4,
    RESTORE = 5,
    REPROCESS_ANCHORING = 6,
    HIDE_ALL = 7,
    SHOW_ALL = 8,
};

struct UIE_SystemUpdateUIData
{
    int32_t m_iKind;
    char m_szText[256];
    int32_t m_iValue1;
    int32_t m_iValue2;
    char m_szText1[257];
    char m_szText2[257];
};
static_assert(offsetof(UIE_SystemUpdateUIData, m_iValue1) == 260 && offsetof(UIE_SystemUpdateUIData, m_szText2) == 525);

// The input record of the input routing, carried whole.
struct UIE_InputData
{
    uint8_t m_aRecord[32];
};

struct UIE_RadioChangedData
{
    void* m_pRadioButton;
};

struct UIE_MouseOverWorldData
{
    uint32_t m_uState;
};

struct UIE_ContextLoadedData
{
    void* m_pContext;
    uint32_t m_uPathHash;
    uint8_t m_bHotLoad;
};
static_assert(offsetof(UIE_ContextLoadedData, m_uPathHash) == 8 && offsetof(UIE_ContextLoadedData, m_bHotLoad) == 12 &&
              sizeof(UIE_ContextLoadedData) == 16);

struct UIE_ControlAudioData
{
    uint32_t m_uAudioId;
};

// A console command: its word count and its text (the words are split into the UI's word
// table by the console).
struct UIE_DebugConsoleInputData
{
    uint32_t m_uWordCount;
    char m_szText[256];
};
static_assert(offsetof(UIE_DebugConsoleInputData, m_szText) == 4);

struct UIE_DebugConsoleOutputData
{
    uint32_t m_uKind;
    char m_szText[256];
};

struct UIE_DragCameraData
{
    uint8_t m_aData[16];
};

struct UIE_NoData
{
};

} // namespace UIEvent
