#pragma once
// The logger every program database passes to its connection: writes the library's messages to
// "Database.log" as "[Name]: text", "[Name] Warning: text" or "[Name] ERROR: text".
#include "Database/Database.h"

#include <string>

class DatabaseLogger final : public Database::IDatabaseLogger
{
public:
    static constexpr uint32_t kLogId = 0x0D1C6135;

    // Null: a nameless logger ("[]: text"). Registers "Database.log" with the installed target.
    explicit DatabaseLogger(const char* name = nullptr);
    ~DatabaseLogger() override;
    // Levels 0, 1 and 2; any other level writes nothing.
    void Log(const char* message, int32_t level) override;

    const char* GetName() const { return m_name.c_str(); }

private:
    std::string m_name;
};
