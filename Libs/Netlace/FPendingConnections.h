#pragma once
// The peer connections a joiner is still trying, front first: each tries the public
// address, then the private one. A failed peer is reported to the host, which relays.
#include <cstdint>
#include <deque>
#include <string>

class FNetSession;

struct FPendingAttempt
{
    int32_t m_iPlayerID = -1;
    std::string m_szPublicAddress;
    std::string m_szPrivateAddress;
    uint64_t m_steamID = 0;
    int32_t m_iConnectionID = -1; // the link being tried, -1 before the first try
    bool m_bTriedPrivate = false;
    double m_fStarted = 0.0;
};

class FPendingConnections
{
public:
    explicit FPendingConnections(FNetSession& session) : m_session(session) {}

    void ConnectToPeer(int32_t playerID, const std::string& publicAddress, const std::string& privateAddress);
    void ConnectToSteamPeer(int32_t playerID, uint64_t steamID);
    FPendingAttempt* GetCurrentAttempt() { return m_attempts.empty() ? nullptr : &m_attempts.front(); }
    FPendingAttempt* FindAttemptByConnection(int32_t connectionID);
    // Removes the front attempt; a failed one first gives the peer up (the join no longer
    // waits for it).
    void FinishCurrentAttempt(bool success);
    // The front attempt's link failed or timed out: the private address next, then the host
    // is told.
    void OnAttemptFailed();
    // Starts the front attempt when nothing is tried yet and times out a slow one.
    void Update(double now);
    size_t GetCount() const { return m_attempts.size(); }

private:
    void StartFront(double now);

    FNetSession& m_session;
    std::deque<FPendingAttempt> m_attempts;
};
