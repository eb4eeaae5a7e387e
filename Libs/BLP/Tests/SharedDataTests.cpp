// Shared-data files: the folder list, one read for every user of a name, copies for later
// users, hot reload of changed files, release, the two header forms, and files and names that
// are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BLP/BigData/SharedDataManager.h"
#include "BLP/Package/BigDataHeader.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/ResourceEntries.h"
#include "LoaderTestSupport.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"

namespace SharedDataTests
{
using BLP::BigDataType;

// What the callbacks saw, shared by a whole test through the context pointer. The load and
// hot-reload callbacks change it under the mutex; the test bodies read it without locking, after
// the manager call has returned.
struct Calls
{
    std::mutex mutex;
    uint32_t loads = 0;
    uint32_t hotReloads = 0;
    uint32_t releases = 0;
    std::vector<uint32_t> results;
    std::vector<std::vector<uint8_t>> data; // what each successful callback saw
    // Incremented before use, so the first texture gets handle 101. Each successful texture
    // callback gives a new number, which lets a test tell a reload from the first load.
    uint32_t nextHandle = 100;
};

// Common part of the load and hot-reload callbacks. It stores the result whatever it is, but
// copies data and hands out a handle only on result 0 with storage present. The bytes are copied
// because the entry's storage is gone after the callback. The kind is checked before the cast, as
// only a TextureEntry has the handle that is set here.
void Record(Calls& calls, BLP::BigDataEntry* entry, uint32_t result)
{
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.results.push_back(result);
    if (result == 0 && entry->GetStorage() != nullptr)
    {
        const auto* bytes = static_cast<const uint8_t*>(entry->GetStorage());
        calls.data.emplace_back(bytes, bytes + entry->m_nSize);
        if (entry->GetBigDataType() == BigDataType::TEXTURE)
            static_cast<BLP::TextureEntry*>(entry)->m_hGraphicsHandle = ++calls.nextHandle;
    }
}

void OnLoad(void* context, BLP::BigDataEntry* entry, uint32_t result)
{
    auto& calls = *static_cast<Calls*>(context);
    Record(calls, entry, result);
    // Taken only after Record has returned and let go of the same mutex: std::mutex is not
    // recursive, so locking before the call would hang.
    std::lock_guard<std::mutex> lock(calls.mutex);
    // Counts callbacks, not successes, so a failed load raises it as well.
    ++calls.loads;
}

void OnHotReload(void* context, BLP::BigDataEntry* entry, uint32_t result)
{
    auto& calls = *static_cast<Calls*>(context);
    Record(calls, entry, result);
    std::lock_guard<std::mutex> lock(calls.mutex);
    // Separate from loads, so a test can tell which set of callbacks the manager used.
    ++calls.hotReloads;
}

void OnRelease(void* context, BLP::BigDataEntry*)
{
    ++static_cast<Calls*>(context)->releases;
}

// An entry as a user of a shared file has it before loading: name, hash and the shared flag. Size,
// dimensions and format are left alone, so the values that tests see there later were filled in by
// the load.
template <class Entry> std::unique_ptr<Entry> MakeEntry(const std::string& name)
{
    auto entry = std::make_unique<Entry>();
    entry->m_Name.Assign(name.c_str(), uint32_t(name.size()));
    entry->m_nNameHash = BLP::HashName(name.c_str());
    entry->m_mFlags = BLP::kBigDataSharedFlag;
    return entry;
}

// Two search folders, "high" before "low", with a manager and recording callbacks. The callbacks
// hold a pointer to the calls member, so they must not be used beyond the fixture. The job manager
// is shut down in the destructor body, which runs before the members, the shared-data manager
// included, are destroyed.
struct SharedDataFixture : testing::Test
{
    LoaderTest::TempFolder folder;
    BLP::SharedDataManager manager;
    Calls calls;
    BLP::SharedDataCallbacks callbacks;

    SharedDataFixture()
    {
        Platform::JobManager::Init(4);
        // Each kind gets all three callbacks. The slots are indexed by the BigDataType value, as
        // the hot-reload test does when it empties the TEXTURE one.
        for (uint32_t kind = 0; kind < 7; ++kind)
        {
            callbacks.load[kind] = {&calls, &OnLoad};
            callbacks.hotReload[kind] = {&calls, &OnHotReload};
            callbacks.release[kind] = {&calls, &OnRelease};
        }
        ::mkdir(folder.File("low").c_str(), 0755);
        ::mkdir(folder.File("low/SHARED_DATA").c_str(), 0755);
        ::mkdir(folder.File("high").c_str(), 0755);
        ::mkdir(folder.File("high/SHARED_DATA").c_str(), 0755);
        // Order is priority: "high" has folder index 0 and "low" index 1. The SHARED_DATA part is
        // not given here; the manager appends it.
        SetFolders({folder.Wide("high"), folder.Wide("low")});
    }
    ~SharedDataFixture() override { Platform::JobManager::Shutdown(); }

    void SetFolders(const std::vector<std::u16string>& folders)
    {
        std::vector<BLP::SharedDataManager::FolderText> texts;
        // The texts only point into the caller's strings, so those have to live until the manager
        // call returns.
        for (const std::u16string& f : folders)
            texts.push_back({f.c_str(), uint32_t(f.size())});
        manager.SetFolders(texts.data(), uint32_t(texts.size()));
    }
    // A texture file: the 48-byte header of a 4x4 image, then its data.
    std::vector<uint8_t> TextureFile(const std::vector<uint8_t>& data)
    {
        // Used only to produce a header and then dropped; the entry under test has to get these
        // values from the file.
        BLP::TextureEntry described;
        described.m_eFormat = 28;
        described.m_nWidth = 4;
        described.m_nHeight = 4;
        described.m_nDepth = 1;
        described.m_nArraySize = 1;
        described.m_nMips = 1;
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        EXPECT_TRUE(described.WriteBigDataHeader(buffer, uint32_t(data.size())));
        std::vector<uint8_t> file(buffer.Data(), buffer.Data() + buffer.Size());
        // With 64 bytes of data the file is 48 + 64 = 112 bytes long.
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }
    // The folder is "high" or "low". A name containing a slash works only if the test has made
    // that subfolder first.
    void Put(const std::string& where, const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LoaderTest::WriteBytes(folder.File(where + "/SHARED_DATA/" + name), bytes);
    }
    // Sets an exact write time, so change detection does not depend on the clock or on how fast
    // the test runs. The first time is the access time, the second the modification time.
    void SetWriteTime(const std::string& where, const std::string& name, time_t seconds)
    {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.File(where + "/SHARED_DATA/" + name).c_str(), times, 0), 0);
    }
    // Tests look at the recorded calls straight after this returns, so they rely on the callbacks
    // having been made by then.
    void Load(const std::vector<BLP::BigDataEntry*>& entries)
    {
        manager.Load(entries.data(), uint32_t(entries.size()), callbacks.load);
    }
};

TEST_F(SharedDataFixture, FoldersThatDoNotFitAreLeftOut)
{
    const std::u16string longFolder = folder.Wide(std::string(300, 'x'));
    // Allowing one character for the separator, this path has 259 - 5 = 254 characters and would
    // fit by itself. The appended "/SHARED_DATA" adds 12 and brings it to 266, so it is the
    // complete path that must be refused. The other long folder is too long already.
    const std::u16string nearlyFull = folder.Wide(std::string(259 - folder.Path().size() - 1 - 5, 'y'));
    SetFolders({folder.Wide("high"), longFolder, nearlyFull, folder.Wide("low")});
    // Refused folders leave no gap: the two that fit keep their order and take indexes 0 and 1.
    ASSERT_EQ(manager.GetFolders().Size(), 2u);
    EXPECT_EQ(std::u16string(manager.GetFolders()[0].text), folder.Wide("high/SHARED_DATA"));
    EXPECT_EQ(std::u16string(manager.GetFolders()[1].text), folder.Wide("low/SHARED_DATA"));
}

TEST_F(SharedDataFixture, ThreeUsersOfANameShareOneReadAndLaterUsersCopyAtOnce)
{
    const std::vector<uint8_t> pixels(64, 0x3C);
    Put("low", "rock.tex", TextureFile(pixels));
    // Puts a file of another name into the first folder, so the search has to pass over a folder
    // that exists but lacks "rock.tex".
    Put("high", "other.tex", TextureFile(pixels));
    auto a = MakeEntry<BLP::TextureEntry>("rock.tex");
    auto b = MakeEntry<BLP::TextureEntry>("rock.tex");
    auto c = MakeEntry<BLP::TextureEntry>("rock.tex");
    Load({a.get(), b.get(), c.get()});
    ASSERT_EQ(calls.loads, 1u);
    EXPECT_EQ(calls.results, std::vector<uint32_t>{0});
    EXPECT_EQ(calls.data.front(), pixels) << "the data starts after the 48-byte header";
    for (const auto* entry : {a.get(), b.get(), c.get()})
    {
        EXPECT_EQ(entry->m_nSize, 64u);
        EXPECT_EQ(entry->m_nWidth, 4u);
        EXPECT_EQ(entry->m_eFormat, 28u);
        // The callback ran for one entry only, so equal handles show that its result was copied to
        // the other users.
        EXPECT_EQ(entry->m_hGraphicsHandle, a->m_hGraphicsHandle);
        EXPECT_EQ(entry->GetStorage(), nullptr) << "the file bytes are gone after the callback";
    }
    // Needed besides the comparison above, which would also hold if no entry had received a
    // handle.
    EXPECT_NE(a->m_hGraphicsHandle, 0u);

    auto d = MakeEntry<BLP::TextureEntry>("rock.tex");
    Load({d.get()});
    EXPECT_EQ(calls.loads, 1u) << "no second read";
    EXPECT_EQ(d->m_hGraphicsHandle, a->m_hGraphicsHandle);
    ASSERT_EQ(manager.GetItems().Size(), 1u);
    EXPECT_EQ(manager.GetItems()[0]->users->Size(), 4u);
    // Index 1 is "low", the only folder holding the file.
    EXPECT_EQ(manager.GetItems()[0]->folderIndex, 1u);

    // Release: nothing until the last user goes, then once.
    BLP::BigDataEntry* some[] = {a.get(), b.get(), c.get()};
    manager.Release(some, 3, callbacks);
    EXPECT_EQ(calls.releases, 0u);
    // The same entry is listed twice: the second mention finds no user left to remove and must not
    // cause a second release callback.
    BLP::BigDataEntry* last[] = {d.get(), d.get()};
    manager.Release(last, 2, callbacks);
    EXPECT_EQ(calls.releases, 1u);
    EXPECT_EQ(manager.GetItems().Size(), 1u) << "the item stays for a later load";
}

TEST_F(SharedDataFixture, HotloadReadsOnlyChangedFilesAndUpdatesEveryUser)
{
    Put("low", "rock.tex", TextureFile(std::vector<uint8_t>(64, 1)));
    // A fixed starting time, so that the later times are certain to differ from it.
    SetWriteTime("low", "rock.tex", 1000000);
    auto a = MakeEntry<BLP::TextureEntry>("rock.tex");
    auto b = MakeEntry<BLP::TextureEntry>("rock.tex");
    Load({a.get(), b.get()});
    const uint32_t firstHandle = a->m_hGraphicsHandle;

    manager.Hotload(callbacks);
    EXPECT_EQ(calls.hotReloads, 0u) << "unchanged";

    // The new content has the same length as the old, so the size gives no hint of the change.
    Put("low", "rock.tex", TextureFile(std::vector<uint8_t>(64, 2)));
    SetWriteTime("low", "rock.tex", 2000000);
    manager.Hotload(callbacks);
    ASSERT_EQ(calls.hotReloads, 1u);
    EXPECT_EQ(calls.data.back(), std::vector<uint8_t>(64, 2));
    // The first load gave 101 and the reload 102, so a different handle proves that the callback's
    // new value reached the entry.
    EXPECT_NE(a->m_hGraphicsHandle, firstHandle);
    EXPECT_EQ(b->m_hGraphicsHandle, a->m_hGraphicsHandle);
    manager.Hotload(callbacks);
    EXPECT_EQ(calls.hotReloads, 1u) << "read once";

    // Found in another folder now: read again although older.
    Put("high", "rock.tex", TextureFile(std::vector<uint8_t>(64, 3)));
    // Time 10 is far older than the 2000000 already loaded. The reload therefore has to come from
    // the change of folder, index 1 to index 0, and not from a newer time.
    SetWriteTime("high", "rock.tex", 10);
    manager.Hotload(callbacks);
    EXPECT_EQ(calls.hotReloads, 2u);
    EXPECT_EQ(manager.GetItems()[0]->folderIndex, 0u);

    // A kind whose hot-reload pair is empty is not reloaded.
    callbacks.hotReload[uint32_t(BigDataType::TEXTURE)] = {};
    // Makes the file newer again, so the empty callback pair is the one thing left that can
    // prevent a reload.
    SetWriteTime("high", "rock.tex", 3000000);
    manager.Hotload(callbacks);
    EXPECT_EQ(calls.hotReloads, 2u);
}

TEST_F(SharedDataFixture, TheHeaderWordPlacesTheData)
{
    // Animations carry the 16-byte header (0x30010), textures the 48-byte one (0x20030).
    auto animation = MakeEntry<BLP::AnimationEntry>("walk.anim");
    Platform::MemoryBuffer header(Platform::GetDefaultAllocator(), 0);
    ASSERT_TRUE(animation->WriteBigDataHeader(header, 8));
    std::vector<uint8_t> file(header.Data(), header.Data() + header.Size());
    uint32_t word = 0;
    // The word lies at byte 12 of both header forms. Its low 16 bits equal the header's length:
    // 0x0010 is 16 and 0x0030 is 48, which is where the data starts.
    std::memcpy(&word, file.data() + 12, 4);
    EXPECT_EQ(word, 0x30010u);
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    file.insert(file.end(), data.begin(), data.end());
    Put("low", "walk.anim", file);

    auto texture = MakeEntry<BLP::TextureEntry>("rock.tex");
    const std::vector<uint8_t> pixels(64, 9);
    const std::vector<uint8_t> textureFile = TextureFile(pixels);
    std::memcpy(&word, textureFile.data() + 12, 4);
    EXPECT_EQ(word, 0x20030u);
    Put("low", "rock.tex", textureFile);

    // Loaded in two calls so that the order of the recorded data is fixed: the animation first,
    // then the texture.
    Load({animation.get()});
    Load({texture.get()});
    ASSERT_EQ(calls.data.size(), 2u);
    EXPECT_EQ(calls.data[0], data);
    EXPECT_EQ(calls.data[1], pixels);
    // MakeEntry sets no size, so the 8 was taken from the file's header.
    EXPECT_EQ(animation->m_nSize, 8u);
}

TEST_F(SharedDataFixture, DamagedFilesFailTheCallbackAndBadNamesAreFoundNowhere)
{
    std::vector<uint8_t> wrongMagic = TextureFile(std::vector<uint8_t>(64, 1));
    std::memcpy(wrongMagic.data(), "XXXBIG", 6);
    std::vector<uint8_t> sizePastEnd = TextureFile(std::vector<uint8_t>(64, 1));
    // The header still announces 64 bytes but 63 follow, so the file is 111 bytes long instead of
    // 112.
    sizePastEnd.resize(sizePastEnd.size() - 1);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"ten.tex", std::vector<uint8_t>(10, 0)},
        {"magic.tex", wrongMagic},
        {"short.tex", sizePastEnd},
    };
    for (const auto& file : damaged)
    {
        SCOPED_TRACE(file.name);
        Put("low", file.name, file.bytes);
        // Only the results are cleared for each file. The recorded data is not, so the check below
        // covers the earlier files as well.
        calls.results.clear();
        auto entry = MakeEntry<BLP::TextureEntry>(file.name);
        Load({entry.get()});
        // One callback with result 1: the file was found, and its user is told that it could not
        // be used.
        EXPECT_EQ(calls.results, std::vector<uint32_t>{1});
        EXPECT_EQ(entry->GetStorage(), nullptr);
        EXPECT_TRUE(calls.data.empty());
    }

    // Names that are not one plain file name reach no file, even where one exists.
    ::mkdir(folder.File("low/SHARED_DATA/a").c_str(), 0755);
    // A real, well-formed file at this path makes sure that the name is refused for its form and
    // not because nothing is there.
    Put("low", "a/b", TextureFile(std::vector<uint8_t>(64, 1)));
    Put("high", "x", TextureFile(std::vector<uint8_t>(64, 1))); // what "../x" would reach from a folder
    // Climbing out, a subfolder, an empty name, one too long for a path, a backslash, the parent
    // folder and a control character. The escape in the last one ends at the dot, so it is the
    // single character 1.
    for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string(""), std::string(300, 'n'),
                                    std::string("a\\b"), std::string(".."), std::string("t\x01.tex")})
    {
        SCOPED_TRACE(name);
        calls.results.clear();
        auto entry = MakeEntry<BLP::TextureEntry>(name);
        Load({entry.get()});
        // Unlike a damaged file, a refused name leads to no callback at all, not even one with an
        // error.
        EXPECT_TRUE(calls.results.empty());
    }
    FileSystem::PathBuffer out;
    // These two bytes are an overlong encoding of "/", which a lenient decoder would turn into a
    // path separator.
    EXPECT_FALSE(BLP::ConvertSharedDataName("\xC0\xAF", 2, out)) << "invalid UTF-8 is refused";
    EXPECT_TRUE(BLP::ConvertSharedDataName("ok.tex", 6, out));
}

TEST_F(SharedDataFixture, AnEntryOfAnotherKindDoesNotShareTheItem)
{
    Put("low", "same", TextureFile(std::vector<uint8_t>(64, 1)));
    auto texture = MakeEntry<BLP::TextureEntry>("same");
    auto animation = MakeEntry<BLP::AnimationEntry>("same");
    Load({texture.get(), animation.get()});
    EXPECT_EQ(manager.GetItems().Size(), 2u);
    // The file has a texture header, yet the animation is counted too, because loads goes up
    // whatever the result.
    EXPECT_EQ(calls.loads, 2u) << "each kind reads the file for itself";
}
} // namespace SharedDataTests
