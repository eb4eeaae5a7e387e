// The shader cache: keys, hits, the cache file with its ageing, hostile files, and many
// threads compiling through one cache.
#include "Platform/Hash/MD5.h"
#include "ShaderCompiler/Hlsl/ShaderCache.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ShaderCacheTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Drives a shader cache through its public calls: Init loads the cache file, Compile adds entries
// or serves them, and Shutdown writes them back for the next Init. Small helpers build pixel
// shaders that differ in one number, compile them with or without a cache, and treat the file as
// raw bytes. Two tests have python3 recompute the digests on its own and skip when it prints
// nothing. Tests that touch the file enter a temporary folder first, because the file is found
// relative to the working folder.
std::string PixelText(int variant)
{
    return "float4 main(float4 p : SV_Position) : SV_Target { return p * " + std::to_string(variant) + "; }";
}

// Copies the bytes out, so the result stays valid after the blob is released or the cache shuts
// down.
std::vector<uint8_t> BlobBytes(ID3DBlob* blob)
{
    const auto* bytes = static_cast<const uint8_t*>(blob->GetBufferPointer());
    return {bytes, bytes + blob->GetBufferSize()};
}

// Turns Compile's true-on-failure result into true-on-success. A blob that came through a cache
// stays the cache's and is not released by the tests; with a null cache the caller must release
// it.
bool CompileThrough(VYK::ShaderCache* cache, const std::string& text, ID3DBlob** code, uint32_t flags1 = 0)
{
    ID3DBlob* errors = nullptr;
    // The length counts the terminating zero, as sizeof(source) does in the key test, where the
    // digest covers that zero too.
    const bool failed = VYK::ShaderCache::Compile(cache, text.c_str(), text.size() + 1, nullptr, "main", "ps_5_0",
                                                  flags1, 0, code, &errors);
    if (errors)
        errors->Release();
    return !failed;
}

// A missing file gives an empty vector, so a test that expects content fails on its comparison or
// on at(0).
std::vector<uint8_t> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so a following
// Init sees all the bytes.
void WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns what the script prints, or an empty string when python3 cannot run, which callers take
// as the sign to skip. The script sits between single quotes in the shell command, so it may use
// only double quotes itself.
std::string RunPython(const std::string& script)
{
    std::FILE* pipe = popen(("python3 -c '" + script + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[512];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, count);
    pclose(pipe);
    return out;
}

std::string Hex(const uint8_t* digest)
{
    // 32 hex digits and the terminating zero.
    char text[33];
    Hash::MD5::ToHexString(digest, text, sizeof(text));
    return text;
}

TEST(ShaderCacheKey, FollowsTheByteOrderAndTheFlags)
{
    const char source[] = "float4 main() : SV_Target { return 0; }";
    // The key runs each name and value together without separators, so these two defines add
    // "A1BB" in front of "main" and "ps_5_0". The empty value adds nothing, and the null pair ends
    // the list. The two flag words follow as little-endian 32-bit values, then the source.
    const D3D_SHADER_MACRO defines[] = {{"A", "1"}, {"BB", ""}, {nullptr, nullptr}};
    uint8_t plain[16], compat[16], withDefines[16];
    VYK::ShaderCache::MakeKey(source, sizeof(source), nullptr, "main", "ps_5_0", 0, 0, plain);
    VYK::ShaderCache::MakeKey(source, sizeof(source), nullptr, "main", "ps_5_0", 0x1000, 0, compat);
    VYK::ShaderCache::MakeKey(source, sizeof(source), defines, "main", "ps_5_0", 0, 7, withDefines);
    EXPECT_NE(Hex(plain), Hex(compat));
    const std::string python =
        RunPython("import hashlib,struct; s=b\"float4 main() : SV_Target { return 0; }\\0\";"
                  "print(hashlib.md5(b\"mainps_5_0\"+struct.pack(\"<II\",0,0)+s).hexdigest());"
                  "print(hashlib.md5(b\"mainps_5_0\"+struct.pack(\"<II\",0x1000,0)+s).hexdigest());"
                  "print(hashlib.md5(b\"A1BBmainps_5_0\"+struct.pack(\"<II\",0,7)+s).hexdigest())");
    if (python.empty())
        GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(python, Hex(plain) + "\n" + Hex(compat) + "\n" + Hex(withDefines) + "\n");
}

TEST(ShaderCacheCompile, HitsServeTheFirstBlobAndErrorsStayOut)
{
    TemporaryWorkingFolder folder;
    VYK::ShaderCache cache;
    cache.Init();
    ID3DBlob* first = nullptr;
    ID3DBlob* again = nullptr;
    ASSERT_TRUE(CompileThrough(&cache, PixelText(1), &first));
    // Taken after the first compile, so an unchanged count proves that the second request never
    // reached the compiler.
    const uint64_t compiles = HlslCompiler::CompileCount();
    ASSERT_TRUE(CompileThrough(&cache, PixelText(1), &again));
    // Pointer equality, not equal bytes: a hit hands out the stored blob itself.
    EXPECT_EQ(again, first);
    EXPECT_EQ(HlslCompiler::CompileCount(), compiles);
    ID3DBlob* compat = nullptr;
    ASSERT_TRUE(CompileThrough(&cache, PixelText(1), &compat, 0x1000));
    EXPECT_NE(compat, first);
    ID3DBlob* bad = nullptr;
    ID3DBlob* errors = nullptr;
    EXPECT_TRUE(VYK::ShaderCache::Compile(&cache, "x", 2, nullptr, "main", "UNSUPPORTED_GS", 0, 0, &bad, &errors));
    ASSERT_NE(errors, nullptr);
    EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()),
                 "error X3501: invalid profile 'UNSUPPORTED_GS'\n");
    errors->Release();
    // One entry for flags 0 and one for 0x1000. Neither the hit nor the failed compile added
    // another.
    EXPECT_EQ(cache.EntryCount(), 2u);
    // Without a cache the caller owns what it gets.
    ID3DBlob* own = nullptr;
    ASSERT_TRUE(CompileThrough(nullptr, PixelText(2), &own));
    own->Release();
    cache.Shutdown();
}

TEST(ShaderCacheFile, OldVersionsAreReplacedAndEntriesAge)
{
    TemporaryWorkingFolder folder;
    // A file with version 2 that claims one entry, followed by three stray bytes. The version
    // alone must make Init start empty.
    WriteFile(VYK::kShaderCacheFileName, {2, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9});
    VYK::ShaderCache cache;
    cache.Init();
    EXPECT_EQ(cache.EntryCount(), 0u);
    ID3DBlob* code = nullptr;
    ASSERT_TRUE(CompileThrough(&cache, PixelText(1), &code)); // used in every run
    ASSERT_TRUE(CompileThrough(&cache, PixelText(2), &code)); // used in the first and the 30th
    ASSERT_TRUE(CompileThrough(&cache, PixelText(3), &code)); // used in the first only
    cache.Shutdown();
    EXPECT_EQ(ReadFile(VYK::kShaderCacheFileName).at(0), 4);
    const uint64_t compiles = HlslCompiler::CompileCount();
    for (int run = 1; run <= 30; ++run)
    {
        // Each pass stands for one run of the program. Loading adds 1 to an age and use resets it
        // to 0, so text 2, saved with age 0 by the first run, is loaded with age 29 in pass 29 and
        // 30 in pass 30, where it is used just in time. Text 3 ages the same way without that use
        // and is gone at the final Init.
        cache.Init();
        ASSERT_TRUE(CompileThrough(&cache, PixelText(1), &code));
        if (run == 30)
        {
            ASSERT_TRUE(CompileThrough(&cache, PixelText(2), &code));
        }
        if (run == 29)
        {
            ASSERT_EQ(cache.EntryCount(), 3u) << "an entry survives 29 unused runs";
        }
        cache.Shutdown();
    }
    EXPECT_EQ(HlslCompiler::CompileCount(), compiles) << "every later compile came from the file";
    cache.Init();
    ASSERT_EQ(cache.EntryCount(), 2u);
    // Loading adds one run to what was saved: both were saved with age 0.
    EXPECT_EQ(cache.Entry(0).age, 1u);
    EXPECT_EQ(cache.Entry(1).age, 1u);
    cache.Shutdown();
}

TEST(ShaderCacheFile, AnIndependentReaderAgreesOnEveryEntry)
{
    TemporaryWorkingFolder folder;
    VYK::ShaderCache cache;
    cache.Init();
    ID3DBlob* code = nullptr;
    std::string expected;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(CompileThrough(&cache, PixelText(i), &code));
    // The file lists the entries newest first.
    for (uint32_t i = cache.EntryCount(); i > 0; --i)
    {
        const VYK::ShaderCacheEntry& entry = cache.Entry(i - 1);
        const std::vector<uint8_t> bytes = BlobBytes(entry.blob);
        uint8_t digest[16];
        Hash::MD5 md5;
        md5.Update(bytes.data(), bytes.size());
        md5.Final();
        std::memcpy(digest, md5.GetDigest(), 16);
        expected += Hex(entry.digest) + " " + std::to_string(entry.age) + " " + std::to_string(bytes.size()) + " " +
                    Hex(digest) + "\n";
    }
    cache.Shutdown();
    const std::string python = RunPython(
        "import hashlib,struct; d=open(\"VYK_SHADER_CACHE\",\"rb\").read(); v,n=struct.unpack_from(\"<II\",d,0); o=8\n"
        "for i in range(n):\n"
        "  g=d[o:o+16]; a,s=struct.unpack_from(\"<II\",d,o+16); c=d[o+24:o+24+s]; o+=24+s\n"
        "  print(g.hex(),a,s,hashlib.md5(c).hexdigest())\n"
        "assert v==3 and o==len(d)");
    if (python.empty())
        GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(python, expected);
}

TEST(ShaderCacheFile, HostileFilesKeepWhatWasWhole)
{
    TemporaryWorkingFolder folder;
    VYK::ShaderCache cache;
    cache.Init();
    ID3DBlob* code = nullptr;
    ASSERT_TRUE(CompileThrough(&cache, PixelText(1), &code));
    ASSERT_TRUE(CompileThrough(&cache, PixelText(2), &code));
    cache.Shutdown();
    const std::vector<uint8_t> good = ReadFile(VYK::kShaderCacheFileName);
    // The file starts with 8 bytes of version and count. Each entry is a 16-byte key, a 4-byte age
    // and a 4-byte code size, then the code, so the size lies 20 bytes into the entry. Size bytes
    // 0x10 and 0x02 give 528, and the first entry ends at 8 + 24 + 528 = 560. Only the low two
    // size bytes are read, which holds for code below 64 KB.
    const size_t firstEnd = 8 + 24 + (good[8 + 20] | good[8 + 21] << 8);
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        WriteFile(VYK::kShaderCacheFileName, std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        OutputCapture capture;
        cache.Init();
        // The loop stops short of the full length, so the second entry is never whole; the first
        // counts from the cut that includes its last byte.
        const uint32_t expectedEntries = cut >= firstEnd ? 1 : 0;
        EXPECT_EQ(cache.EntryCount(), expectedEntries) << cut;
        cache.Shutdown(nullptr);
    }
    struct Mutation
    {
        const char* label;
        size_t offset;
        uint32_t value;
        uint32_t entries;
        bool message;
    };
    const Mutation mutations[] = {
        {"count of 0xFFFFFFFF", 4, 0xFFFFFFFFu, 2, false},
        {"first code size past the end", 8 + 20, 0x7FFFFFF0u, 0, true},
        {"second code size past the end", firstEnd + 20, uint32_t(good.size()), 1, true},
        {"largest code size", firstEnd + 20, 0xFFFFFFFFu, 1, true},
    };
    for (const Mutation& m : mutations)
    {
        SCOPED_TRACE(m.label);
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + m.offset, &m.value, 4);
        WriteFile(VYK::kShaderCacheFileName, bytes);
        OutputCapture capture;
        cache.Init();
        EXPECT_EQ(cache.EntryCount(), m.entries);
        cache.Shutdown(nullptr);
        EXPECT_EQ(capture.Stdout(),
                  m.message ? "Invalid shader found in ShaderCache... attempting to proceed without cache.\n" : "");
    }
}

TEST(ShaderCacheFile, ARunThatNeverOpensTheCacheWritesAnEmptyFile)
{
    TemporaryWorkingFolder folder;
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    params.sz_bs_name = "ShaderAutoGen_Win64";
    params.sz_binary_root = ".";
    OutputCapture capture;
    EXPECT_FALSE(VYK::RunShaderCompiler(params));
    // Just the header: version 4 and a count of zero.
    EXPECT_EQ(ReadFile(VYK::kShaderCacheFileName), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ShaderCacheThreads, ConcurrentCompilesAgreeWithTheirFirstCompile)
{
    TemporaryWorkingFolder folder;
    VYK::ShaderCache cache;
    cache.Init();
    constexpr int kThreads = 8;
    constexpr int kTexts = 200;
    constexpr int kDistinct = 50;
    // Sized before the threads start, so each thread appends only to its own seen[t] and needs no
    // lock.
    std::vector<std::vector<std::vector<uint8_t>>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i)
            {
                ID3DBlob* code = nullptr;
                // Because 7 and 50 share no factor, 200 steps visit each of the 50 texts four
                // times, and t shifts the starting point so that threads overlap on the same
                // texts. A failed compile ends the thread early, which the size check after the
                // join reports.
                if (!CompileThrough(&cache, PixelText((i * 7 + t) % kDistinct), &code))
                    return;
                seen[t].push_back(BlobBytes(code));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(seen[t].size(), size_t(kTexts));
        for (int i = 0; i < kTexts; ++i)
        {
            ID3DBlob* fresh = nullptr;
            ASSERT_TRUE(CompileThrough(nullptr, PixelText((i * 7 + t) % kDistinct), &fresh));
            EXPECT_EQ(seen[t][i], BlobBytes(fresh));
            fresh->Release();
        }
    }
    // A lower bound, since threads that miss on the same text at the same moment are not required
    // to end up with a single entry.
    EXPECT_GE(cache.EntryCount(), uint32_t(kDistinct));
    cache.Shutdown();
}
} // namespace ShaderCacheTests
