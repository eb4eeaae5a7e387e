/*
 * Checks which documents folder wins for given environment variables, and that the host derives
 * the same product folder from it. The environment is shared by the whole process, so each change
 * goes through a ScopedEnv, whose destructor puts the old value back.
 */
#include "App/Benchmark/UserFolders.h"
#include "AppHost/MachineFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Restores one environment variable when the test ends.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name))
        {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Kept as a pointer, not a copy: the name must outlive the object, as the string literals here
    // do.
    const char* m_name;
    // Tells a variable that was unset from one set to an empty string; the destructor unsets only
    // the former.
    bool m_had = false;
    std::string m_old;
};
} // namespace

TEST(UserFolders, DocumentsFolderPrefersXdgThenHome)
{
    {
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", "/tmp/xdg-docs");
        ScopedEnv home("HOME", "/tmp/home-without-config");
        EXPECT_EQ(App::GetUserDocumentsFolder(), "/tmp/xdg-docs");
    }
    {
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
        ScopedEnv home("HOME", "/tmp/home-without-config");
        EXPECT_EQ(App::GetUserDocumentsFolder(), "/tmp/home-without-config/Documents");
        EXPECT_EQ(App::GetProductFolder(), "/tmp/home-without-config/Documents/My Games/Aurevant VI");
    }
}

// The host keeps earlier logs only inside the product folder it knows: it must be the
// folder the application writes into.
TEST(UserFolders, HostKnowsTheSameProductFolder)
{
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", "/tmp/xdg-docs");
    AppHost::MachineInfo machine{};
    const std::u16string documents = u"/tmp/xdg-docs";
    std::copy(documents.begin(), documents.end(), machine.documentsFolder);
    EXPECT_EQ(AppHost::GetProductFolder(machine), App::GetProductFolder());
    EXPECT_TRUE(AppHost::IsInsideFolder(App::GetProductFolder() + "/Logs", AppHost::GetProductFolder(machine)));
}
