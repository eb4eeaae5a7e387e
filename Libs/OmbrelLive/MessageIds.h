#pragma once
// Message identifiers and four-character tags of the online service client, computed at
// compile time.
#include "Platform/TextHash.h"

#include <cstdint>
#include <string>

namespace OmbrelLive
{

enum MsgClass : uint32_t
{
    kMsgClassValidator = 1,
    kMsgClassLogin = 2,
    kMsgClassServer = 3,
};

enum MsgDirection : uint32_t
{
    kFromServer = 0,
    kToServer = 1,
};

// FNV-1a of the name's bytes, modulo 2^28 - 1, with bit 28 set, the class in bits 29-30 and
// bit 31 for messages sent to the server.
constexpr uint32_t MakeMsgID(const char* name, uint32_t msgClass, uint32_t direction)
{
    const uint32_t hash = Platform::HashBytesFNV1aConstexpr(name, std::char_traits<char>::length(name));
    return (hash % 0x0FFFFFFFu) | 0x10000000u | ((msgClass & 3u) << 29) | (direction == kToServer ? 0x80000000u : 0u);
}

namespace Util
{
// The first character goes to the low byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t MakeFourCC(const char (&text)[5])
{
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}
} // namespace Util

// The client's messages: X(identifier, name, direction).
#define OMBRELLIVE_LOGIN_MESSAGES(X)                                                                     \
    X(AnalyticsPriorityReplyMsg, "AnalyticsPriorityReplyMsg", kFromServer)                               \
    X(AppPermissionsMsg, "AppPermissionsMsg", kFromServer)                                               \
    X(ChallengeGetDataToValidateReplyV2Msg, "ChallengeGetDataToValidateReplyV2Msg", kFromServer)         \
    X(ChallengePostValidateResultReplyMsg, "ChallengePostValidateResultReplyMsg", kFromServer)           \
    X(ChallengeQueryInfoReplyV2Msg, "ChallengeQueryInfoReplyV2Msg", kFromServer)                         \
    X(ChallengeStatusMsg, "ChallengeStatusMsg", kFromServer)                                             \
    X(KVPDataClientChunkRequestMsg, "KVPDataClientChunkRequestMsg", kFromServer)                         \
    X(KVPDataRequestReplyMsg, "KVPDataRequestReplyMsg", kFromServer)                                     \
    X(KVPDataServerChunkRequestMsg, "KVPDataServerChunkRequestMsg", kFromServer)                         \
    X(KVPDataUpdateMetadataReplyMsg, "KVPDataUpdateMetadataReplyMsg", kFromServer)                       \
    X(MatchCreateReplyMsg, "MatchCreateReplyMsg", kFromServer)                                           \
    X(MatchEndMatchReplyMsg, "MatchEndMatchReplyMsg", kFromServer)                                       \
    X(MatchEndTurnDataReplyMsg, "MatchEndTurnDataReplyMsg", kFromServer)                                 \
    X(MatchGetInfoReplyMsg, "MatchGetInfoReplyMsg", kFromServer)                                         \
    X(MatchGetNotificationSettingsReplyMsg, "MatchGetNotificationSettingsReplyMsg", kFromServer)         \
    X(MatchGetPlayerSettingsReplyMsg, "MatchGetPlayerSettingsReplyMsg", kFromServer)                     \
    X(MatchGetSaveGameReplyMsg, "MatchGetSaveGameReplyMsg", kFromServer)                                 \
    X(MatchJoinReplyMsg, "MatchJoinReplyMsg", kFromServer)                                               \
    X(MatchKickPlayerReplyMsg, "MatchKickPlayerReplyMsg", kFromServer)                                   \
    X(MatchKillMatchReplyMsg, "MatchKillMatchReplyMsg", kFromServer)                                     \
    X(MatchListDataReplyMsg, "MatchListDataReplyMsg", kFromServer)                                       \
    X(MatchListTemplateDataReplyMsg, "MatchListTemplateDataReplyMsg", kFromServer)                       \
    X(MatchQuitMatchReplyMsg, "MatchQuitMatchReplyMsg", kFromServer)                                     \
    X(MatchSetPlayerOrderReplyMsg, "MatchSetPlayerOrderReplyMsg", kFromServer)                           \
    X(MatchSetPlayerSettingsReplyMsg, "MatchSetPlayerSettingsReplyMsg", kFromServer)                     \
    X(MatchSetPlayerStatusReplyMsg, "MatchSetPlayerStatusReplyMsg", kFromServer)                         \
    X(MatchSetPlayerTypeReplyMsg, "MatchSetPlayerTypeReplyMsg", kFromServer)                             \
    X(MatchStartMatchReplyMsg, "MatchStartMatchReplyMsg", kFromServer)                                   \
    X(MatchUpdateAttributesReplyMsg, "MatchUpdateAttributesReplyMsg", kFromServer)                       \
    X(PushIotDDataV2Msg, "PushIotDDataV2Msg", kFromServer)                                               \
    X(RequestKVPDataEnumerationReplyV2Msg, "RequestKVPDataEnumerationReplyV2Msg", kFromServer)           \
    X(SimpleKeyValueReplyMsgV2, "SimpleKeyValueReplyMsgV2", kFromServer)                                 \
    X(LogoutMsg, "LogoutMsg", kFromServer)                                                               \
    X(NewAccessTokenReplyMsg, "NewAccessTokenReplyMsg", kFromServer)                                     \
    X(LoginReplyV2Msg, "LoginReplyV2Msg", kFromServer)                                                   \
    X(ClientEndSessionMsg, "ClientEndSessionMsg", kToServer)                                             \
    X(ClientLogoutV3Msg, "ClientLogoutV3Msg", kToServer)                                                 \
    X(LoginV4Msg, "LoginV4Msg", kToServer)                                                               \
    X(RequestAnalyticsPriorityMsg, "RequestAnalyticsPriorityMsg", kToServer)                             \
    X(RequestNewAccessTokenMsg, "RequestNewAccessTokenMsg", kToServer)

namespace MsgID
{
#define OMBRELLIVE_DEFINE_ID(identifier, name, direction) \
    inline constexpr uint32_t identifier = MakeMsgID(name, kMsgClassLogin, direction);
OMBRELLIVE_LOGIN_MESSAGES(OMBRELLIVE_DEFINE_ID)
#undef OMBRELLIVE_DEFINE_ID
} // namespace MsgID

// Frame magic, and the two words at the head of key/value data chunk requests.
inline constexpr uint32_t kFrameMagic = Util::MakeFourCC("Omv2");
inline constexpr uint32_t kKvpChunkTag = Util::MakeFourCC("Kvp1");
inline constexpr uint32_t kKvpDataTag = Util::MakeFourCC("data");

} // namespace OmbrelLive
