#pragma once
// Stand-in for the localization database object, replaced by the database subsystem. Its
// connection feeds the language queries and the localization library.
#include "Database/ApplicationDatabase.h"

class LocalizationDatabase : public ApplicationDatabase
{
public:
    LocalizationDatabase() : ApplicationDatabase("Localization") {}
};
