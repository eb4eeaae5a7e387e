#include "App/GameCoreSupport/Host/GameCore_Serializer_StatusMessage.h"

#include <cstring>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"
#include "GameCore/GameCore_Hash.h"

namespace
{
// The message type: numbers give their 32-bit value, a text its name hash, anything else 0.
uint32_t ReadStatusType(const Data::TypedVariantMap& message)
{
    const Data::TypedVariant* cell = message.Find(GameCoreSerializer::kStatusTypeKey);
    if (!cell)
        return GameCoreSerializer::kDefaultStatusType;
    switch (cell->m_eType)
    {
    case Data::dvt_Bool:
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        return cell->m_Value.IsArray() ? 0 : ConfigurationKeys::ReadNumber(*cell);
    case Data::dvt_char8:
        if (const char* text = ConfigurationKeys::ReadText(*cell, nullptr))
            return GameCore::MakeHash(text);
        return 0;
    default:
        return 0;
    }
}

// Copies at most size - 1 bytes, never ending inside a UTF-8 sequence, and terminates.
void CopyWholeLetters(uint8_t* field, size_t size, const char* text)
{
    size_t length = std::strlen(text);
    if (length > size - 1)
    {
        length = size - 1;
        // Back to the start of the sequence the cut falls in (continuation bytes are 10xxxxxx).
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0u) == 0x80u)
            --length;
    }
    std::memcpy(field, text, length);
    field[length] = 0;
}
} // namespace

namespace GameCoreSerializer
{
bool PostStatusMessage(int32_t targetPlayer, int32_t forPlayer, const Data::TypedVariantMap* message)
{
    if (!message || forPlayer != GameCore::GetLocalPlayerID())
        return false;
    const char* text = ConfigurationKeys::ReadText(message->FindOrNone(kStatusTextKey), nullptr);
    if (!text || !*text)
        return false;

    GameCoreEvent::StatusMessagePayload payload;
    CopyWholeLetters(payload.m_aText, sizeof payload.m_aText, text);
    payload.m_uKind = ReadStatusType(*message);

    // The target id sits in the key's 64-bit field at 48; a negative id other than -1 would
    // spill into the hold count beside it and the record would never be dispatched, so every
    // negative id is a broadcast.
    GameCoreEventKey key = GameCoreEventKey::Default();
    if (targetPlayer < 0)
        key.m_uOrderFlags = GameCoreEventKey::ORDER_BARRIER;
    else
        key.m_uPrerequisiteSequence = uint32_t(targetPlayer);

    Events::EventDescriptor& descriptor = Events::DescriptorOf<GameCoreEvent::StatusMessage>();
    if (Events::EventCallback* hook = descriptor.m_pPrePost; hook && hook->m_pfnFunction)
        hook->m_pfnFunction(hook->m_pUserData, &payload);
    GameCoreEventQueue::Posted<GameCoreEvent::StatusMessage> posted(g_EventSystemGameCore.CurrentQueue(), payload,
                                                                    &key);
    return bool(posted);
}
} // namespace GameCoreSerializer
