#include "App/Tuner/TunerConnection.h"

#include <cstring>

#include "App/Tuner/TunerMessage.h"
#include "Network/Socket.h"
#include "Network/SocketRegistry.h"
#include "Platform/Log.h"

namespace
{

void FormatAddress(uint32_t address, char (&text)[16])
{
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
}

} // namespace

TunerConnection::TunerConnection(const char* name, TunerPeerPolicy policy)
    : m_pName(name ? name : "Tuner"), m_Policy(std::move(policy))
{
}

// The socket is released, not closed: the network layer keeps it until a last notice is
// sent, then closes it.
TunerConnection::~TunerConnection() = default;

void TunerConnection::Listen(const char* address)
{
    m_Address = address ? address : "";
    m_Socket = Network::CreateSocket();
    m_fAcceptTimer = 99.9f;
    m_bPeer = false;
    m_bPartial = false;
    m_bAuthenticated = false;
    m_bRelistenPending = false;
    m_uRemaining = 0;
    if (!m_Socket->Bind(m_Address.c_str()) || !m_Socket->Listen())
        Platform::LogLinePrintf(u"Engine.log", " %s: cannot listen on %s\r\n", m_pName, m_Address.c_str());
}

void TunerConnection::Relisten()
{
    if (m_Socket)
        m_Socket->Close();
    Listen(m_Address.c_str());
}

void TunerConnection::Close()
{
    if (m_Socket)
        m_Socket->Close();
    m_Socket.reset();
    m_bPeer = false;
    m_bPartial = false;
    m_uRemaining = 0;
    m_bRelistenPending = true;
}

void TunerConnection::OnPeerAccepted()
{
    m_bPeer = true;
    m_uPeerAddress = 0;
    m_Socket->GetPeerAddress(m_uPeerAddress);
    const bool remote = m_bPeersRemoteForTests || m_Policy.NeedsAuthentication(m_uPeerAddress);
    m_bAuthenticated = !remote;
    char text[16];
    FormatAddress(m_uPeerAddress, text);
    Platform::LogLinePrintf(u"Engine.log", " %s: peer %s connected%s\r\n", m_pName, text,
                            remote ? " (must authenticate)" : "");
}

bool TunerConnection::Update(float elapsedSeconds, TunerMessage& request)
{
    if (!m_Socket)
    {
        // A CLOSE request only ends the current peer.
        if (m_bRelistenPending)
            Listen(m_Address.c_str());
        return false;
    }
    if (m_Socket->IsConnected())
    {
        if (!m_bPeer)
            OnPeerAccepted();
        return Receive(request);
    }
    if (!m_bPeer)
    {
        if (m_fAcceptTimer > kAcceptInterval)
        {
            m_Socket->Accept();
            m_fAcceptTimer = 0.0f;
        }
        else
            m_fAcceptTimer += elapsedSeconds;
        return false;
    }
    Relisten(); // the peer went away
    return false;
}

bool TunerConnection::Receive(TunerMessage& request)
{
    if (!m_Socket || !m_bPeer || m_Socket->BytesAvailable() == 0)
        return false;
    if (m_bPartial)
    {
        const uint32_t have = static_cast<uint32_t>(request.GetWireSize()) - m_uRemaining;
        uint32_t count = 0;
        m_Socket->Read(request.GetPayload() - TunerMessage::kHeaderSize + have, m_uRemaining, &count);
        m_uRemaining -= count;
        if (m_uRemaining == 0)
        {
            m_bPartial = false;
            request.GetPayload()[request.GetPayloadLength()] = 0;
        }
        return true;
    }
    request.SetHeader(0, request.GetTag());
    m_uRemaining = 0;
    uint8_t header[TunerMessage::kHeaderSize];
    uint32_t peeked = 0;
    if (!m_Socket->Peek(header, sizeof header, &peeked) || peeked < sizeof header)
        return false;
    uint32_t length = 0;
    int32_t tag = 0;
    TunerMessage::ReadHeader(header, length, tag);
    if (!request.ReserveIncoming(length))
    {
        Platform::LogLinePrintf(u"Engine.log", " %s: request of %u bytes refused, dropping the peer\r\n", m_pName,
                                length);
        Relisten();
        return false;
    }
    const uint32_t total = length + TunerMessage::kHeaderSize;
    uint32_t count = 0;
    m_Socket->Read(request.GetPayload() - TunerMessage::kHeaderSize, total, &count);
    m_uRemaining = total - count;
    if (m_uRemaining == 0)
        request.GetPayload()[length] = 0;
    else
        m_bPartial = true;
    return true;
}

void TunerConnection::Send(const TunerMessage& message)
{
    if (m_Socket)
        m_Socket->Send(message.GetWire(), static_cast<uint32_t>(message.GetWireSize()));
}

bool TunerConnection::Admit(const TunerMessage& request, TunerMessage& reply)
{
    if (m_bAuthenticated)
        return true;
    const char* text = reinterpret_cast<const char*>(request.GetPayload());
    const size_t length = strnlen(text, request.GetPayloadLength());
    char address[16];
    FormatAddress(m_uPeerAddress, address);
    if (m_Policy.Authenticates(text, length))
    {
        m_bAuthenticated = true;
        Platform::LogLinePrintf(u"Engine.log", " %s: peer %s authenticated\r\n", m_pName, address);
        reply.Reset(request.GetTag(), 0x20000);
        reply.AppendString("AUTH:OK");
        Send(reply);
        return false;
    }
    Platform::LogLinePrintf(u"Engine.log", " %s: peer %s refused (no authentication)\r\n", m_pName, address);
    Relisten();
    return false;
}
