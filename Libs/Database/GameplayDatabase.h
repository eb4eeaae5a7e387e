#pragma once
// Stand-in for the gameplay database object, replaced by the database subsystem: not opened
// at start-up (content configuration opens it).
#include "Database/ApplicationDatabase.h"

class GameplayDatabase : public ApplicationDatabase
{
public:
    GameplayDatabase() : ApplicationDatabase("Gameplay") {}
};
