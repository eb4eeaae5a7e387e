#pragma once
// The gameplay database's way to the gameplay library: hands the connection to the game
// context (context 64, creating the context when a library is loaded) and asks the
// context's check of it (context 65). Without a library both answer "no context".
#include "Database/GameplayContextLink.h"

class GameCoreDatabaseLink final : public GameplayContextLink
{
public:
    // The one link of the process (never destroyed).
    static GameCoreDatabaseLink& Get();

    bool HandOver(Database::IDatabaseConnection1* connection) override;
    bool Check(Database::IDatabaseConnection1* connection, bool& hasContext) override;
};
