/*
 * Copies session settings and keeps their properties, looked up by key with a linear search. The
 * list owns its entries through unique_ptr, so assignment, which the copy constructor also uses,
 * clones each entry and the two setups share nothing.
 */
#include "Netlace/FSessionSetup.h"

FSessionSetup& FSessionSetup::operator=(const FSessionSetup& other)
{
    // Without this check, self-assignment would clear the very list it is about to copy.
    if (this == &other)
        return *this;
    m_uiFlag1 = other.m_uiFlag1;
    m_bSecureSession = other.m_bSecureSession;
    m_bVoiceChat = other.m_bVoiceChat;
    m_uiFlag4 = other.m_uiFlag4;
    m_bPrivateGame = other.m_bPrivateGame;
    m_strGameName = other.m_strGameName;
    m_uiMaxPlayers = other.m_uiMaxPlayers;
    m_uiReserved = other.m_uiReserved;
    m_properties.clear();
    for (const auto& entry : other.m_properties)
        if (entry)
            m_properties.push_back(std::make_unique<FSessionProperty>(*entry));
    return *this;
}

void FSessionSetup::SetProperty(int32_t key, int32_t value, const char* text)
{
    for (auto& entry : m_properties)
        if (entry && entry->m_iKey == key)
        {
            entry->m_iValue = value;
            entry->m_strText = text ? text : "";
            return;
        }
    // No entry has the key, so the list grows by one. A null text is stored as an empty string.
    m_properties.push_back(std::make_unique<FSessionProperty>(FSessionProperty{key, value, text ? text : ""}));
}

const FSessionProperty* FSessionSetup::FindProperty(int32_t key) const
{
    for (const auto& entry : m_properties)
        if (entry && entry->m_iKey == key)
            return entry.get();
    return nullptr;
}
