#pragma once
// Shared by the modding tests: a temporary folder, a logger that records the framework's lines,
// a capture of "Database.log", bootstrap databases built from the shipped Modding.sql, and the
// sqlite3 shell as an independent reader of "Mods.sqlite".
#include "Database/DatabaseLogTarget.h"
#include "Modding/Interfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Modding
{
class Framework;
}

namespace ModdingTests
{
struct LogLine
{
    int32_t level;
    std::string text;
    bool operator==(const LogLine& other) const { return level == other.level && text == other.text; }
};
std::ostream& operator<<(std::ostream& out, const LogLine& line);

using LogLines = std::vector<LogLine>;

// Writes into a list the test keeps (the framework owns and destroys the logger).
class RecordingLogger final : public Modding::ILogger
{
public:
    explicit RecordingLogger(std::shared_ptr<LogLines> lines) : m_lines(std::move(lines)) {}
    void Log(const char* text, int32_t level) override { m_lines->push_back({level, text ? text : ""}); }

private:
    std::shared_ptr<LogLines> m_lines;
};

class DatabaseLogCapture final : public DatabaseLogTarget
{
public:
    DatabaseLogCapture() { DatabaseLogTarget::Install(this); }
    ~DatabaseLogCapture() override { DatabaseLogTarget::Install(nullptr); }
    void Register(uint32_t, const char*, uint32_t, const char*) override {}
    bool Write(uint32_t, const char* line) override
    {
        lines.push_back(line ? line : "");
        return true;
    }
    int Count(const std::string& text) const;

    std::vector<std::string> lines;
};

// A localization service answering from a table of {mod row id, locale, tag} -> text.
class FakeLocalization final : public Modding::LocalizationService
{
public:
    struct Text
    {
        uint32_t modRowId;
        std::string locale, tag, text;
    };
    explicit FakeLocalization(std::vector<Text> texts, bool initializes = true)
        : m_texts(std::move(texts)), m_initializes(initializes)
    {
    }
    bool Initialize(Modding::IFramework*) override { return m_initializes; }
    bool Shutdown() override { return true; }
    bool GetCurrentLanguage(std::string& language) override;
    bool MakeLocalizedBundle(uint32_t, std::string&) override { return false; }
    bool HasLocalizedText(uint32_t modRowId, const char* locale, const char* tag) override;
    bool HasLocalizedTextAnyLocale(uint32_t, const char*) override { return false; }
    bool GetLocalizedText(uint32_t modRowId, const char* locale, const char* tag, std::string& text) override;
    bool GetLocalizedTextCurrentLanguage(uint32_t, const char*, std::string&) override { return false; }
    bool TranslateForLocale(uint32_t, const char*, std::string&) override { return false; }
    bool TranslateTag(uint32_t, std::string&) override { return false; }

private:
    std::vector<Text> m_texts;
    bool m_initializes;
};

// An association service that only initializes.
class FakeAssociation final : public Modding::ModAssociationService
{
public:
    bool Initialize(Modding::IFramework*) override { return true; }
    bool Shutdown() override { return true; }
    int32_t CheckModSet(const Modding::RowIdList&, Modding::ModRelationshipList*,
                        Modding::ModRelationshipList*) override
    {
        return 0;
    }
    void SortByDependencies(Modding::RowIdList& ordered, const Modding::RowIdList& mods) override { ordered = mods; }
    bool GetDependencies(uint32_t, Modding::ModRelationshipList&, bool) override { return true; }
    bool GetReferences(uint32_t, Modding::ModRelationshipList&, bool) override { return true; }
};

// Resolves every mod id to one fixed row.
class FakeSelection final : public Modding::ModSelectionService
{
public:
    explicit FakeSelection(uint32_t answer) : m_answer(answer) {}
    bool Initialize(Modding::IFramework*) override { return true; }
    bool Shutdown() override { return true; }
    bool Resolve(const char*, uint32_t& modRowId) override
    {
        modRowId = m_answer;
        return m_answer != 0;
    }

private:
    uint32_t m_answer;
};

std::string MakeTempFolder();
void RemoveFolder(const std::string& folder);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The sqlite3 shell's output for one SQL text ("|" between columns, a line per row).
std::string ShellQuery(const std::string& file, const std::string& sql);

// The bootstrap as the program builds it in memory: Modding.sql run with Make_Hash registered,
// then the extra SQL (to break it on purpose). Released by the caller.
Database::IDatabaseConnection1* BuildBootstrap(const std::string& extraSql = "");

// A temporary folder, the database library, a bootstrap and a framework with a recording
// logger, a file service and a properties service.
class FrameworkFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Initializes the framework on "<folder>/Mods.sqlite".
    bool Start();
    bool Has(int32_t level, const std::string& text) const;

    std::string m_folder;
    std::string m_modsPath;
    std::shared_ptr<LogLines> m_lines = std::make_shared<LogLines>();
    Database::IDatabaseConnection1* m_bootstrap = nullptr;
    Modding::Framework* m_framework = nullptr;
};
} // namespace ModdingTests
