#pragma once
// Base of a session: the ids that link it to its lobby and secure session, and the
// application's callbacks, which the session owns.
#include <cstdint>
#include <memory>

class FNetSessionCallbacks;
class FNetLobbyIFace;

class FNetSessionIFace
{
public:
    FNetSessionIFace(int32_t sessionID, FNetSessionCallbacks* callbacks);
    virtual ~FNetSessionIFace();
    FNetSessionIFace(const FNetSessionIFace&) = delete;
    FNetSessionIFace& operator=(const FNetSessionIFace&) = delete;

    // A new session; the callbacks learn it through their m_pSession.
    static FNetSessionIFace* Create(int32_t sessionID, FNetSessionCallbacks* callbacks);

    FNetLobbyIFace* GetLobby() const;
    FNetSessionCallbacks* GetCallbacks() const { return m_pCallbacks.get(); }
    // No operation of this program files a secure session.
    virtual bool HasSecureSession() const { return false; }

    int32_t m_iSessionID;
    int32_t m_iLobbyID = -1;
    int32_t m_iSecureSessionID = -1;
    std::unique_ptr<FNetSessionCallbacks> m_pCallbacks;
};
