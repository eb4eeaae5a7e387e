#pragma once
// A whole preprocessing run over a source held in a heap copy without slack (so the
// sanitizer sees any read past its end), with the tokens and messages it produced.
#include "CPreprocessor/Tests/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace CPreprocessorTest
{

struct RunResult
{
    bool ok = false;
    std::vector<std::string> tokens;      // "text@line"
    std::vector<std::string> plainTokens; // text alone
    std::vector<std::string> messages;    // "E file(line) text" or "W file(line) text"
};

struct RunInputs
{
    std::vector<CPreprocessor::PredefinedSymbol> symbols;
    CPreprocessor::IncludeHandler* angle = nullptr;
    CPreprocessor::IncludeHandler* quote = nullptr;
    const char* fileName = "main.vyk";
    Platform::Allocator* allocator = nullptr;
};

inline std::string MessageText(const Message& m)
{
    return std::string(m.error ? "E " : "W ") + m.file + "(" + std::to_string(m.line) + ") " + m.text;
}

inline RunResult RunPreprocessor(const std::string& source, const RunInputs& inputs = {})
{
    // Exactly the text and its terminator.
    char* text = static_cast<char*>(std::malloc(source.size() + 1));
    std::memcpy(text, source.data(), source.size());
    text[source.size()] = 0;

    RecordingReporter reporter;
    PooledList output;
    CPreprocessor::MemoryPool strings;
    strings.Init(nullptr);
    RunResult result;
    result.ok = CPreprocessor::Preprocess(text, source.size(), inputs.fileName, &output.list, &strings,
                                          inputs.allocator, &reporter, inputs.angle, inputs.quote,
                                          inputs.symbols.data(), static_cast<uint32_t>(inputs.symbols.size()));
    std::free(text); // the tokens live in the string arena now
    for (CPreprocessor::TokenIterator it = output.list.Begin(); it != output.list.End(); ++it)
    {
        result.plainTokens.push_back(Text(*it));
        result.tokens.push_back(Text(*it) + "@" + std::to_string(it->m_nLine));
    }
    for (const Message& m : reporter.messages)
        result.messages.push_back(MessageText(m));
    strings.Release();
    return result;
}

// A fresh folder of source files, removed with everything in it.
class SourceTree
{
public:
    SourceTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cpp-tree-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
    }
    ~SourceTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    SourceTree(const SourceTree&) = delete;
    SourceTree& operator=(const SourceTree&) = delete;

    std::string Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

private:
    std::filesystem::path m_root;
};

} // namespace CPreprocessorTest
