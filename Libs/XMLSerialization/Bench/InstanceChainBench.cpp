// Reading a document of N instances that each refer to the next, against parsing the same
// text. The read stops at the nesting limit, so past the parse it costs one pass over the
// instances (the name index) and the limited chain: it must stay of the order of one parse
// and grow linearly with N.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include "Platform/Memory.h"
#include "Serialization/Reflect.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/Instances.h"
#include "XMLSerialization/Serializer.h"

namespace BenchTypes
{
struct Link
{
    Link* m_pNext = nullptr;
};

bool ReadLink(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    return XMLSerialization::ReadPointerInstance(*static_cast<Link**>(value), element, context.context);
}
} // namespace BenchTypes

AUREVANT_REFLECT(BenchTypes::Link, void, AUREVANT_FIELD(m_pNext, Reflection::Attr::XmlReader(&BenchTypes::ReadLink)))

namespace
{
using BenchTypes::Link;

std::string ChainText(int links)
{
    std::string text = "<Link><m_pNext>c0</m_pNext></Link><Instances>";
    for (int i = 0; i < links; ++i)
        text += "<c" + std::to_string(i) + " Type='BenchTypes::Link'><m_pNext>c" + std::to_string(i + 1) +
                "</m_pNext></c" + std::to_string(i) + ">";
    text += "</Instances>";
    return text;
}

// The parse is in place, so every pass works on a fresh copy of the text.
struct Text
{
    explicit Text(int links) : source(ChainText(links)), buffer(source.size() + 1) {}
    char* Fresh()
    {
        std::memcpy(buffer.data(), source.c_str(), source.size() + 1);
        return buffer.data();
    }
    std::string source;
    std::vector<char> buffer;
};

void BM_LibraryParse(benchmark::State& state)
{
    Text text(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        rapidxml::xml_document<char> document;
        document.parse<rapidxml::parse_no_data_nodes | rapidxml::parse_trim_whitespace |
                       rapidxml::parse_no_string_terminators>(text.Fresh());
        benchmark::DoNotOptimize(document.first_node());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.source.size()));
}

void BM_DocumentParse(benchmark::State& state)
{
    Text text(static_cast<int>(state.range(0)));
    XMLSerialization::Document document;
    for (auto _ : state)
    {
        const bool ok = document.Parse(text.Fresh());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.source.size()));
}

void BM_DocumentParseAndReadChain(benchmark::State& state)
{
    Text text(static_cast<int>(state.range(0)));
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<Link>();
    XMLSerialization::Document document;
    int64_t links = 0;
    for (auto _ : state)
    {
        if (!document.Parse(text.Fresh()))
        {
            state.SkipWithError("parse failed");
            break;
        }
        XML::Element root;
        document.GetRootElement(root);
        Link head;
        XMLSerialization::ReadObject(&head, type, root, nullptr);
        for (Link* link = head.m_pNext; link != nullptr;)
        {
            Link* next = link->m_pNext;
            Platform::Free(link);
            link = next;
            ++links;
        }
    }
    state.counters["links"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.source.size()));
}
} // namespace

BENCHMARK(BM_LibraryParse)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentParse)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentParseAndReadChain)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
