// Output parity with the lua5.1 interpreter, and the memory figures.
#include "LuaTestSupport.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/MemoryFigures.h"

#include <cstdio>
#include <filesystem>

namespace
{
using LuaTest::ScriptSystemTest;

// stdout of a command; false when it could not run.
bool Capture(const std::string& command, std::string& output)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    return ::pclose(pipe) == 0;
}

// Each file, run by the lua5.1 interpreter and by luahost in a script thread, prints the same
// bytes. The files avoid index 0 of ipairs, where the host differs by design.
TEST(LuaParity, SameOutputAsTheInterpreter)
{
    const std::filesystem::path folder = std::filesystem::path(LUASYSTEM_FIXTURES_DIR) / "Parity";
    std::string version;
    ASSERT_TRUE(Capture("lua5.1 -v 2>&1", version)) << "lua5.1 is missing (scripts/setup installs it)";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".lua")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        // Run both from the folder with the bare file name, so error positions read alike.
        const std::string cd = "cd '" + folder.string() + "' && ";
        const std::string name = entry.path().filename().string();
        std::string expected, actual;
        ASSERT_TRUE(Capture(cd + "lua5.1 " + name, expected));
        ASSERT_TRUE(Capture(cd + "'" LUAHOST_PATH "' " + name, actual));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(actual, expected);
        ++files;
    }
    EXPECT_GE(files, 7);
}

using MemoryFigures = ScriptSystemTest;

TEST_F(MemoryFigures, GrowFallAndKeepTheirMaximum)
{
    const uint32_t* user = LuaSystem::LuaScriptSystem::GetUserMemoryFigures();
    auto figure = [&](const char* name) {
        Run(("r = GetLuaMemoryUsage()." + std::string(name)).c_str());
        return std::stod(Global("r"));
    };
    ASSERT_TRUE(Run("collectgarbage() usage = GetLuaMemoryUsage() keys = 0 "
                    "for k, v in pairs(usage) do keys = keys + 1 assert(type(v) == 'number') end"));
    EXPECT_EQ(Global("keys"), "7");
    for (const char* name :
         {"NumRegions", "MaxUserAllocatedBytes", "CurrentUserAllocatedBytes", "CurrentAllocatedBytes",
          "CurrentReservedBytes", "CurrentOverheadBytes", "CurrentUncommitedBytes"})
    {
        ASSERT_TRUE(Run(("assert(usage." + std::string(name) + ")").c_str())) << name;
    }
    const double before = figure("CurrentUserAllocatedBytes");
    ASSERT_TRUE(Run("big = string.rep('x', 2^20)"));
    const double grown = figure("CurrentUserAllocatedBytes");
    EXPECT_GE(grown - before, 1 << 20);
    // Free the garbage of the earlier chunks, so reading the figure below does not itself
    // raise the maximum (it would, with the collector's debt at the wrong moment).
    ASSERT_TRUE(Run("collectgarbage()"));
    EXPECT_GE(user[0], user[1]);
    EXPECT_EQ(figure("MaxUserAllocatedBytes"), user[0]);
    ASSERT_TRUE(Run("big = nil collectgarbage()"));
    const double fallen = figure("CurrentUserAllocatedBytes");
    EXPECT_LT(fallen, grown - (1 << 19));
    EXPECT_GE(figure("MaxUserAllocatedBytes"), grown);

    ASSERT_TRUE(Run("CollectLuaMemoryUsage()"));
    const LuaSystem::HeapFigures& heap = LuaSystem::GetHeapFigures();
    EXPECT_EQ(heap.NumRegions, 1u);
    EXPECT_EQ(heap.CurrentReservedBytes, heap.CurrentAllocatedBytes + heap.CurrentOverheadBytes);
    EXPECT_EQ(heap.CurrentUncommitedBytes, 0u);
    EXPECT_GT(heap.CurrentAllocatedBytes, 0u);
    EXPECT_EQ(figure("CurrentAllocatedBytes"), heap.CurrentAllocatedBytes);
}
} // namespace
