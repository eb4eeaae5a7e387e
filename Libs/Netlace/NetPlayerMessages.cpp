/*
 * Carries the version check of a join and the change of a player's id. Each message writes its
 * base part and then its own fields, and Read takes them back in the same order. NetRegister
 * compares the text it received with the one process-wide version string that SetVersion changes,
 * so the application has to set its version before such messages are built or handled.
 */
#include "Netlace/NetPlayerMessages.h"

#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetWire.h"

namespace
{
std::string& VersionText()
{
    // A function-local static is built on first use, so the text exists even if a NetRegister is
    // constructed during static initialization.
    static std::string version = "UNKNOWN VERSION";
    return version;
}
} // namespace

NetRegister::NetRegister(std::string version) : FNetMessage(1208, 0), m_strVersion(std::move(version))
{
    m_bSystem = true;
}
const std::string& NetRegister::GetVersion()
{
    return VersionText();
}
void NetRegister::SetVersion(const char* version)
{
    // Null clears the text; it does not bring back the default.
    VersionText() = version ? version : "";
}
int32_t NetRegister::ToString(char* buffer, uint32_t capacity) const
{
    return NetWire::Format(buffer, capacity, "NetRegister : Version=%s, My Version=%s, From=%d", m_strVersion.c_str(),
                           GetVersion().c_str(), m_iSenderID);
}
bool NetRegister::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && NetWire::WriteString(stream, m_strVersion);
}
bool NetRegister::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    return NetWire::ReadString(stream, m_strVersion);
}
void NetRegister::Handle(FNetSession* session)
{
    if (!session)
        return;
    FNetPlayer* player = session->FindPlayer(m_iSenderID);
    if (!player)
        return;
    // Set before the versions are compared, so a sender with another version counts as registered
    // too.
    player->m_bVersionRegistered = true;
    FNetSessionCallbacks* callbacks = session->GetCallbacks();
    if (callbacks)
        callbacks->OnPlayerVersionRegistered(m_iSenderID);
    // Byte for byte, lengths included: "1.0" and "1.0 " are different builds.
    if (m_strVersion == GetVersion())
        return;
    const bool localIsHost = session->IsHost();
    // The kick removes the sender's record on this machine too.
    const std::string name = player->GetName();
    if (localIsHost)
        session->SendKicked(m_iSenderID, kNetKickVersionMismatch);
    // The host reports each mismatch it finds, while a client reports only one with the host. If
    // clients 2 and 3 differ from each other, neither tells its application.
    if (callbacks && (localIsHost || m_iSenderID == session->GetHostPlayerID()))
        callbacks->OnPlayerVersionMismatch(m_iSenderID, name, localIsHost);
}

NetChangePlayerId::NetChangePlayerId(int32_t newID, int32_t oldID)
    : FNetMessage(1262, 0), m_iNewID(newID), m_iOldID(oldID)
{
    m_bSystem = true;
}
int32_t NetChangePlayerId::ToString(char* buffer, uint32_t capacity) const
{
    return NetWire::Format(buffer, capacity, "NetChangePlayerId(newID=%d, oldID=%d", m_iNewID, m_iOldID);
}
bool NetChangePlayerId::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && NetWire::WriteI32(stream, m_iNewID) && NetWire::WriteI32(stream, m_iOldID);
}
bool NetChangePlayerId::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    NetWire::ReadI32(stream, m_iNewID);
    NetWire::ReadI32(stream, m_iOldID);
    return true;
}
void NetChangePlayerId::Handle(FNetSession* session)
{
    if (!session)
        return;
    // Valid new ids run from 0 to kNetMaxPlayers - 1, so a message left at its default of -1
    // changes nothing.
    if (FNetPlayerManager* players = session->GetPlayerManager())
        if (m_iNewID >= 0 && m_iNewID < kNetMaxPlayers)
            players->ChangePlayerID(m_iOldID, m_iNewID);
}
