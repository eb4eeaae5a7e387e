/*
 * Gives the modding tests their surroundings: temporary folders and files, an in-memory bootstrap
 * database, a fake localization table and a reader that goes through the sqlite3 shell. The
 * fixture ties these together: SetUp builds the folder, bootstrap and framework, Start initializes
 * the framework once a test has attached further services, and TearDown undoes it in an order that
 * lets it check for leaked connections.
 */
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Database/MakeHashFunction.h"
#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Modding/PropertiesService.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ModdingTests
{
std::ostream& operator<<(std::ostream& out, const LogLine& line)
{
    return out << line.level << ":" << line.text;
}

bool FakeLocalization::GetCurrentLanguage(std::string& language)
{
    language = "en_US";
    return true;
}

bool FakeLocalization::HasLocalizedText(uint32_t modRowId, const char* locale, const char* tag)
{
    std::string ignored;
    return GetLocalizedText(modRowId, locale, tag, ignored);
}

// Takes the first entry that matches on all three keys. A null locale or tag is compared as an
// empty string, and on a miss the text is left as it was.
bool FakeLocalization::GetLocalizedText(uint32_t modRowId, const char* locale, const char* tag, std::string& text)
{
    for (const Text& entry : m_texts)
        if (entry.modRowId == modRowId && entry.locale == (locale ? locale : "") && entry.tag == (tag ? tag : ""))
        {
            text = entry.text;
            return true;
        }
    return false;
}

// Counts lines that contain the text, not occurrences: a line holding it twice adds 1.
int DatabaseLogCapture::Count(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos;
    return count;
}

std::string MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "modding-test-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, so on success the pattern itself is
    // the new folder's path. Failure gives an empty string.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ignored;
    // The empty check covers a failed MakeTempFolder, and the error code overload keeps a failed
    // removal from throwing during teardown.
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuery(const std::string& file, const std::string& sql)
{
    // The SQL travels in a file beside the database, so quotes inside it need no shell escaping.
    // Standard error is merged into the output, so a failing query shows up in the test's
    // comparison.
    const std::string sqlPath = file + ".query.sql";
    WriteFile(sqlPath, sql);
    const std::string command = "sqlite3 -batch '" + file + "' < '" + sqlPath + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    std::remove(sqlPath.c_str());
    return output;
}

Database::IDatabaseConnection1* BuildBootstrap(const std::string& extraSql)
{
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, nullptr);
    if (!connection)
        return nullptr;
    RegisterMakeHash(connection);
    const std::string script = ReadFile(MODDING_BOOTSTRAP_SQL) + extraSql;
    if (!connection->ExecuteScript(script.c_str()))
    {
        // Without this the failed connection would stay open and be counted in TearDown.
        connection->Release();
        return nullptr;
    }
    return connection;
}

// A failed assertion here skips the test body, but googletest still calls TearDown, which
// therefore has to cope with null members.
void FrameworkFixture::SetUp()
{
    ASSERT_TRUE(Database::Initialize());
    m_folder = MakeTempFolder();
    ASSERT_FALSE(m_folder.empty());
    m_modsPath = m_folder + "/Mods.sqlite";
    m_bootstrap = BuildBootstrap();
    ASSERT_NE(m_bootstrap, nullptr);
    m_framework = new Modding::Framework();
    m_framework->SetLogger(new RecordingLogger(m_lines));
    m_framework->SetFileService(new Modding::FileService());
    m_framework->SetPropertiesService(new Modding::PropertiesService());
}

void FrameworkFixture::TearDown()
{
    // The framework was given the bootstrap, so it goes before the bootstrap is released. The
    // count must be taken after both and before the library shuts down; the folder holding the
    // database file goes last.
    delete m_framework;
    if (m_bootstrap)
        m_bootstrap->Release();
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
    Database::Shutdown();
    RemoveFolder(m_folder);
}

bool FrameworkFixture::Start()
{
    return m_framework->Initialize(m_bootstrap, m_modsPath.c_str());
}

// Compares the whole line and its level, unlike DatabaseLogCapture::Count, which looks for a part
// of a line.
bool FrameworkFixture::Has(int32_t level, const std::string& text) const
{
    for (const LogLine& line : *m_lines)
        if (line.level == level && line.text == text)
            return true;
    return false;
}
} // namespace ModdingTests
