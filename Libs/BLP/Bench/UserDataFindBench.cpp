// UserDataCollection::Find<K> over eight objects of eight kinds with K last, against a plain
// loop over the same objects that compares each one's descriptor with K's (the exact-class
// lookup, without the walk up the base chains), in the same run; and, for scale, a loop over
// eight descriptor pointers held in an array.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BLP/ExtensibleCollection/ExtensibleCollection.h"
#include "BLP/ExtensibleCollection/UserDataReflection.h"

namespace UserDataFindBench
{
// Each N gives a separate class with its own descriptor, directly under IUserData. GetTypeInfo is
// virtual, so a caller holding an IUserData pointer gets the descriptor of the object's real
// class.
template <int N> class Kind : public ZhqModel::IUserData
{
public:
    const Reflection::TypeInfo* GetTypeInfo() const override { return Serialization::GetTypeInfo<Kind>(); }
    String::Global& GetTypeName(String::Global& out) const override
    {
        out = GetTypeInfo()->name;
        return out;
    }
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList&) const override {}
    void CopyTo(ZhqModel::IUserData&) const override {}
    uint32_t m_nValue = N;
};
} // namespace UserDataFindBench

// Used outside the namespace, hence the qualified names. #N is joined to the literal before it, so
// BENCH_KIND(7) registers the name UserDataFindBench::Kind7.
#define BENCH_KIND(N)                                                                                                  \
    AUREVANT_REFLECT_NAMED(UserDataFindBench::Kind<N>, "UserDataFindBench::Kind" #N, ZhqModel::IUserData,              \
                           AUREVANT_FIELD(m_nValue))                                                                   \
    AUREVANT_PACKAGE_VTABLE(UserDataFindBench::Kind<N>)
BENCH_KIND(0)
BENCH_KIND(1)
BENCH_KIND(2)
BENCH_KIND(3)
BENCH_KIND(4)
BENCH_KIND(5)
BENCH_KIND(6)
BENCH_KIND(7)
#undef BENCH_KIND

namespace UserDataFindBench
{
namespace
{
struct Fixture
{
    ZhqModel::UserDataCollection collection;
    // Entry i is the descriptor of collection[i], so both plain loops meet Kind<7> at index 7.
    const Reflection::TypeInfo* descriptors[8];

    Fixture()
    {
        // The order of these calls sets the length of the search: Kind<7> goes in last, so a
        // search from the front passes seven other objects first.
        collection.Add(new Kind<0>());
        collection.Add(new Kind<1>());
        collection.Add(new Kind<2>());
        collection.Add(new Kind<3>());
        collection.Add(new Kind<4>());
        collection.Add(new Kind<5>());
        collection.Add(new Kind<6>());
        collection.Add(new Kind<7>());
        for (uint32_t i = 0; i < 8; ++i)
            descriptors[i] = collection[i]->GetTypeInfo();
    }
    ~Fixture() { BLP::ExtensibleCollection::Destroy(collection); }
};

// One fixture serves all three benchmarks, so they search the same objects. It is built by the
// first one to run, before its timed loop.
Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

void BM_FindLastKind(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        // Read through a volatile slot: the compiler may not keep anything across iterations.
        const ZhqModel::UserDataCollection* volatile slot = &f.collection;
        const ZhqModel::UserDataCollection* collection = slot;
        benchmark::DoNotOptimize(collection->Find<Kind<7>>());
    }
}
BENCHMARK(BM_FindLastKind);

void BM_PlainLoopOverObjects(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        const ZhqModel::UserDataCollection* collection = &f.collection;
        // The slot itself is volatile, so the wanted descriptor is loaded again in each iteration
        // and the compiler cannot treat it as a known address in the comparisons.
        const Reflection::TypeInfo* const volatile wantedSlot = Serialization::GetTypeInfo<Kind<7>>();
        const Reflection::TypeInfo* wanted = wantedSlot;
        ZhqModel::IUserData* found = nullptr;
        for (uint32_t i = 0, n = collection->m_Data.Size(); i < n; ++i)
        {
            ZhqModel::IUserData* object = collection->m_Data[i].Get();
            // Each step loads an object pointer, tests it for null and makes a virtual call, eight
            // times before the match. Only the exact class matches; an object of a class derived
            // from Kind<7> would be passed over.
            if (object != nullptr && object->GetTypeInfo() == wanted)
            {
                found = object;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainLoopOverObjects);

void BM_PlainLoopOverDescriptorArray(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        // The volatile slot hides which array is searched, so the descriptors have to be read
        // again in each iteration.
        const Reflection::TypeInfo* const* volatile slot = f.descriptors;
        const Reflection::TypeInfo* const* descriptors = slot;
        const Reflection::TypeInfo* const volatile wantedSlot = Serialization::GetTypeInfo<Kind<7>>();
        const Reflection::TypeInfo* wanted = wantedSlot;
        int found = -1;
        for (int i = 0; i < 8; ++i)
        {
            // No object is touched and no virtual call is made: the cost is eight loads and
            // pointer comparisons, and found ends as 7.
            if (descriptors[i] == wanted)
            {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainLoopOverDescriptorArray);
} // namespace
} // namespace UserDataFindBench
