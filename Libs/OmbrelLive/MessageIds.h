/*
 * Expands one list of message names into 32-bit constants in the nested namespace MsgID, and packs
 * three tags beside them. Each list row gives the constant's name, the text that goes into
 * MakeMsgID and the direction; the class is the same for the whole list. Everything is an inline
 * constexpr value, so the header can be included in many source files without duplicate
 * definitions, and the constants can serve as case labels or template arguments. No code runs at
 * startup and no state is kept.
 */
#pragma once
// Message identifiers and four-character tags of the online service client, computed at
// compile time.
#include "OmbrelLive/Core/MsgId.h"
#include "OmbrelLive/Core/Util.h"

#include <cstdint>

namespace OmbrelLive
{

// The second input of MakeMsgID. The list below gives kMsgClassLogin to all its rows, the match,
// challenge and key/value ones included, so the class cannot be told from a message's name. The
// enum is unscoped and so converts to uint32_t without a cast.
enum MsgClass : uint32_t
{
    kMsgClassValidator = 1,
    kMsgClassLogin = 2,
    kMsgClassServer = 3,
};

// The third input of MakeMsgID, and the third column of the list. The enumerators are unscoped, so
// the rows can name them without a prefix when they are expanded inside the nested namespace
// MsgID.
enum MsgDirection : uint32_t
{
    // Direction is as the client sees it and does not follow from the word Reply alone: LogoutMsg
    // comes from the server, while ClientLogoutV3Msg goes to it.
    kFromServer = 0,
    kToServer = 1,
};

// The client's messages: X(identifier, name, direction).
#define OMBRELLIVE_LOGIN_MESSAGES(X)                                                                                   \
    X(AnalyticsPriorityReplyMsg, "AnalyticsPriorityReplyMsg", kFromServer)                                             \
    X(AppPermissionsMsg, "AppPermissionsMsg", kFromServer)                                                             \
    X(ChallengeGetDataToValidateReplyV2Msg, "ChallengeGetDataToValidateReplyV2Msg", kFromServer)                       \
    X(ChallengePostValidateResultReplyMsg, "ChallengePostValidateResultReplyMsg", kFromServer)                         \
    X(ChallengeQueryInfoReplyV2Msg, "ChallengeQueryInfoReplyV2Msg", kFromServer)                                       \
    X(ChallengeStatusMsg, "ChallengeStatusMsg", kFromServer)                                                           \
    X(KVPDataClientChunkRequestMsg, "KVPDataClientChunkRequestMsg", kFromServer)                                       \
    X(KVPDataRequestReplyMsg, "KVPDataRequestReplyMsg", kFromServer)                                                   \
    X(KVPDataServerChunkRequestMsg, "KVPDataServerChunkRequestMsg", kFromServer)                                       \
    X(KVPDataUpdateMetadataReplyMsg, "KVPDataUpdateMetadataReplyMsg", kFromServer)                                     \
    X(MatchCreateReplyMsg, "MatchCreateReplyMsg", kFromServer)                                                         \
    X(MatchEndMatchReplyMsg, "MatchEndMatchReplyMsg", kFromServer)                                                     \
    X(MatchEndTurnDataReplyMsg, "MatchEndTurnDataReplyMsg", kFromServer)                                               \
    X(MatchGetInfoReplyMsg, "MatchGetInfoReplyMsg", kFromServer)                                                       \
    X(MatchGetNotificationSettingsReplyMsg, "MatchGetNotificationSettingsReplyMsg", kFromServer)                       \
    X(MatchGetPlayerSettingsReplyMsg, "MatchGetPlayerSettingsReplyMsg", kFromServer)                                   \
    X(MatchGetSaveGameReplyMsg, "MatchGetSaveGameReplyMsg", kFromServer)                                               \
    X(MatchJoinReplyMsg, "MatchJoinReplyMsg", kFromServer)                                                             \
    X(MatchKickPlayerReplyMsg, "MatchKickPlayerReplyMsg", kFromServer)                                                 \
    X(MatchKillMatchReplyMsg, "MatchKillMatchReplyMsg", kFromServer)                                                   \
    X(MatchListDataReplyMsg, "MatchListDataReplyMsg", kFromServer)                                                     \
    X(MatchListTemplateDataReplyMsg, "MatchListTemplateDataReplyMsg", kFromServer)                                     \
    X(MatchQuitMatchReplyMsg, "MatchQuitMatchReplyMsg", kFromServer)                                                   \
    X(MatchSetPlayerOrderReplyMsg, "MatchSetPlayerOrderReplyMsg", kFromServer)                                         \
    X(MatchSetPlayerSettingsReplyMsg, "MatchSetPlayerSettingsReplyMsg", kFromServer)                                   \
    X(MatchSetPlayerStatusReplyMsg, "MatchSetPlayerStatusReplyMsg", kFromServer)                                       \
    X(MatchSetPlayerTypeReplyMsg, "MatchSetPlayerTypeReplyMsg", kFromServer)                                           \
    X(MatchStartMatchReplyMsg, "MatchStartMatchReplyMsg", kFromServer)                                                 \
    X(MatchUpdateAttributesReplyMsg, "MatchUpdateAttributesReplyMsg", kFromServer)                                     \
    X(PushIotDDataV2Msg, "PushIotDDataV2Msg", kFromServer)                                                             \
    X(RequestKVPDataEnumerationReplyV2Msg, "RequestKVPDataEnumerationReplyV2Msg", kFromServer)                         \
    X(SimpleKeyValueReplyMsgV2, "SimpleKeyValueReplyMsgV2", kFromServer)                                               \
    X(LogoutMsg, "LogoutMsg", kFromServer)                                                                             \
    X(NewAccessTokenReplyMsg, "NewAccessTokenReplyMsg", kFromServer)                                                   \
    X(LoginReplyV2Msg, "LoginReplyV2Msg", kFromServer)                                                                 \
    X(ClientEndSessionMsg, "ClientEndSessionMsg", kToServer)                                                           \
    X(ClientLogoutV3Msg, "ClientLogoutV3Msg", kToServer)                                                               \
    X(LoginV4Msg, "LoginV4Msg", kToServer)                                                                             \
    X(RequestAnalyticsPriorityMsg, "RequestAnalyticsPriorityMsg", kToServer)                                           \
    X(RequestNewAccessTokenMsg, "RequestNewAccessTokenMsg", kToServer)

namespace MsgID
{
// Turns one row into one constant. MakeMsgID receives the quoted text, not the C++ identifier, so
// renaming a constant leaves its value alone, whereas the text must stay exactly as the other side
// knows it. The constexpr initialiser forces the computation into the compiler. Only this helper
// is undefined again after use; the list macro stays defined, so an including file can expand the
// same rows with another X.
#define OMBRELLIVE_DEFINE_ID(identifier, name, direction)                                                              \
    inline constexpr uint32_t identifier = MakeMsgID(name, kMsgClassLogin, direction);
// The row for LoginV4Msg, for example, becomes inline constexpr uint32_t LoginV4Msg =
// MakeMsgID("LoginV4Msg", kMsgClassLogin, kToServer). A new message needs a single new row, and a
// row whose identifier is already taken fails to compile as a redefinition.
OMBRELLIVE_LOGIN_MESSAGES(OMBRELLIVE_DEFINE_ID)
#undef OMBRELLIVE_DEFINE_ID
} // namespace MsgID

// Frame magic, and the two words at the head of key/value data chunk requests.
inline constexpr uint32_t kFrameMagic = Util::MakeFourCC("Omv2");
// The tags are case-sensitive text packed into 32 bits, so a word read from a request must be put
// together in the same byte order as MakeFourCC uses before it is compared with them.
inline constexpr uint32_t kKvpChunkTag = Util::MakeFourCC("Kvp1");
inline constexpr uint32_t kKvpDataTag = Util::MakeFourCC("data");

} // namespace OmbrelLive
