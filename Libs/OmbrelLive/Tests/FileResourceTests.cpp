#include "LogCapture.h"
#include "OmbrelLive/Core/Compress/ICompress.h"
#include "OmbrelLive/Core/File.h"
#include "OmbrelLive/Core/Resource.h"
#include "OracleSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace OmbrelLive;

namespace FileResourceTests
{
class MemoryResource : public IResource
{
public:
    MemoryResource(std::string name, std::string fileName, std::vector<uint8_t> stored, bool compressed, uint32_t size)
        : m_name(std::move(name)), m_fileName(std::move(fileName)), m_stored(std::move(stored)),
          m_compressed(compressed), m_size(size)
    {
    }
    const char* GetName() const override { return m_name.c_str(); }
    const char* GetFileName() const override { return m_fileName.c_str(); }
    bool IsCompressed() const override { return m_compressed; }
    uint32_t GetSize() const override { return m_size; }
    uint32_t GetStoredSize() const override { return uint32_t(m_stored.size()); }
    const uint8_t* GetData() const override { return m_stored.empty() ? nullptr : m_stored.data(); }

private:
    std::string m_name, m_fileName;
    std::vector<uint8_t> m_stored;
    bool m_compressed;
    uint32_t m_size;
};

class TestSet : public ResourceSet
{
public:
    const char* GetName() const override { return "test set"; }
    std::shared_ptr<IResource> Add(std::shared_ptr<IResource> resource)
    {
        m_resources.push_back(resource);
        return resource;
    }
};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::shared_ptr<IResource> Plain(const std::string& name, const std::string& fileName, const std::string& text)
{
    return std::make_shared<MemoryResource>(name, fileName, Bytes(text), false, uint32_t(text.size()));
}

std::shared_ptr<IResource> Packed(const std::string& name, const std::string& text, uint32_t statedSize)
{
    std::vector<uint8_t> stored;
    EXPECT_TRUE(ICompress::Create(1)->Compress(stored, Bytes(text), 9).ok);
    return std::make_shared<MemoryResource>(name, name + ".txt", stored, true, statedSize);
}

std::string Text(const std::string& path)
{
    return OmbrelLiveTest::ReadWhole(path);
}

size_t Entries(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}
} // namespace FileResourceTests

using namespace FileResourceTests;

TEST(OmbrelLiveFile, LoadRefusesFoldersAndMissingFiles)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-file-load");
    std::vector<uint8_t> bytes = {1, 2};
    std::filesystem::create_directories(folder.File("sub"));
    for (const std::string& name : {folder.File("sub"), folder.File("missing")})
    {
        const Result result = File::Load(name.c_str(), bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_STREQ(result.message, "File Does Not Exist") << name;
        EXPECT_FALSE(File::Exists(name.c_str()));
    }
    EXPECT_STREQ(File::Load("", bytes).message, "Invalid param 'filename' specified");
    EXPECT_FALSE(File::Exists(""));

    const std::string path = folder.File("data.bin");
    ASSERT_TRUE(File::WriteVector(path.c_str(), Bytes("abc\0def")).ok);
    EXPECT_TRUE(File::Exists(path.c_str()));
    ASSERT_TRUE(File::Load(path.c_str(), bytes).ok);
    EXPECT_EQ(bytes, Bytes("abc\0def"));
    ASSERT_TRUE(File::WriteVector(path.c_str(), {}).ok);
    ASSERT_TRUE(File::Load(path.c_str(), bytes).ok);
    EXPECT_TRUE(bytes.empty());
}

TEST(OmbrelLiveFile, WriteReplacesAReadOnlyFile)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-file-write");
    const std::string path = folder.File("locked.txt");
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(File::WriteVector(path.c_str(), Bytes("new text")).ok);
    EXPECT_EQ(Text(path), "new text");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR) << "the new file is writable (asserted on the mode, so root runs check it too)";
    EXPECT_EQ(Entries(folder.File("")), 1u) << "no temporary file is left";

    EXPECT_STREQ(File::Write("", reinterpret_cast<const uint8_t*>("x"), 1).message,
                 "Invalid param 'filename' specified");
    EXPECT_STREQ(File::Write(path.c_str(), nullptr, 1).message, "The 'data' param is NULL");
    const Result noFolder = File::WriteVector(folder.File("none/inside.txt").c_str(), Bytes("x"));
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(std::string(noFolder.message).rfind("File::Write(CreateFile)-", 0), 0u) << noFolder.message;
}

// A write that fails half way (the file-size limit, which binds root too) keeps the old file.
TEST(OmbrelLiveFile, FailedWriteKeepsTheOldFile)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-file-half");
    const std::string path = folder.File("kept.txt");
    std::ofstream(path) << "the old contents";
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result result = File::WriteVector(path.c_str(), std::vector<uint8_t>(5000, 'z'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(std::string(result.message).rfind("File::Write(WriteFile)-", 0), 0u) << result.message;
    EXPECT_EQ(Text(path), "the old contents");
    EXPECT_EQ(Entries(folder.File("")), 1u);
}

TEST(OmbrelLiveResource, GetExtractAndWrite)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-resources");
    TestSet set;
    const std::string body(3000, 'q');
    auto first = set.Add(Plain("Alpha", "alpha.txt", "first"));
    set.Add(Plain("Alpha", "alpha-two.txt", "second"));
    auto packed = set.Add(Packed("Beta", body, uint32_t(body.size())));
    EXPECT_EQ(set.Get("Alpha"), first);
    EXPECT_TRUE(set.Has("Beta"));
    EXPECT_FALSE(set.Has("alpha")) << "names are case-sensitive";
    EXPECT_FALSE(set.Has("Alph"));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(set.Extract(packed, bytes).ok);
    EXPECT_EQ(bytes, Bytes(body));
    ASSERT_TRUE(set.WriteAll(folder.File("").c_str()).ok);
    EXPECT_EQ(Text(folder.File("alpha.txt")), "first");
    EXPECT_EQ(Text(folder.File("alpha-two.txt")), "second");
    EXPECT_EQ(Text(folder.File("Beta.txt")), body);

    const Result named = set.WriteNamed({"Alpha", "Nothing", "Alpha"}, folder.File("").c_str(), true);
    EXPECT_TRUE(named.ok);
    EXPECT_STREQ(named.message, "4 items written") << "two resources of the name, named twice";
    const Result once = set.WriteNamed({"Beta", "Beta"}, folder.File("").c_str(), true);
    EXPECT_STREQ(once.message, "2 items written");

    EXPECT_STREQ(set.Extract(nullptr, bytes).message, "Empty Resource");
    EXPECT_STREQ(set.Extract(Plain("Empty", "empty.txt", ""), bytes).message, "Empty Resource");
    EXPECT_STREQ(set.Write(nullptr, folder.File("").c_str()).message, "Empty Resource");
    EXPECT_STREQ(set.WriteAs(Plain("Up", "../up.txt", "x"), folder.File("").c_str(), "../up.txt").message,
                 "Invalid resource file name");
}

TEST(OmbrelLiveResource, WriteNamedPassesOverFailuresUnlessAsked)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-resources-named");
    TestSet set;
    set.Add(Plain("Bad", "", "x"));
    set.Add(Plain("Good", "good.txt", "y"));
    EXPECT_STREQ(set.WriteNamed({"Bad", "Good"}, folder.File("").c_str(), false).message, "1 items written");
    EXPECT_FALSE(set.WriteNamed({"Bad", "Good"}, folder.File("").c_str(), true).ok);
    EXPECT_FALSE(set.WriteAll(folder.File("").c_str()).ok);
}

TEST(OmbrelLiveResourceHostile, LyingSizesAndCutStreams)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-resources-hostile");
    TestSet set;
    std::string body;
    for (int n = 0; n < 4000; ++n)
        body += std::to_string(n * 7919) + " ";
    const std::string target = folder.File("Gamma.txt");
    std::ofstream(target) << "before";
    std::vector<uint8_t> bytes;

    // Stated too small: the zlib buffer error, and the file on disk stays as it was.
    auto small = Packed("Gamma", body, uint32_t(body.size() / 2));
    EXPECT_STREQ(set.Extract(small, bytes).message, "Zlib Error: Z_BUF_ERROR");
    EXPECT_STREQ(set.Write(small, folder.File("").c_str()).message, "Zlib Error: Z_BUF_ERROR");
    EXPECT_EQ(Text(target), "before");

    for (uint32_t stated : {ICompress::kMaxUncompressedSize + 1, size_t(0xFFFFFFFFu)})
    {
        std::vector<uint8_t> out;
        EXPECT_STREQ(set.Extract(Packed("Gamma", body, uint32_t(stated)), out).message, "Zlib Error: Z_MEM_ERROR");
        EXPECT_EQ(out.capacity(), 0u);
    }

    std::vector<uint8_t> stream;
    ASSERT_TRUE(ICompress::Create(1)->Compress(stream, Bytes(body), 6).ok);
    for (size_t cut = 1; cut < stream.size(); cut += 64)
    {
        auto resource = std::make_shared<MemoryResource>(
            "Gamma", "Gamma.txt", std::vector<uint8_t>(stream.begin(), stream.begin() + long(cut)), true,
            uint32_t(body.size()));
        const Result result = set.Write(resource, folder.File("").c_str());
        ASSERT_FALSE(result.ok) << cut;
        ASSERT_EQ(std::string(result.message).rfind("Zlib Error: ", 0), 0u) << cut;
    }
    EXPECT_EQ(Text(target), "before");
}
