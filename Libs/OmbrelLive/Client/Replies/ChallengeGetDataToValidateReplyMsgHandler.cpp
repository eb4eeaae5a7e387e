#include "OmbrelLive/Client/Replies/ChallengeGetDataToValidateReplyMsgHandler.h"

#include "OmbrelLive/Client/Replies/ReplyRecords.h"

#include <list>

namespace OmbrelLive
{
using namespace Replies;

#define VALIDATE_HEAD "ChallengeGetDataToValidateReplyMsgHandler::Process - "

Result ChallengeGetDataToValidateReplyMsgHandler::Process(const ReceivedMessage& message)
{
    if (m_processed)
        return Fail(__FILE__, __LINE__, "Already processed", VALIDATE_HEAD "Already processed!");
    if (!ReceivedMessage::HasVars(message))
        return Fail(__FILE__, __LINE__, "Missing Vars", VALIDATE_HEAD "Missing vars!");
    const Variables& vars = *message.vars;

    // One read per variable, in the reply's order; the first that fails names itself.
    Result read;
    const auto failed = [&read](const char* shortText, const char* head) {
        return Fail(__FILE__, __LINE__, shortText, head, &read);
    };
    if (read = vars.GetString("AppName", m_appName); !read.ok)
        return failed("Missing AppName", VALIDATE_HEAD "Missing AppName!");
    if (read = vars.GetString("ChallengeKeyName", m_challengeKeyName); !read.ok)
        return failed("Missing ChallengeKeyName", VALIDATE_HEAD "Missing ChallengeKeyName!");
    if (read = vars.GetString("KeyName", m_keyRecord.key); !read.ok)
        return failed("Missing KeyName", VALIDATE_HEAD "Missing KeyName!");
    if (read = vars.GetUInt32("KeySize", m_keyRecord.size); !read.ok)
        return failed("Missing KeySize", VALIDATE_HEAD "Missing KeySize!");
    if (read = vars.GetUInt32("KeyCreatedDate", m_keyRecord.createdDate); !read.ok)
        return failed("Missing KeyCreatedDate", VALIDATE_HEAD "Missing KeyCreatedDate!");
    if (read = vars.GetUInt32("KeyLastUpdate", m_keyRecord.lastUpdate); !read.ok)
        return failed("Missing KeyLastUpdate", VALIDATE_HEAD "Missing KeyLastUpdate!");
    if (read = vars.GetUInt32("KeyMetadataOffset", m_keyMetadataOffset); !read.ok)
        return failed("Missing KeyMetadataOffset", VALIDATE_HEAD "Missing KeyMetadataOffset!");
    if (read = vars.GetUInt32("KeyMetadataSize", m_keyMetadataSize); !read.ok)
        return failed("Missing KeyMetadataSize", VALIDATE_HEAD "Missing KeyMetadataSize!");
    if (read = vars.GetList("MetadataTable", m_metadataTable); !read.ok)
        return failed("Missing MetadataTable", VALIDATE_HEAD "Missing MetadataTable!");
    if (read = vars.GetUInt64("ValidateID", m_validateId); !read.ok)
        return failed("Missing ValidateID", VALIDATE_HEAD "Missing ValidateID!");
    if (read = vars.GetUInt32("PostDate", m_postDate); !read.ok)
        return failed("Missing PostDate", VALIDATE_HEAD "Missing PostDate!");
    uint8_t resultType = 0;
    if (read = vars.GetData("ResultType", &resultType, 1); !read.ok)
        return failed("Missing ResultType", VALIDATE_HEAD "Missing ResultType!");
    m_resultType = resultType;
    if (read = vars.GetUInt32("RequestID", m_requestId); !read.ok)
        return failed("Missing RequestID", VALIDATE_HEAD "Missing RequestID!");
    std::list<KVDataWire> records;
    if (read = vars.GetList("KVData", records); !read.ok)
        return failed("Missing KVData", VALIDATE_HEAD "Missing KVData!");
    if (read = Variables::ReadStringTable(m_stringTable, message.vars); !read.ok)
        return failed("Missing StringTable", VALIDATE_HEAD "Missing StringTable!");

    TakeInlineData(m_metadataTable, m_keyMetadataOffset, m_keyMetadataSize, m_keyRecord.inlineData);
    for (const KVDataWire& wire : records)
        m_records.push_back(Unpack(wire, m_stringTable, m_metadataTable));
    m_processed = true;
    return Result::kOK;
}
#undef VALIDATE_HEAD
} // namespace OmbrelLive
