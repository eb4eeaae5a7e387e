#pragma once
// The settings a session is hosted or joined with.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FSessionProperty
{
    int32_t m_iKey = 0;
    int32_t m_iValue = 0;
    std::string m_strText;
};

class FSessionSetup
{
public:
    FSessionSetup() = default;
    FSessionSetup(const FSessionSetup& other) { *this = other; }
    FSessionSetup& operator=(const FSessionSetup& other);

    void SetGameName(const char* name) { m_strGameName = name ? name : ""; }
    // Replaces the value and text of an entry with the key, or appends one.
    void SetProperty(int32_t key, int32_t value, const char* text);
    const FSessionProperty* FindProperty(int32_t key) const;

    uint8_t m_uiFlag1 = 0;
    uint8_t m_bSecureSession = 0;
    uint8_t m_bVoiceChat = 0;
    uint8_t m_uiFlag4 = 1;
    uint8_t m_bPrivateGame = 0;
    std::string m_strGameName = "Unknown Game";
    uint32_t m_uiMaxPlayers = 0;
    uint32_t m_uiReserved = 0;
    std::vector<std::unique_ptr<FSessionProperty>> m_properties;
};
