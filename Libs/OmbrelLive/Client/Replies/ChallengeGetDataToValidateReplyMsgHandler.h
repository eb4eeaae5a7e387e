#pragma once
// Unpacks the reply that carries a challenge's data to validate: names, ids, the key record
// and the key/value records. One handler processes one message.
#include "OmbrelLive/Client/ReceivedMessage.h"
#include "OmbrelLive/Client/Replies/KVRecord.h"
#include "OmbrelLive/Core/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive
{
class ChallengeGetDataToValidateReplyMsgHandler
{
public:
    // The result type until a message has been processed.
    static constexpr int32_t kUnprocessedResultType = 4;

    Result Process(const ReceivedMessage& message);

    const std::string& GetAppName() const { return m_appName; }
    const std::string& GetChallengeKeyName() const { return m_challengeKeyName; }
    int32_t GetResultType() const { return m_resultType; }
    KVRecord GetKeyRecord() const { return m_keyRecord; }
    uint32_t GetPostDate() const { return m_postDate; }
    uint32_t GetRequestID() const { return m_requestId; }
    uint64_t GetValidateID() const { return m_validateId; }
    // Swaps the records with the caller's vector.
    void TakeRecords(std::vector<KVRecord>& out) { m_records.swap(out); }

private:
    std::string m_appName;
    std::string m_challengeKeyName;
    std::vector<uint8_t> m_metadataTable;
    std::vector<uint8_t> m_stringTable;
    KVRecord m_keyRecord;
    std::vector<KVRecord> m_records;
    uint64_t m_validateId = 0;
    uint32_t m_postDate = 0;
    uint32_t m_requestId = 0;
    uint32_t m_keyMetadataOffset = 0;
    uint32_t m_keyMetadataSize = 0;
    int32_t m_resultType = kUnprocessedResultType;
    bool m_processed = false;
};
} // namespace OmbrelLive
