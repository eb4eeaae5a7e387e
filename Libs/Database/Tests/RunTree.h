#pragma once
// A run tree in a temporary folder, as the program sees it from its own folder:
// <root>/Game/Bin/Linux (the working folder while the tree lives), <root>/Game/Assets and a
// documents folder <root>/Documents with its Cache folder.
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

namespace DatabaseTests
{
class RunTree
{
public:
    RunTree();
    ~RunTree();
    RunTree(const RunTree&) = delete;
    RunTree& operator=(const RunTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Assets() const { return m_root + "/Game/Assets"; }
    std::string Documents() const { return m_root + "/Documents"; }
    std::u16string Documents16() const;
    // Copies the content of a folder into Assets/<relative>.
    void CopyContent(const std::string& from, const std::string& relative) const;
    // A file under Assets with the text.
    void Write(const std::string& relative, const std::string& text) const;
    void Remove(const std::string& relative) const;

private:
    std::string m_root;
    std::string m_previous;
};

// The test content folder "Tests/Content/<name>".
std::string ContentFolder(const char* name);
// The sqlite3 shell's ".dump" of a connection's database (written to a file beside the tree).
std::string Dump(Database::IDatabaseConnection1* connection, const std::string& scratchFolder);
// One column of every row of the query, joined by ",".
std::string Column(Database::IDatabaseConnection1* connection, const char* sql);
} // namespace DatabaseTests
