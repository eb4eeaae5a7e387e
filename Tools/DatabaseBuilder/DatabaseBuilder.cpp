// Builds the program's prebuilt databases from the content staged in a run tree:
//   DatabaseBuilder <game folder>
// It works from <game folder>/Bin/Linux, as the program does, and runs the program's own
// builds, so a prebuilt file holds exactly what the program would build at open. No documents
// folder is given: no user text ends up in a prebuilt file. Each database is written under a
// temporary name and renamed into place, so an interrupted build never leaves a half-built
// file that looks finished.
#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/DatabaseLogTarget.h"
#include "Database/DatabaseLogger.h"
#include "Database/MakeHashFunction.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
// Warnings and errors of the builds go to stderr.
class StderrTarget final : public DatabaseLogTarget
{
public:
    void Register(uint32_t, const char*, uint32_t, const char*) override {}
    bool Write(uint32_t, const char* line) override
    {
        if (std::strstr(line, " Warning: ") || std::strstr(line, " ERROR: "))
            std::fprintf(stderr, "%s\n", line);
        return true;
    }
};

using Build = bool (*)(Database::IDatabaseConnection1*);

bool Configuration(Database::IDatabaseConnection1* connection)
{
    return RegisterMakeHash(connection) &&
           ContentBuilds::BuildConfiguration(connection, ContentBuilds::kConfigurationData);
}

bool Gameplay(Database::IDatabaseConnection1* connection)
{
    return RegisterMakeHash(connection) && ContentBuilds::BuildGameplay(connection, ContentBuilds::kGameplayData);
}

bool Localization(Database::IDatabaseConnection1* connection)
{
    return ContentBuilds::BuildLocalization(connection, std::u16string());
}

bool Modding(Database::IDatabaseConnection1* connection)
{
    return ContentBuilds::BuildModding(connection);
}

// Builds in memory, then writes the file with a backup (a compact file, pages of 4,096 bytes,
// which copying it back into memory needs).
bool Write(const char* name, Build build, const std::string& output)
{
    Database::IDatabaseConnection1* memory =
        Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, new DatabaseLogger(name));
    if (!memory)
        return false;
    bool ok = build(memory);
    if (!ok)
        std::fprintf(stderr, "%s: the build failed\n", name);
    const std::string temporary = output + ".tmp";
    std::remove(temporary.c_str());
    if (ok)
    {
        Database::IDatabaseConnection1* file = Database::CreateConnection(
            temporary.c_str(), Database::kReadWrite | Database::kCreate, new DatabaseLogger(name));
        ok = file && memory->BackupTo(file);
        if (file)
            file->Release();
        ok = ok && std::rename(temporary.c_str(), output.c_str()) == 0;
        if (!ok)
        {
            std::fprintf(stderr, "%s: cannot write %s\n", name, output.c_str());
            std::remove(temporary.c_str());
        }
    }
    memory->Release();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::string bin = std::string(argv[1]) + "/Bin/Linux";
    if (chdir(bin.c_str()) != 0)
    {
        std::fprintf(stderr, "%s: cannot enter the folder\n", bin.c_str());
        return 1;
    }
    StderrTarget target;
    DatabaseLogTarget::Install(&target);
    if (!Database::Initialize())
    {
        std::fprintf(stderr, "the database library does not start\n");
        return 1;
    }
    struct Output
    {
        const char* name;
        Build build;
        const char* path;
    };
    const Output outputs[] = {
        {"Configuration", &Configuration, "../../Assets/Database/Configuration.sqlite"},
        {"Gameplay", &Gameplay, "../../Assets/Database/Gameplay.sqlite"},
        {"Localization", &Localization, "../../Assets/Text/Localization.sqlite"},
        {"Modding", &Modding, "../../Assets/Database/Modding.sqlite"},
    };
    bool ok = true;
    for (const Output& output : outputs)
        ok = Write(output.name, output.build, output.path) && ok;
    Database::Shutdown();
    DatabaseLogTarget::Install(nullptr);
    return ok ? 0 : 1;
}
