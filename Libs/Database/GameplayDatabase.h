#pragma once
// The gameplay database: a shared-cache in-memory database under a URI
// ("file:gameplay-N?mode=memory&cache=shared") through which the gameplay library opens its own
// connection. Copied from the prebuilt file when the assets hold one, else built from the
// gameplay content folder on the URI connection itself; then handed to the game context.
#include <cstdint>
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

class GameplayDatabase
{
public:
    explicit GameplayDatabase(std::u16string documentsFolder = {});
    virtual ~GameplayDatabase();
    GameplayDatabase(const GameplayDatabase&) = delete;
    GameplayDatabase& operator=(const GameplayDatabase&) = delete;

    bool Open();
    // False when nothing changed since the open (the URI stays); otherwise closes, moves to the
    // next URI and opens again (copying or rebuilding).
    bool RevertToOriginal();
    // The connection's own check and, when a game context is linked, the context's.
    bool Validate();
    // Writes the database to "<documents>/Cache/DebugGameplay.sqlite", replacing it.
    bool SaveDebugCopy();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }
    const char* GetURI() const { return m_uri.c_str(); }

private:
    void FormURI();
    void TakeBackFromContext();

    Database::IDatabaseConnection1* m_connection = nullptr;
    uint8_t m_uriCounter = 0;
    int32_t m_changeCount = 0;
    std::string m_uri;
    std::u16string m_documentsFolder;
};
