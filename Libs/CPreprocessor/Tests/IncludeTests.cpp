// #include through the default handler: the search order, the two forms, the failures,
// the cache of included texts and the depth limit.
#include "CPreprocessor/Tests/PreprocessSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace IncludeTests
{
using CPreprocessorTest::RunInputs;
using CPreprocessorTest::RunPreprocessor;
using CPreprocessorTest::SourceTree;
using Strings = std::vector<std::string>;

// Forwards to a default handler and counts what it opened and closed.
class CountingHandler final : public CPreprocessor::IncludeHandler
{
public:
    bool FindFile(CPreprocessor::TextOutput& scratch, const char* nameBegin, const char* nameEnd,
                  const char* includingFile) override
    {
        return inner.FindFile(scratch, nameBegin, nameEnd, includingFile);
    }
    char* OpenFile(const char* path, uint64_t& length) override
    {
        // Counted before the call is passed on, so an attempt that fails counts too.
        ++opens;
        return inner.OpenFile(path, length);
    }
    void CloseFile(const char* path, char* text) override
    {
        ++closes;
        inner.CloseFile(path, text);
    }
    // Public because the tests call Init on it directly; the wrapper has no settings of its own.
    CPreprocessor::DefaultIncludeHandler inner;
    int opens = 0;
    int closes = 0;
};

// One #include line with the search setting it runs under and what must come of it.
struct SearchCase
{
    const char* label;
    std::string line;
    // Handed to Init: whether the folder of the including file is searched before the listed
    // folders.
    bool searchLocalFirst;
    Strings tokens;
    Strings messages; // "@" stands for the tree's root
    bool ok;
};

TEST(Includes, SearchOrderFormsAndFailures)
{
    // The three files named h.vyk hold different words, so the token that comes out tells which
    // folder was used.
    SourceTree tree;
    tree.Write("src/h.vyk", "local");
    tree.Write("first/h.vyk", "first");
    tree.Write("second/h.vyk", "second");
    tree.Write("second/only2.vyk", "only2");
    tree.Write("first/sub/deep.vyk", "#include \"h.vyk\"\ndeep"); // its own folder first
    tree.Write("first/win.vyk", "win");
    // A folder with the name of a file: the search finds it but opening it fails, which gives
    // another message than a missing file.
    std::filesystem::create_directories(tree.Path("first/folder.vyk"));
    // This file is not written to the tree. The text comes from the case, and the path serves for
    // the local search and as the name in messages.
    const std::string main = tree.Path("src/main.vyk");
    const std::string first = tree.Path("first");
    const std::string second = tree.Path("second");
    // The array points into the two strings above, which therefore have to outlive the runs.
    const char* folders[] = {first.c_str(), second.c_str()};

    // With the local search off, the h.vyk that deep.vyk includes comes from the first folder,
    // hence the token first before deep. The name with backslashes goes down into sub and back up
    // to win.vyk; the folder exists because deep.vyk was written there.
    const SearchCase cases[] = {
        {"quote form, the including file's folder first", "#include \"h.vyk\"", true, {"local"}, {}, true},
        {"angle form, the same handler", "#include <h.vyk>", true, {"local"}, {}, true},
        {"without the local search the folders in order", "#include \"h.vyk\"", false, {"first"}, {}, true},
        {"second folder", "#include <only2.vyk>", true, {"only2"}, {}, true},
        {"an included file searches its own folder", "#include \"sub/deep.vyk\"", false, {"first", "deep"}, {}, true},
        {"backslashes separate too", "#include \"sub\\\\..\\\\win.vyk\"", false, {"win"}, {}, true},
        {"blanks before the name", "#include    \"h.vyk\"", true, {"local"}, {}, true},
        {"trailing tokens warn",
         "#include \"h.vyk\" junk",
         true,
         {"local"},
         {"W " + main + "(1) Ignoring unexpected tokens following #include directive."},
         true},
        {"missing file", "#include \"none.vyk\"", true, {}, {"E " + main + "(1) Could not find #include file."}, false},
        {"names are matched in their case",
         "#include \"H.vyk\"",
         true,
         {},
         {"E " + main + "(1) Could not find #include file."},
         false},
        {"missing closing character",
         "#include \"h.vyk",
         true,
         {},
         {"E " + main + "(1) Missing closing '>' or '\"' in #include directive."},
         false},
        {"missing closing angle",
         "#include <h.vyk\"",
         true,
         {},
         {"E " + main + "(1) Missing closing '>' or '\"' in #include directive."},
         false},
        {"no opening character",
         "#include h.vyk",
         true,
         {},
         {"E " + main + "(1) Expected '<' or '\"' in #include\n"},
         false},
        {"a directory",
         "#include \"folder.vyk\"",
         false,
         {},
         {"E " + main + "(1) Errors occurred while opening #include file."},
         false},
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The search order is a setting of the handler, so each case makes a new one. It serves
        // both forms, which is why the angle form finds the local file as well.
        CPreprocessor::DefaultIncludeHandler handler;
        handler.Init(folders, 2, c.searchLocalFirst);
        RunInputs inputs;
        inputs.angle = inputs.quote = &handler;
        inputs.fileName = main.c_str();
        const CPreprocessorTest::RunResult result = RunPreprocessor(c.line + "\n", inputs);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.plainTokens, c.tokens);
        EXPECT_EQ(result.messages, c.messages);
    }
}

TEST(Includes, EachFormUsesItsOwnHandlerAndNeedsOne)
{
    SourceTree tree;
    // Both files have the same name, so the token shows which of the two handlers found it.
    tree.Write("a/x.vyk", "from_angle");
    tree.Write("q/x.vyk", "from_quote");
    const std::string a = tree.Path("a");
    const std::string q = tree.Path("q");
    const char* angleFolders[] = {a.c_str()};
    const char* quoteFolders[] = {q.c_str()};
    CPreprocessor::DefaultIncludeHandler angle;
    angle.Init(angleFolders, 1, false);
    CPreprocessor::DefaultIncludeHandler quote;
    quote.Init(quoteFolders, 1, false);

    RunInputs inputs;
    inputs.angle = &angle;
    inputs.quote = &quote;
    CPreprocessorTest::RunResult result = RunPreprocessor("#include <x.vyk>\n#include \"x.vyk\"\n", inputs);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.plainTokens, (Strings{"from_angle", "from_quote"}));

    // The quote handler stays set, so the error also shows that the angle form does not fall back
    // to it.
    inputs.angle = nullptr;
    result = RunPreprocessor("#include <x.vyk>\n", inputs);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, (Strings{"E main.vyk(1) #include encountered, but no include handler was provided."}));
}

TEST(Includes, FileIncludedTwiceIsReadOnceAndGivesTheSameTokens)
{
    SourceTree tree;
    // Comments, CRLF and a continuation: the second inclusion reads the prepared text, and
    // the lines after a continuation are numbered one lower there.
    const std::string header =
        tree.Write("h.vyk", "#ifndef SEEN\n#define SEEN\none /* c */\r\n#endif\ntwo \\\nthree\nfour\n");
    const std::string folder = tree.Path("");
    const char* folders[] = {folder.c_str()};
    CountingHandler handler;
    handler.inner.Init(folders, 1, false);
    RunInputs inputs;
    inputs.quote = &handler;
    const CPreprocessorTest::RunResult result =
        RunPreprocessor("#include \"h.vyk\"\nmid\n#include \"h.vyk\"\n", inputs);
    ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.messages);
    EXPECT_EQ(result.tokens, (Strings{"one@3", "two@5", "three@5", "four@7", "mid@2", "two@5", "three@5", "four@6"}));
    // Two inclusions with one open and one close: the second did not go back to the handler, and
    // the text of the first was handed back.
    EXPECT_EQ(handler.opens, 1);
    EXPECT_EQ(handler.closes, 1);
}

TEST(Includes, ErrorInAnIncludedFileNamesThatFileAndTheIncluderResumes)
{
    SourceTree tree;
    const std::string header = tree.Write("inc/bad.vyk", "ok\n#define Y\n\n0x\n");
    tree.Write("inc/good.vyk", "#line 50\ng\n#ifdef NEVER\n");
    const std::string folder = tree.Path("inc");
    const char* folders[] = {folder.c_str()};
    CPreprocessor::DefaultIncludeHandler handler;
    handler.Init(folders, 1, false);
    RunInputs inputs;
    inputs.quote = &handler;

    CPreprocessorTest::RunResult result = RunPreprocessor("a\n#include \"bad.vyk\"\nb", inputs);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, (Strings{"E " + header + "(4) Malformed hex literal"}));
    // The error ends the whole run, so b after the #include does not come out.
    EXPECT_EQ(result.plainTokens, (Strings{"a", "ok"}));

    // An included file has its own #line offset and cannot leave a conditional open for
    // its includer.
    tree.Write("inc/good.vyk", "#line 50\ng\n");
    result = RunPreprocessor("#ifdef X\n#else\n#include \"good.vyk\"\n#endif\nafter", inputs);
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.messages);
    EXPECT_EQ(result.tokens, (Strings{"g@50", "after@5"}));
}

TEST(Includes, SelfIncludeStopsAtTheDepthLimitWithoutACrash)
{
    SourceTree tree;
    const std::string self = tree.Write("self.vyk", "x\n#include \"self.vyk\"\n");
    const std::string folder = tree.Path("");
    const char* folders[] = {folder.c_str()};
    CountingHandler handler;
    handler.inner.Init(folders, 1, true);
    RunInputs inputs;
    inputs.quote = &handler;
    // The main text has the same content and name as the file, so every level looks alike and the
    // error names the same path at whatever depth it arises.
    inputs.fileName = self.c_str();

    const CPreprocessorTest::RunResult result = RunPreprocessor("x\n#include \"self.vyk\"\n", inputs);
    EXPECT_FALSE(result.ok);
    // The main text, then 1,025 nested inclusions; the next one is refused.
    EXPECT_EQ(result.plainTokens.size(), 1u + CPreprocessor::kMaxIncludeDepth + 1);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "E " + self + "(2) #include depth limit reached. Probable recursive include.");
    // The main text was passed in as a string, so the single open belongs to the first inclusion.
    EXPECT_EQ(handler.opens, 1) << "every level reads the cached text";
}

} // namespace IncludeTests

namespace IncludeTests
{

// Carries the inputs into the thread and the result back, since a thread entry takes a single
// pointer.
struct DeepRun
{
    CPreprocessorTest::RunInputs inputs;
    std::string source;
    CPreprocessorTest::RunResult result;
};

void* RunDeep(void* argument)
{
    // The result is stored in the struct, so the caller must keep it, and the handler its inputs
    // point to, alive until the thread is done.
    auto* run = static_cast<DeepRun*>(argument);
    run->result = RunPreprocessor(run->source, run->inputs);
    return nullptr;
}

TEST(Includes, SmallThreadStackEndsNestingEarlierWithTheSameError)
{
    SourceTree tree;
    const std::string self = tree.Write("self.vyk", "x\n#include \"self.vyk\"\n");
    const std::string folder = tree.Path("");
    const char* folders[] = {folder.c_str()};
    CPreprocessor::DefaultIncludeHandler handler;
    handler.Init(folders, 1, false);
    DeepRun run;
    run.inputs.quote = &handler;
    // The main text has no token of its own, so the number of tokens equals the number of
    // inclusions reached.
    run.source = "#include \"self.vyk\"\n";

    ASSERT_TRUE(CPreprocessorTest::RunWithStackRoom(RunDeep, &run, 512 * 1024));
    EXPECT_FALSE(run.result.ok);
    // The same message as at the depth limit, so the text alone does not tell which of the two
    // stopped the run; the counts below do.
    EXPECT_EQ(run.result.messages,
              (Strings{"E " + self + "(2) #include depth limit reached. Probable recursive include."}));
    // Nesting must still work on a small stack, not be refused at the first levels.
    EXPECT_GT(run.result.plainTokens.size(), 10u);
    // Stopping at the depth limit would give 1,025 tokens here. Fewer means that the stack check
    // came first.
    EXPECT_LT(run.result.plainTokens.size(), CPreprocessor::kMaxIncludeDepth + 1u);
    // Printed and not compared, because the exact number depends on the frame sizes of the build.
    std::printf("levels reached on a 512 KiB stack: %zu\n", run.result.plainTokens.size());
}

} // namespace IncludeTests

namespace IncludeTests
{

TEST(Includes, FileWithoutAFolderSearchesTheWorkingFolderNotTheRoot)
{
    SourceTree tree;
    tree.Write("beside.vyk", "beside");
    // The working folder belongs to the whole process, so it is kept here and put back before the
    // checks.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path(""));
    CPreprocessor::DefaultIncludeHandler handler;
    // With no folders listed, the local search is the one way to find the file.
    handler.Init(nullptr, 0, true);
    RunInputs inputs;
    inputs.quote = &handler;
    // A name without a folder part. Putting a slash after the empty folder would look for
    // /beside.vyk at the root instead of in the working folder.
    inputs.fileName = "main.vyk";
    const CPreprocessorTest::RunResult result = RunPreprocessor("#include \"beside.vyk\"\n", inputs);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.messages);
    EXPECT_EQ(result.plainTokens, (Strings{"beside"}));
}

} // namespace IncludeTests

namespace IncludeTests
{

TEST(Includes, BackslashesInTheIncludingPathSeparateFolders)
{
    SourceTree tree;
    tree.Write("src/h.vyk", "local");
    std::string main = tree.Path("src/main.vyk");
    // Leaves no forward slash in the path, so the folder can be found only by cutting at a
    // backslash.
    for (char& c : main)
        if (c == '/')
            c = '\\';
    CPreprocessor::DefaultIncludeHandler handler;
    // No folders are listed, so the token local can come only from the folder taken out of the
    // rewritten path.
    handler.Init(nullptr, 0, true);
    RunInputs inputs;
    inputs.quote = &handler;
    inputs.fileName = main.c_str();
    const CPreprocessorTest::RunResult result = RunPreprocessor("#include \"h.vyk\"\n", inputs);
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.messages);
    EXPECT_EQ(result.plainTokens, (Strings{"local"}));
}

} // namespace IncludeTests
