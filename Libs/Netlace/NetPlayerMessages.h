#pragma once
// The two player-list messages the player manager sends: the version announcement that
// completes a join (1208) and the host's grant of a slot change (1262).
#include "Netlace/FNetMessage.h"

#include <string>

class NetRegister final : public FNetMessage
{
public:
    explicit NetRegister(std::string version = GetVersion());
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    // Marks the sender's version as registered; a host kicks a sender of another version.
    void Handle(FNetSession* session) override;

    // The library's version text, "UNKNOWN VERSION" until the application sets its own.
    static const std::string& GetVersion();
    static void SetVersion(const char* version);

    std::string m_strVersion;
};

class NetChangePlayerId final : public FNetMessage
{
public:
    NetChangePlayerId(int32_t newID = -1, int32_t oldID = -1);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    int32_t m_iNewID;
    int32_t m_iOldID;
};
