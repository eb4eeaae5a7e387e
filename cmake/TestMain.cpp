// The main of every <Lib>_Tests binary. Its cases run in shards, many cases to a process, so a
// shard pays for one start of the (sanitized) program; death tests run in a fresh process.
// After each case the resets that test support registered with AUREVANT_TEST_CASE_RESET run
// (cmake/TestPch.h). The cases of a suite registered with AUREVANT_OWN_PROCESS_SUITE leave
// process-wide state behind that no reset undoes: the shard runs each of them in a child
// process of this binary, after its other cases.
#include "cmake/TestPch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace AurevantTest
{
std::vector<const char*>& OwnProcessSuites()
{
    static std::vector<const char*> suites;
    return suites;
}

std::vector<void (*)()>& CaseResets()
{
    static std::vector<void (*)()> resets;
    return resets;
}
} // namespace AurevantTest

namespace
{
// Set in the environment of the child that runs one own-process case.
constexpr const char kOwnProcessChild[] = "AUREVANT_TEST_OWN_PROCESS_CHILD";

class CaseResets final : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (void (*reset)() : AurevantTest::CaseResets())
            reset();
    }
};

// gtest's filter wildcards: '*' any text, '?' one character.
bool Matches(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return Matches(pattern + 1, name) || (*name != '\0' && Matches(pattern, name + 1));
    return *name != '\0' && (*pattern == '?' || *pattern == *name) && Matches(pattern + 1, name + 1);
}

bool MatchesAny(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    while (start <= patterns.size())
    {
        size_t end = patterns.find(':', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (Matches(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

// Whether gtest's --gtest_filter (positive patterns, then '-' and negative ones) selects name.
bool FilterSelects(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
    return MatchesAny(positive.empty() ? "*" : positive, name) &&
           !(dash != std::string::npos && MatchesAny(negative, name));
}

// The suite itself or an instantiation of it ("Prefix/Suite").
bool IsOwnProcessSuite(const char* suite)
{
    const size_t length = std::strlen(suite);
    for (const char* name : AurevantTest::OwnProcessSuites())
    {
        const size_t nameLength = std::strlen(name);
        if (length >= nameLength && std::strcmp(suite + length - nameLength, name) == 0 &&
            (length == nameLength || suite[length - nameLength - 1] == '/'))
            return true;
    }
    return false;
}

int ShardSetting(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// The own-process cases the filter selects, this shard's share of them (every total-th one).
std::vector<std::string> OwnProcessCases(const std::string& filter)
{
    const int total = ShardSetting("GTEST_TOTAL_SHARDS", 1);
    const int index = ShardSetting("GTEST_SHARD_INDEX", 0);
    std::vector<std::string> cases;
    int counter = 0;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        if (!IsOwnProcessSuite(suite.name()))
            continue;
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
            if (FilterSelects(filter, name) && counter++ % total == index)
                cases.push_back(name);
        }
    }
    return cases;
}

// Runs one case in a child process of this binary; true when it passed.
bool RunInOwnProcess(const std::string& name, int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    arguments.push_back("--gtest_filter=" + name);
    if (GTEST_FLAG_GET(also_run_disabled_tests))
        arguments.push_back("--gtest_also_run_disabled_tests");
    std::vector<char*> childArgv;
    for (std::string& argument : arguments)
        childArgv.push_back(argument.data());
    childArgv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
    {
        if (std::strncmp(*entry, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp(*entry, "GTEST_SHARD_INDEX=", 18) != 0)
            environment.push_back(*entry);
    }
    environment.push_back(std::string(kOwnProcessChild) + "=1");
    std::vector<char*> childEnvironment;
    for (std::string& entry : environment)
        childEnvironment.push_back(entry.data());
    childEnvironment.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv.data(), childEnvironment.data()) != 0)
    {
        std::fprintf(stderr, "[  FAILED  ] %s: could not start its own process\n", name.c_str());
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Test files name their fixtures from __FILE__, which the build writes as
// /proc/self/fd/AUREVANT_TEST_ROOT_FD/<path from the repository root>, the same in every clone
// (for the compiler cache). The descriptor is the repository root, opened here before any case
// runs; the programs the cases start inherit it.
void OpenSourceRoot()
{
    const int root = open(AUREVANT_TEST_SOURCE_ROOT, O_RDONLY | O_DIRECTORY);
    if (root < 0)
    {
        std::fprintf(stderr, "cannot open the source folder %s: fixtures found by __FILE__ will be missing\n",
                     AUREVANT_TEST_SOURCE_ROOT);
        return;
    }
    if (root != AUREVANT_TEST_ROOT_FD)
    {
        dup2(root, AUREVANT_TEST_ROOT_FD);
        close(root);
    }
}

bool IsDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    OpenSourceRoot();
    const bool deathTestChild = IsDeathTestChild(argc, argv);
    // A death test's child starts the binary afresh: a forked copy of a process that has run
    // other cases would inherit their threads and allocations (and report them as leaks).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseResets);

    if (deathTestChild || std::getenv(kOwnProcessChild) || GTEST_FLAG_GET(list_tests) ||
        AurevantTest::OwnProcessSuites().empty())
        return RUN_ALL_TESTS();

    const std::string filter = GTEST_FLAG_GET(filter);
    const std::vector<std::string> ownProcess = OwnProcessCases(filter);
    std::string shared = filter;
    shared += filter.find('-') == std::string::npos ? "-" : ":";
    for (const char* suite : AurevantTest::OwnProcessSuites())
        shared += std::string(suite) + ".*:*/" + suite + ".*:";
    GTEST_FLAG_SET(filter, shared);
    int result = RUN_ALL_TESTS();

    std::vector<std::string> failed;
    for (const std::string& name : ownProcess)
    {
        if (!RunInOwnProcess(name, argc, argv))
            failed.push_back(name);
    }
    if (!ownProcess.empty())
    {
        std::printf("[==========] %zu case(s) ran in a process of their own, %zu failed\n", ownProcess.size(),
                    failed.size());
        for (const std::string& name : failed)
            std::printf("[  FAILED  ] %s (own process)\n", name.c_str());
    }
    return result != 0 || !failed.empty() ? 1 : 0;
}
