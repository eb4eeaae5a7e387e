#include "OmbrelLive/Client/Replies/ChallengeInfoReplyHandler.h"

#include "OmbrelLive/Client/Replies/ReplyRecords.h"

namespace OmbrelLive
{
using namespace Replies;

Result ChallengeInfoReplyHandler::Process(const ReceivedMessage& message)
{
    if (!ReceivedMessage::HasVars(message))
        return Fail(__FILE__, __LINE__, "Missing Vars", "ChallengeInfoReplyHandler::Process - Missing vars!");
    const Variables& vars = *message.vars;

    Result read = Variables::ReadStringTable(m_stringTable, message.vars);
    if (!read.ok)
        return Fail(__FILE__, __LINE__, "Issue with StringTable",
                    "ChallengeInfoReplyHandler::Process - Issue with the StringTable!", &read);
    if (read = vars.GetList("MetadataTable", m_metadataTable); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing MetadataTable",
                    "ChallengeInfoReplyHandler::Process - Missing MetadataTable!", &read);
    if (read = vars.GetUInt32("RequestID", m_requestId); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing RequestID", "ChallengeInfoReplyHandler::Process - Missing RequestID!",
                    &read);
    uint32_t appNameId = 0;
    if (read = vars.GetUInt32("AppNameID", appNameId); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing AppNameID", "ChallengeInfoReplyHandler::Process - Missing AppNameID!",
                    &read);
    m_appName = Variables::StringAt(m_stringTable, appNameId);
    std::list<ChallengeWire> challenges;
    if (read = vars.GetList("ChallengeItems", challenges); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing Items", "ChallengeInfoReplyHandler::Process - Missing Items!", &read);
    std::vector<KVDataWire> records;
    if (read = vars.GetList("KVData", records); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing IDs", "ChallengeInfoReplyHandler::Process - Missing SerializedData!",
                    &read);

    for (const ChallengeWire& wire : challenges)
    {
        Challenge& challenge = m_challenges.emplace_back();
        challenge.name = Variables::StringAt(m_stringTable, Read32(wire.bytes));
        challenge.value64 = Read64(wire.bytes + 4);
        for (int i = 0; i < 3; ++i)
            challenge.values[i] = Read32(wire.bytes + 12 + 4 * i);
        AppendRange(challenge.records, records, Read32(wire.bytes + 24), Read32(wire.bytes + 28), m_stringTable,
                    m_metadataTable);
    }
    return Result::kOK;
}
} // namespace OmbrelLive
