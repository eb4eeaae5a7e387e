// One pair in one run (run by hand, best from build/release), over the same parsed data:
//   EvaluateRules   vs PlainConditions   the "$and", "$or" and "$not" rules of the self-check
// against the four data sets, and the same conditions written as C++ over the same containers.
#include <benchmark/benchmark.h>

#include <memory>

#include "Tamber/Framework/ConditionEvaluator.h"
#include "Tamber/Framework/Container.h"

namespace {

using tamber::Container;

struct DestroyBenchContainer {
    void operator()(Container* c) const { Container::destroy(c); }
};
using OwnedBench = std::unique_ptr<Container, DestroyBenchContainer>;

constexpr const char* kDataTexts[] = {R"({ "price": 50, "qty" : 10 })", R"({ "price": 2, "qty" : 10 })",
                                      R"({ "price": 0.3, "qty" : 10 })", R"({ "price": 0.3, "qty" : -30 })"};
constexpr const char* kRuleTexts[] = {R"({"$and": [{"price": {"$eq": 2}},{"qty": {"$gt": 1}}]})",
                                      R"({"$or": [{"price": {"$eq": 2}},{"qty": {"$gt": 1}}]})",
                                      R"({"$not": {"$and": [{"price": {"$eq": 2}}, {"qty": {"$gt": 1}}]}})"};

struct Sets {
    OwnedBench data[4];
    OwnedBench rules[3];
    Sets()
    {
        for (int i = 0; i < 4; ++i)
            data[i].reset(Container::fromJsonText(kDataTexts[i]));
        for (int i = 0; i < 3; ++i)
            rules[i].reset(Container::fromJsonText(kRuleTexts[i]));
    }
};

void EvaluateRules(benchmark::State& state)
{
    Sets sets;
    int held = 0;
    for (auto _ : state)
        for (auto& rule : sets.rules)
            for (auto& data : sets.data)
                held += tamber::conditions::Evaluator(*rule, *data).evaluate() ? 1 : 0;
    benchmark::DoNotOptimize(held);
}
BENCHMARK(EvaluateRules);

// The same tests read from the same containers: price == 2 and qty > 1, either of them, and
// the negation of the first.
bool Number(Container& data, const tamber::staticstring& key, double& out)
{
    auto found = data.find(key);
    if (found == Container::end() || !(found->isOfType(Container::T_Int) || found->isOfType(Container::T_Real)))
        return false;
    out = found->toDouble();
    return true;
}

void PlainConditions(benchmark::State& state)
{
    Sets sets;
    const tamber::staticstring price("price");
    const tamber::staticstring qty("qty");
    int held = 0;
    for (auto _ : state) {
        for (auto& data : sets.data) {
            double p = 0;
            double q = 0;
            const bool priceIs2 = Number(*data, price, p) && p == 2;
            const bool qtyAbove1 = Number(*data, qty, q) && q > 1;
            held += (priceIs2 && qtyAbove1) ? 1 : 0;
            held += (priceIs2 || qtyAbove1) ? 1 : 0;
            held += !(priceIs2 && qtyAbove1) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(held);
}
BENCHMARK(PlainConditions);

} // namespace
