#pragma once
// A preprocessor run reduced to what macros need: definitions given as directive lines (the
// text after "#define"), expansion of text lines, and the messages reported.
#include "CPreprocessor/Tests/TestSupport.h"

#include <deque>
#include <string>
#include <vector>

namespace CPreprocessorTest
{

class MacroRun
{
public:
    explicit MacroRun(Platform::Allocator* allocator = nullptr)
    {
        state.Init(allocator, &reporter);
        state.m_pFileName = "main.vyk";
        state.m_nPhysicalLine = 19; // messages about the current line say 20
        pool.Init(allocator);
        line.Init(&pool);
        output.Init(&pool);
    }
    ~MacroRun()
    {
        state.Release();
        pool.Release();
    }
    MacroRun(const MacroRun&) = delete;
    MacroRun& operator=(const MacroRun&) = delete;

    // The text after "#define" on a directive line of the given line number.
    bool Define(const std::string& text, uint32_t lineNumber = 1)
    {
        const std::string& kept = texts.emplace_back(text);
        line.Clear();
        line.AppendFromText(kept.c_str(), "main.vyk", lineNumber);
        return state.DefineDirective(line.GetRange(), kept.c_str() + kept.size());
    }
    bool Undef(const std::string& text)
    {
        const std::string& kept = texts.emplace_back(text);
        line.Clear();
        line.AppendFromText(kept.c_str(), "main.vyk", 1);
        return state.UndefDirective(line.GetRange());
    }
    // Expands one text line (line number 12) into a fresh output.
    bool Expand(const std::string& text, uint32_t lineNumber = 12)
    {
        const std::string& kept = texts.emplace_back(text);
        line.Clear();
        output.Clear();
        line.AppendFromText(kept.c_str(), "main.vyk", lineNumber);
        return state.ExpandTokens(output, line.GetRange());
    }
    std::vector<std::string> Result() const { return Texts(output); }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> out;
        for (const Message& m : reporter.messages)
            out.push_back((m.error ? "error: " : "warning: ") + m.text);
        return out;
    }

    RecordingReporter reporter;
    CPreprocessor::Preprocessor state;
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList line;
    CPreprocessor::TokenList output;
    std::deque<std::string> texts; // token texts point into these
};

} // namespace CPreprocessorTest
