/*
 * Builds the package files and temporary folders that loader tests work on, and supplies a library
 * that logs the calls made to accept packages and to allocate or free entries. BuildBody turns
 * rows and blocks into a serialized package, BuildFile sets a 512-byte header before it and the
 * big-data area after it, and WriteBytes puts the result on disk. BigDataBaseOf reads back a field
 * that BuildFile wrote, so the two must agree on its place. While a TempFolder lives, HOME points
 * at it for the whole process.
 */
#include "LoaderTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

#include "BLP/Package/Hash.h"
#include "PackageTestSupport.h"

namespace LoaderTest
{
TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/aurevant-loader-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable string. It returns null
    // on failure, and m_path then stays empty.
    if (char* made = ::mkdtemp(pattern.data()))
        m_path = made;
    if (const char* home = std::getenv("HOME"))
    {
        // The flag tells an unset HOME from an empty one. The value is copied because setenv may
        // invalidate the pointer from getenv. Folders that overlap must end in reverse order, as
        // each puts back the HOME it found.
        m_hadHome = true;
        m_savedHome = home;
    }
    ::setenv("HOME", m_path.c_str(), 1);
}

TempFolder::~TempFolder()
{
    if (m_hadHome)
        ::setenv("HOME", m_savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    // Guards the recursive delete: an empty path, or one without the marker from the constructor,
    // is left alone.
    if (!m_path.empty() && m_path.find("aurevant-loader-") != std::string::npos)
    {
        const std::string command = "rm -rf '" + m_path + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", m_path.c_str());
    }
}

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end()); // the tests' paths are ASCII
}

std::u16string TempFolder::Wide(const std::string& name) const
{
    return Widen(File(name));
}

// Truncating lets a test write a shorter file over a longer one with no old tail left. The stream
// closes on return, so the bytes are written out before a loader opens the file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> BuildBody(const std::vector<EntryRow>& entries, const std::vector<BlockDesc>& textures,
                               uint64_t contentVersion)
{
    BLP::Package package;
    package.m_nContentVersionNumber = contentVersion;
    std::map<std::string, BLP::PackageAssetEntry*> made;
    for (const EntryRow& wanted : entries)
    {
        // An alias row shares the entry of an earlier row but is filed under the hash of its own
        // name. With rows A and B, where B has alias A, both names lead to A's entry. The target
        // must come earlier and not be an alias itself, or the lookup yields null.
        BLP::PackageAssetEntry* entry = nullptr;
        if (!wanted.alias.empty())
            entry = made[wanted.alias];
        else
        {
            entry = PackageTest::MakeEntry(wanted.name.c_str());
            for (const BLP::BigDataDependency& dependency : wanted.dependencies)
                entry->AddBigDataDependency(dependency);
            made[wanted.name] = entry;
        }
        BLP::Package::EntryMap& row = *package.m_Entries.PushBack();
        row.nNameHash = BLP::HashName(wanted.name.c_str());
        row.pEntry = entry;
    }
    for (const BlockDesc& block : textures)
    {
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign(block.name.c_str());
        texture.m_nNameHash = BLP::HashName(block.name.c_str());
        // Offset and size are stored unchecked, so a test can describe a block that lies outside
        // the big-data area.
        texture.m_nOffset = block.offset;
        texture.m_nSize = block.size;
        texture.m_mFlags = block.flags;
    }
    return PackageTest::WritePackage(package);
}

namespace
{
template <class T> void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}
} // namespace

std::vector<uint8_t> BuildFile(const FileLayout& wanted)
{
    std::vector<uint8_t> file(512, 0);
    // At most six bytes are copied: a longer magic is cut before it reaches the fields, and a
    // shorter one leaves zeros.
    std::memcpy(file.data(), wanted.magic, std::min<size_t>(6, std::strlen(wanted.magic)));
    Put<uint32_t>(file, 8, 512);
    Put<uint32_t>(file, 12, uint32_t(wanted.body.size()));
    // The end of the body is where big data starts: a body of 1000 bytes puts 1512 here.
    Put<uint32_t>(file, 16, uint32_t(512 + wanted.body.size()));
    Put<uint64_t>(file, 40, wanted.word40);
    Put<uint32_t>(file, 48, wanted.word48);
    file.insert(file.end(), wanted.body.begin(), wanted.body.end());
    file.insert(file.end(), wanted.bigData.begin(), wanted.bigData.end());
    return file;
}

uint32_t BigDataBaseOf(const std::vector<uint8_t>& file)
{
    uint32_t base = 0;
    std::memcpy(&base, file.data() + 16, 4);
    return base;
}

RecordingLibrary::~RecordingLibrary() = default;

bool RecordingLibrary::AcceptPackage(const uint8_t* header)
{
    calls.push_back("AcceptPackage");
    uint64_t word40 = 0;
    std::memcpy(&word40, header + 40, 8);
    return !requireZeroWord40 || word40 == 0;
}

BLP::PackageEntryRef* RecordingLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    calls.push_back("AllocateEntry");
    // Goes up here and down in FreeEntry, so it is back at 0 once the references handed out have
    // been returned.
    ++liveReferences;
    return new BLP::PackageEntryRef();
}

void RecordingLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    calls.push_back("FreeEntry");
    --liveReferences;
    delete reference;
}

std::vector<std::string> RecordingLibrary::Take()
{
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

// Gives the entry's own name, so an alias yields the name of its target. An unknown name and a
// reference that resolves to nothing both give an empty string.
std::string RecordingLibrary::Resolve(const char* name) const
{
    const BLP::PackageEntryRef* reference = FindEntry(name);
    const BLP::PackageAssetEntry* entry = reference != nullptr ? reference->Resolve() : nullptr;
    return entry != nullptr ? entry->m_Name.c_str() : "";
}

uint32_t Count(const std::vector<std::string>& calls, const std::string& name)
{
    return uint32_t(std::count(calls.begin(), calls.end(), name));
}

// A name that was not called gives calls.size(), which compares as later than the real calls, so a
// test of order should also know that the name is present.
size_t IndexOf(const std::vector<std::string>& calls, const std::string& name)
{
    return size_t(std::find(calls.begin(), calls.end(), name) - calls.begin());
}
} // namespace LoaderTest
