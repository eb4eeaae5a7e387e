/*
 * Builds sample value sets on the heap, writes them as packages, loads them back and reads a
 * package through an external Python tool, so that tests can compare what the writer, the loader
 * and the reader make of the same bytes. The usual path runs from a StringPool and a Record
 * through WritePackage to a byte vector, which LoadedRecord then loads or ListAllocations
 * inspects. Strings belong to the pool and must outlive the record that names them. LoadedRecord
 * owns both the root and the block its values live in, and tears them down in that order.
 */
#include "ValueTestSupport.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Allocator.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace ValueTest
{
BLP::PackageString* StringPool::Make(const char* text)
{
    // Each string is allocated on its own, so the returned pointer stays valid when the vector
    // grows and moves its elements. It ends with the pool.
    m_strings.push_back(std::make_unique<BLP::PackageString>(text));
    return m_strings.back().get();
}

namespace
{
// Returns a bare heap value whose name belongs to the pool. Callers fill in its data and then add
// it to a set or collection.
template <class V> V* Named(StringPool& strings, const char* name)
{
    V* value = new V();
    value->m_pParamName = strings.Make(name);
    return value;
}

// Used for its address alone, as a non-null target for a run-time slot.
int s_liveObject = 0;
} // namespace

// The order of the AddValue calls must match kSampleNames, because the tests index the loaded set
// by position in that list.
void BuildSample(Record& record, StringPool& strings)
{
    BLP::ValueSet& set = record.m_Set;
    auto* intensity = Named<BLP::FloatValue>(strings, "Intensity");
    intensity->m_fValue = 2.5f;
    set.AddValue(intensity);
    auto* count = Named<BLP::IntValue>(strings, "Count");
    count->m_nValue = 7;
    set.AddValue(count);
    auto* visible = Named<BLP::BoolValue>(strings, "Visible");
    visible->m_bValue = true;
    set.AddValue(visible);
    auto* colour = Named<BLP::RGBValue>(strings, "Colour");
    colour->m_Value = ZhqVector3{0.25f, 0.5f, 0.75f};
    set.AddValue(colour);
    auto* label = Named<BLP::StringValue>(strings, "Label");
    label->m_pValue = strings.Make("hello");
    set.AddValue(label);
    auto* offset = Named<BLP::Coord2DValue>(strings, "Offset");
    offset->m_Value = ZhqVector2{1.0f, 2.0f};
    set.AddValue(offset);
    auto* position = Named<BLP::Coord3DValue>(strings, "Position");
    position->m_Value = ZhqVector3{3.0f, 4.0f, 5.0f};
    set.AddValue(position);
    auto* asset = Named<BLP::BLPEntryValue>(strings, "Asset");
    asset->m_pLibraryName = strings.Make("Units");
    asset->m_pXLPClass = strings.Make("UnitClass");
    asset->m_pEntryName = strings.Make("Scout");
    asset->m_pBLPPackage = strings.Make("core");
    // A real address goes into the slot so that a test can tell a slot cleared by the round trip
    // from one that was never filled.
    asset->m_pValue.m_p = reinterpret_cast<Types::Ptr64Support::VoidType*>(&s_liveObject);
    set.AddValue(asset);
    auto* terrain = Named<BLP::ArtDefReferenceValue>(strings, "Terrain");
    terrain->m_pElementName = strings.Make("Grass");
    terrain->m_pRootCollectionName = strings.Make("Terrains");
    set.AddValue(terrain);
    auto* tint = Named<BLP::CollectionValue>(strings, "Tint");
    tint->m_eValueType = BLP::ValueType::FLOAT;
    for (float f : {0.5f, 1.5f})
    {
        // Elements get no name, so their name pointer stays null through the package.
        auto* element = new BLP::FloatValue();
        element->m_fValue = f;
        tint->AddValue(element);
    }
    set.AddValue(tint);
    // A second pointer to a value already in the set, not a copy. After a load both must again
    // lead to one object.
    record.m_pFavourite = label;
}

void BuildSmallSample(Record& record, StringPool& strings)
{
    auto* intensity = Named<BLP::FloatValue>(strings, "Intensity");
    intensity->m_fValue = 2.5f;
    record.m_Set.AddValue(intensity);
    auto* label = Named<BLP::StringValue>(strings, "Label");
    label->m_pValue = strings.Make("hello");
    record.m_Set.AddValue(label);
    auto* asset = Named<BLP::BLPEntryValue>(strings, "Asset");
    // The other strings of this value and its run-time slot stay unset, so the small package also
    // contains null pointers.
    asset->m_pEntryName = strings.Make("Scout");
    record.m_Set.AddValue(asset);
    auto* tint = Named<BLP::CollectionValue>(strings, "Tint");
    tint->m_eValueType = BLP::ValueType::FLOAT;
    tint->AddValue(new BLP::FloatValue());
    record.m_Set.AddValue(tint);
    record.m_pFavourite = label;
}

std::vector<uint8_t> WritePackage(const Record& record, const PackageTool::AssembleOptions& options)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PackageTool::AssemblePackage(bytes, &record, Serialization::GetTypeInfo<Record>(), options, &error))
    {
        std::fprintf(stderr, "writing the value package failed: %s\n", error.c_str());
        // Drops whatever was written before the failure, since callers recognise a failed write by
        // an empty vector.
        bytes.clear();
    }
    return bytes;
}

const std::vector<uint8_t>& SamplePackage()
{
    // Built on first use and then shared for the rest of the run. A failed write is kept too, so
    // later callers also get the empty vector. The pool and the record end with the lambda; the
    // bytes don't need them.
    static const std::vector<uint8_t> s_bytes = [] {
        StringPool strings;
        Record record;
        BuildSample(record, strings);
        return WritePackage(record);
    }();
    return s_bytes;
}

LoadedRecord::LoadedRecord()
{
    Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
}

LoadedRecord::~LoadedRecord()
{
    // Release may leave a newly created block behind for another load, so the block still has to
    // be destroyed afterwards.
    Release();
    Serialization::DestroyPackageMemoryBuffer(&m_block);
}

void LoadedRecord::Release()
{
    if (m_pRecord != nullptr)
    {
        // The record goes first because its set points into the block. Its memory came from the
        // allocator passed to LoadPackageOwned, so it takes a destructor call and Free rather than
        // delete.
        m_pRecord->~Record();
        Platform::GetDefaultAllocator()->Free(m_pRecord);
        m_pRecord = nullptr;
    }
    // A block that holds no data is kept as it is; one that was filled is replaced, so the next
    // load starts with an empty one.
    if (m_block.Data() != nullptr)
    {
        // A fresh block for the next load (releasing a buffer also drops its allocator).
        Serialization::DestroyPackageMemoryBuffer(&m_block);
        Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
    }
}

bool LoadedRecord::Load(const uint8_t* bytes, size_t size)
{
    // Drops the previous load first, so pointers taken from an earlier Get() are dead after this
    // call, even if the new load fails.
    Release();
    Serialization::PackageMemoryStream stream(bytes, size);
    Serialization::LoadResult result;
    Serialization::LoadPackageOwned(result, Platform::GetDefaultAllocator(), &stream, &m_block, nullptr);
    // Descriptors are unique per type, so comparing pointers is enough to recognise the root. The
    // check has to come before the cast to Record below.
    if (result.object != nullptr && result.type != Serialization::GetTypeInfo<Record>())
    {
        // Another root type: not ours to destroy as a record (the package memory goes with the block).
        Platform::GetDefaultAllocator()->Free(result.object);
        return false;
    }
    m_pRecord = static_cast<Record*>(result.object);
    return m_pRecord != nullptr;
}

void ExerciseLookups(const BLP::ValueSet& set)
{
    // Volatile, so the compiler can't discard the lookups as having no effect.
    volatile float sink = 0.0f;
    for (const char* name : kSampleNames)
    {
        // Each name is passed to all the typed lookups, so they also meet values of another class,
        // such as GetFloat on "Label".
        sink = sink + set.GetFloat(name, 0.0f) + float(set.GetBool(name, false));
        sink = sink + set.GetRGB(name, ZhqVector3{}).x;
        const char* text = set.GetString(name, "");
        sink = sink + float(std::strlen(text));
    }
    for (uint32_t i = 0; i < set.m_Values.Size(); ++i)
    {
        const BLP::Value* value = set.m_Values[i].Get();
        if (value == nullptr)
            continue;
        String::Global name;
        value->GetTypeName(name);
        sink = sink + float(value->GetTypeInfo()->size) + float(name.IsEmpty());
        // Unnamed values are legal and return null here, which strlen must not receive.
        if (const char* param = value->GetParamName())
            sink = sink + float(std::strlen(param));
    }
    (void)sink;
}

bool ListAllocations(const std::vector<uint8_t>& bytes, std::vector<ToolRecord>& out)
{
    out.clear();
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/blp_values_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    std::string output;
    // Stays -1 if the tool never ran. WIFEXITED rejects that value, so a failed popen is reported
    // like a failed tool.
    int status = -1;
    if (written)
    {
        const std::string command = std::string("python3 '") + AUREVANT_SOURCE_DIR +
                                    "/Tools/PackageTool/package_format.py' allocations " + path;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[512];
            size_t got;
            // Reads until the tool closes its output before pclose waits for it; with a full pipe
            // and no reader the tool couldn't finish.
            while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                output.append(buffer, got);
            status = pclose(pipe);
        }
    }
    // Removed before the results are judged, so the failure returns below leave no temporary file
    // behind.
    unlink(path);
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        // Type names hold spaces: the columns are tab-separated.
        std::vector<std::string> columns;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            columns.push_back(cell);
        // One malformed row fails the whole listing, though rows read before it remain in out.
        if (columns.size() != 5)
            return false;
        out.push_back(ToolRecord{uint32_t(std::stoul(columns[0])), uint32_t(std::stoul(columns[1])),
                                 uint32_t(std::stoul(columns[2])), columns[3], columns[4]});
    }
    // A run that lists nothing counts as a failure, so a test can't pass by looping over no
    // records.
    return !out.empty();
}

uint32_t StripeStart(const std::vector<uint8_t>& bytes, uint32_t stripe)
{
    Serialization::PackageHeader header;
    // The header directly follows the preamble. Copying it out avoids reading a struct from a
    // possibly misaligned address. The caller must pass bytes that hold both parts and a valid
    // stripe index.
    std::memcpy(&header, bytes.data() + sizeof(Serialization::PackagePreamble), sizeof(header));
    return header.stripes[stripe].uiStart;
}
} // namespace ValueTest
