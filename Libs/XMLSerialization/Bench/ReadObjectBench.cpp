// ReadObject of a 20-field record against a hand-written reader of the same fields
// (FindChild plus one typed read per field), on the same parsed element.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Serialization/Reflect.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/Serializer.h"

namespace BenchTypes
{
// The member names double as the element names in the fixture's text, so a field added here also
// needs a reflection entry, an element in the text and a ReadField call to keep both benchmarks
// doing equal work.
struct Record
{
    int32_t i0, i1, i2, i3, i4, i5, i6, i7, i8, i9;
    float f0, f1, f2, f3, f4, f5, f6, f7, f8, f9;
};
} // namespace BenchTypes

AUREVANT_REFLECT(BenchTypes::Record, void,
                 AUREVANT_FIELD(i0) AUREVANT_FIELD(i1) AUREVANT_FIELD(i2) AUREVANT_FIELD(i3) AUREVANT_FIELD(i4)
                     AUREVANT_FIELD(i5) AUREVANT_FIELD(i6) AUREVANT_FIELD(i7) AUREVANT_FIELD(i8) AUREVANT_FIELD(i9)
                         AUREVANT_FIELD(f0) AUREVANT_FIELD(f1) AUREVANT_FIELD(f2) AUREVANT_FIELD(f3) AUREVANT_FIELD(f4)
                             AUREVANT_FIELD(f5) AUREVANT_FIELD(f6) AUREVANT_FIELD(f7) AUREVANT_FIELD(f8)
                                 AUREVANT_FIELD(f9))

namespace
{
using BenchTypes::Record;

// Parsing happens once, in place, so the buffer has to stay alive and unchanged for as long as the
// document and root are used.
struct Fixture
{
    Fixture()
    {
        std::string text = "<Record>";
        // Values run from -5000 for i0 through -64 for i4 to 6106 for i9, so signs and digit
        // counts vary.
        for (int i = 0; i < 10; ++i)
            text += "<i" + std::to_string(i) + ">" + std::to_string(i * 1234 - 5000) + "</i" + std::to_string(i) + ">";
        // Gives 0.125 to 9.125, values a float holds exactly.
        for (int i = 0; i < 10; ++i)
            text += "<f" + std::to_string(i) + ">" + std::to_string(i) + ".125</f" + std::to_string(i) + ">";
        text += "</Record>";
        buffer.assign(text.begin(), text.end());
        // assign copies the characters alone, and the parser needs a NUL to find the end.
        buffer.push_back('\0');
        document.Parse(buffer.data());
        document.GetRootElement(root);
    }
    // Declared before the document and root so that it is destroyed after them.
    std::vector<char> buffer;
    XMLSerialization::Document document;
    XML::Element root;
};

Fixture& Shared()
{
    // Built on the first call, which both benchmarks make before their timed loop, so the parse is
    // not measured.
    static Fixture s_fixture;
    return s_fixture;
}

void BM_ReadObject(benchmark::State& state)
{
    Fixture& f = Shared();
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<Record>();
    Record record{};
    for (auto _ : state)
    {
        XMLSerialization::ReadObject(&record, type, f.root, nullptr);
        // Makes the compiler treat the record as used, so the reads are not optimised away.
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_ReadObject);

// A missing child leaves out as it was.
template <class T> void ReadField(const XML::Element& root, const char* name, uint32_t length, T& out)
{
    XML::Element child;
    if (!root.FindChild(child, name, length))
        return;
    // The branch not taken is discarded at compile time, so ReadInt32 is never compiled against a
    // float. Any type but float takes the integer path.
    if constexpr (std::is_same_v<T, float>)
        child.ReadFloat(out);
    else
        child.ReadInt32(out);
}

void BM_HandWritten(benchmark::State& state)
{
    Fixture& f = Shared();
    Record r{};
    for (auto _ : state)
    {
        // One lookup by name from the root per field, in document order.
        ReadField(f.root, "i0", 2, r.i0);
        ReadField(f.root, "i1", 2, r.i1);
        ReadField(f.root, "i2", 2, r.i2);
        ReadField(f.root, "i3", 2, r.i3);
        ReadField(f.root, "i4", 2, r.i4);
        ReadField(f.root, "i5", 2, r.i5);
        ReadField(f.root, "i6", 2, r.i6);
        ReadField(f.root, "i7", 2, r.i7);
        ReadField(f.root, "i8", 2, r.i8);
        ReadField(f.root, "i9", 2, r.i9);
        ReadField(f.root, "f0", 2, r.f0);
        ReadField(f.root, "f1", 2, r.f1);
        ReadField(f.root, "f2", 2, r.f2);
        ReadField(f.root, "f3", 2, r.f3);
        ReadField(f.root, "f4", 2, r.f4);
        ReadField(f.root, "f5", 2, r.f5);
        ReadField(f.root, "f6", 2, r.f6);
        ReadField(f.root, "f7", 2, r.f7);
        ReadField(f.root, "f8", 2, r.f8);
        ReadField(f.root, "f9", 2, r.f9);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_HandWritten);
} // namespace
