/*
 * Builds a temporary folder tree, moves the process into it and moves back before deleting it, so
 * that code using relative paths meets the tree's files. The free functions turn a database or a
 * query's column into text for comparison. The working folder belongs to the whole process, so
 * trees that live at the same time must be destroyed in reverse order.
 */
#include "RunTree.h"

#include "DatabaseTestSupport.h"

#include "Database/Database.h"
#include "Platform/Utf.h"

#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <unistd.h>

namespace DatabaseTests
{
RunTree::RunTree() : m_root(MakeTempFolder())
{
    char previous[PATH_MAX];
    if (getcwd(previous, sizeof previous))
        m_previous = previous;
    std::system(
        ("mkdir -p '" + m_root + "/Game/Bin/Linux' '" + m_root + "/Game/Assets' '" + m_root + "/Documents/Cache'")
            .c_str());
    if (chdir((m_root + "/Game/Bin/Linux").c_str()) != 0)
        std::abort();
}

RunTree::~RunTree()
{
    // An empty m_previous means getcwd failed, and then there is nowhere to return to. Leaving
    // comes before the removal, since the working folder lies inside the tree.
    if (!m_previous.empty() && chdir(m_previous.c_str()) != 0)
        std::abort();
    RemoveFolder(m_root);
}

std::u16string RunTree::Documents16() const
{
    return Platform::Utf8ToUtf16(Documents());
}

void RunTree::CopyContent(const std::string& from, const std::string& relative) const
{
    const std::string to = Assets() + "/" + relative;
    // The "/." makes cp take the folder's content, hidden files included, and not the folder
    // itself.
    std::system(("mkdir -p '" + to + "' && cp -R '" + from + "/.' '" + to + "'").c_str());
}

void RunTree::Write(const std::string& relative, const std::string& text) const
{
    const std::string path = Assets() + "/" + relative;
    std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
    std::ofstream(path, std::ios::binary) << text;
}

void RunTree::Remove(const std::string& relative) const
{
    RemoveFolder(Assets() + "/" + relative);
}

std::string ContentFolder(const char* name)
{
    return std::string(DATABASE_TEST_CONTENT) + "/" + name;
}

std::string Dump(Database::IDatabaseConnection1* connection, const std::string& scratchFolder)
{
    // Numbers the files dump1, dump2 and so on, so that two dumps in one folder do not share a
    // name.
    static int serial = 0;
    const std::string file = scratchFolder + "/dump" + std::to_string(++serial) + ".sqlite";
    Database::IDatabaseConnection1* target =
        Database::CreateConnection(file.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
    if (!target)
        return "<cannot open>";
    const bool copied = connection && connection->BackupTo(target);
    // The copy is closed before the shell opens the same file.
    target->Release();
    const std::string dump = copied ? ShellQuery(file, ".dump") : "<cannot copy>";
    std::remove(file.c_str());
    return dump;
}

std::string Column(Database::IDatabaseConnection1* connection, const char* sql)
{
    Database::DatabaseQuery* query = connection ? connection->Prepare(sql) : nullptr;
    if (!query)
        return "<error>";
    std::string out;
    while (query->Step())
    {
        if (!out.empty())
            out += ",";
        const char* text = query->GetColumnText(0);
        out += text ? text : "NULL";
    }
    query->Release();
    return out;
}
} // namespace DatabaseTests
