// Asset objects: reading a generated art-definition document of 2,000 elements with 10
// values each into an ArtDefSet, against parsing the same bytes with RapidXML alone and
// walking every node and attribute; and ValueSet::GetFloat over 20 values against a
// hand-written strcmp loop over the same names. Compare the pairs of one run. And merging two
// files of one collection of n elements, each naming the next, then binding the references:
// the time per element should stay flat as n grows (a hostile mod brings tens of thousands).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

namespace
{
// Element e holds Param0 to Param9 with the values e + v + 0.5, so Param2 of Lamp0003 reads 5.5.
// The text depends on no input and is the same in every run.
std::string GenerateDocument()
{
    std::string text = "<AssetObjects::ArtDefSet><m_TemplateName text=\"Widgets\"/><m_RootCollections>"
                       "<Element><m_CollectionName text=\"Lamps\"/>";
    char buffer[160];
    for (int e = 0; e < 2000; ++e)
    {
        // The longest piece written to this buffer is a value of the last element, with 2008.5 as
        // its number: 107 characters, well inside the 160.
        std::snprintf(buffer, sizeof(buffer),
                      "<Element><m_ChildCollections/><m_Name text=\"Lamp%04d\"/><m_Fields><m_Values>", e);
        text += buffer;
        for (int v = 0; v < 10; ++v)
        {
            std::snprintf(buffer, sizeof(buffer),
                          "<Element class=\"AssetObjects::FloatValue\"><m_ParamName text=\"Param%d\"/>"
                          "<m_fValue>%d.5</m_fValue></Element>",
                          v, e + v);
            text += buffer;
        }
        text += "</m_Values></m_Fields><m_AppendMergedParameterCollections>false"
                "</m_AppendMergedParameterCollections></Element>";
    }
    return text + "</Element></m_RootCollections></AssetObjects::ArtDefSet>";
}

// Built by the first call and kept for the process. Both document benchmarks call it ahead of
// their timed loops, so generating the text is not measured and both read identical bytes.
const std::string& Document()
{
    static const std::string s_text = GenerateDocument();
    return s_text;
}

// Adds one for each node and the length of each attribute value, so the whole tree has to be
// visited to get the result: a lone element with one attribute "12" gives 1 + 2 = 3. It recurses
// once per nesting level, not per sibling.
size_t Walk(const rapidxml::xml_node<char>* node)
{
    size_t n = 1;
    for (const auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
        n += a->value_size();
    for (const auto* c = node->first_node(); c != nullptr; c = c->next_sibling())
        n += Walk(c);
    return n;
}

void BM_RapidXmlParseAndWalk(benchmark::State& state)
{
    const std::string& text = Document();
    std::vector<char> buffer(text.size() + 1);
    for (auto _ : state)
    {
        // RapidXML parses in place and writes terminators into the text, so each pass needs a
        // fresh copy, its closing null included. BM_ReadArtDefSet makes the same copy inside its
        // loop, which keeps the pair comparable.
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        rapidxml::xml_document<char> document;
        document.parse<0>(buffer.data());
        benchmark::DoNotOptimize(Walk(&document));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RapidXmlParseAndWalk)->Unit(benchmark::kMillisecond);

void BM_ReadArtDefSet(benchmark::State& state)
{
    const std::string& text = Document();
    std::vector<char> buffer(text.size() + 1);
    // One context serves all passes, and the Reset before each read lets it start over. The set of
    // the previous pass is already destroyed by then, so no set still refers to values in the
    // context's arena.
    XMLSerialization::ReadContext context;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        XMLSerialization::Document document;
        XML::Element root;
        document.Parse(buffer.data());
        document.GetRootElement(root);
        AssetObjects::ArtDefSet set;
        context.Reset();
        if (!AssetObjects::ReadArtDefSet(set, root, context))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(set.m_RootCollections.Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadArtDefSet)->Unit(benchmark::kMillisecond);

// Element e refers to element (e + 1) % count, which closes the chain into a ring: with count 3,
// U0 names U1, U1 names U2 and U2 names U0. Every reference therefore has a target in the same
// collection.
std::string ChainDocument(int count, int value)
{
    std::string text = "<AssetObjects::ArtDefSet><m_TemplateName text=\"Units\"/><m_RootCollections>"
                       "<Element><m_CollectionName text=\"Units\"/>";
    for (int e = 0; e < count; ++e)
        text += "<Element><m_ChildCollections/><m_Name text=\"U" + std::to_string(e) +
                "\"/><m_Fields><m_Values><Element class=\"AssetObjects::IntValue\"><m_ParamName text=\"Count\"/>"
                "<m_nValue>" +
                std::to_string(value) +
                "</m_nValue></Element><Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"U" +
                std::to_string((e + 1) % count) +
                "\"/><m_RootCollectionName text=\"Units\"/><m_ParamName text=\"Next\"/></Element></m_Values>"
                "</m_Fields></Element>";
    return text + "</Element></m_RootCollections></AssetObjects::ArtDefSet>";
}

void BM_MergeAndResolveOneLargeCollection(benchmark::State& state)
{
    const int count = int(state.range(0));
    // Both texts hold the same element and field names and differ only in the Count value, so the
    // second merge meets a namesake for every element it brings.
    const std::string texts[] = {ChainDocument(count, 1), ChainDocument(count, 2147483647)};
    for (auto _ : state)
    {
        AssetObjects::ArtDefSet merged;
        for (const std::string& text : texts)
        {
            std::vector<char> buffer(text.begin(), text.end());
            // The characters were copied without the string's terminator, which the parser needs
            // to find the end.
            buffer.push_back('\0');
            XMLSerialization::Document document;
            XML::Element root;
            // Declared before `incoming`, so it is destroyed after it. Both go at the end of each
            // file's pass, before the references are resolved, so `merged` must hold nothing that
            // lies in this context's arena.
            XMLSerialization::ReadContext context;
            AssetObjects::ArtDefSet incoming;
            if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
                !AssetObjects::ReadArtDefSet(incoming, root, context))
                state.SkipWithError("read failed");
            AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
            AssetObjects::MergeInto(incoming, merged);
        }
        // Runs once per iteration, after both files are in, so binding is timed on the complete
        // collection.
        AssetObjects::ResolveReferences(merged);
        benchmark::DoNotOptimize(merged.m_Index.size());
    }
    // Counts the elements of one file, though two are read: at 5000 an item's time covers reading
    // two elements, merging them and binding the result.
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
// Between the smallest and largest size n grows eightfold. Linear work keeps items per second
// level, while quadratic work would cut them to about an eighth.
BENCHMARK(BM_MergeAndResolveOneLargeCollection)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

struct LookupFixture
{
    static constexpr int kCount = 20;
    std::vector<std::string> names;
    // Each query has its own buffer, so a match has to come from comparing text and not from equal
    // pointers. The names share their first nine letters and differ only in the two digits at the
    // end.
    std::vector<std::string> queries; // separate copies
    std::vector<float> plainValues;
    AssetObjects::ValueSet set;

    LookupFixture()
    {
        for (int i = 0; i < kCount; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "Parameter%02d", i);
            names.emplace_back(name);
            queries.emplace_back(name);
            plainValues.push_back(float(i));
            AssetObjects::FloatValue value;
            value.m_fValue = float(i);
            set.AddCopy(name, value);
        }
    }
};

LookupFixture& Lookups()
{
    static LookupFixture s_fixture;
    return s_fixture;
}

// Query i matches the value at position i, so a linear scan compares 1 to 20 names, 210 in all per
// iteration. Every lookup hits and the sum is 0 + 1 + ... + 19 = 190; a miss would add -1 instead.
void BM_AssetValueSetGetFloat(benchmark::State& state)
{
    LookupFixture& f = Lookups();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& query : f.queries)
            sum += f.set.GetFloat(query.c_str(), -1.0f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AssetValueSetGetFloat);

void BM_AssetStrcmpLoop(benchmark::State& state)
{
    LookupFixture& f = Lookups();
    // Collected before timing starts. The pointers stay valid because the shared fixture's names
    // are not changed after its constructor.
    std::vector<const char*> plain;
    for (const std::string& name : f.names)
        plain.push_back(name.c_str());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& query : f.queries)
        {
            float found = -1.0f;
            for (size_t i = 0; i < plain.size(); ++i)
                if (std::strcmp(plain[i], query.c_str()) == 0)
                {
                    // Stops at the first match, the same rule ValueSet follows, so this loop also
                    // makes 210 comparisons per iteration.
                    found = f.plainValues[i];
                    break;
                }
            sum += found;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AssetStrcmpLoop);
} // namespace
