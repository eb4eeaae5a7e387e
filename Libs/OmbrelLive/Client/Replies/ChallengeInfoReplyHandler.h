#pragma once
// Unpacks the reply to a challenge-information query: the request id, the application name
// and, per challenge, its name, values and key/value records.
#include "OmbrelLive/Client/ReceivedMessage.h"
#include "OmbrelLive/Client/Replies/KVRecord.h"
#include "OmbrelLive/Core/Result.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace OmbrelLive
{
class ChallengeInfoReplyHandler
{
public:
    struct Challenge
    {
        std::string name;
        uint64_t value64 = 0;
        uint32_t values[3] = {};
        std::vector<KVRecord> records;
    };

    // Challenges are appended only once every read has succeeded.
    Result Process(const ReceivedMessage& message);

    const std::string& GetAppName() const { return m_appName; }
    uint32_t GetRequestID() const { return m_requestId; }
    const std::list<Challenge>& GetChallenges() const { return m_challenges; }

private:
    std::vector<uint8_t> m_stringTable;
    std::vector<uint8_t> m_metadataTable;
    uint32_t m_requestId = 0;
    std::string m_appName;
    std::list<Challenge> m_challenges;
};
} // namespace OmbrelLive
