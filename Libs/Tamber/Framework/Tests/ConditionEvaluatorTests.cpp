/*
 * Checks the rule evaluator by parsing a rule and a data object from JSON text and comparing the
 * answer with the expected one. Tables cover ordinary rules and malformed ones; for the latter the
 * logged line is checked too, through the shared log capture. Two further cases build their rules
 * node by node, because they probe the limits on nesting depth and on list length. Captured lines
 * are cleared between cases, not between rows or loop rounds, so checks inside a loop have to
 * allow for older lines.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/ConditionEvaluator.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"

namespace {

using tamber::Container;
using tamber::conditions::Evaluator;

struct DestroyContainer {
    void operator()(Container* c) const { Container::destroy(c); }
};
using OwnedRule = std::unique_ptr<Container, DestroyContainer>;

// Returns null when the text does not parse, after failing the case, so callers have to check
// before they dereference.
OwnedRule ParseRule(const char* text)
{
    OwnedRule parsed(Container::fromJsonText(text));
    EXPECT_NE(parsed, nullptr) << text;
    return parsed;
}

bool Holds(const char* rule, const char* data)
{
    OwnedRule r = ParseRule(rule);
    OwnedRule d = ParseRule(data);
    // The false returned here cannot pass for an expected false, because ParseRule has already
    // failed the case.
    if (!r || !d)
        return false;
    return Evaluator(*r, *d).evaluate();
}

constexpr const char* kD50 = R"({ "price": 50, "qty" : 10 })";
constexpr const char* kD2 = R"({ "price": 2, "qty" : 10 })";
constexpr const char* kD03 = R"({ "price": 0.3, "qty" : 10 })";
constexpr const char* kD03n = R"({ "price": 0.3, "qty" : -30 })";
constexpr const char* kAnd = R"({"$and": [{"price": {"$eq": 2}},{"qty": {"$gt": 1}}]})";
constexpr const char* kOr = R"({"$or": [{"price": {"$eq": 2}},{"qty": {"$gt": 1}}]})";
constexpr const char* kNot = R"({"$not": {"$and": [{"price": {"$eq": 2}}, {"qty": {"$gt": 1}}]}})";
constexpr const char* kIn = R"({"price": {"$in": [8, 43, 23.3, 2]}})";

struct EvaluatorRow {
    const char* rule;
    const char* data;
    bool holds;
};

TEST(ConditionEvaluator, RulesOfTheQueryLanguage)
{
    // Numbers compare by value, so 2 equals 2.0, but the text "2" never equals the number 2.
    // Operators on one field must all hold: $gte 2 with $lte 2 accepts exactly 2. A missing field
    // fails a comparison and satisfies only "$exists": false, and an empty rule accepts any data.
    // kNot on kD50 is true because price 50 makes the inner $and false.
    const EvaluatorRow rows[] = {
        {R"({"price": {"$gt": 2}})", kD50, true},
        {R"({"price": {"$gt": 2}})", kD2, false},
        {R"({"price": {"$gt": 2}})", kD03, false},
        {kAnd, kD2, true},
        {kAnd, kD50, false},
        {kOr, kD2, true},
        {kOr, kD50, true},
        {kOr, kD03n, false},
        {kNot, kD2, false},
        {kNot, kD50, true},
        {kIn, kD2, true},
        {kIn, kD50, false},
        {R"({"price": {"$exists": true}})", kD50, true},
        {R"({"price": {"$exists": false}})", kD50, false},
        // Further edges.
        {"{}", "{}", true},
        {"{}", kD50, true},
        {R"({"price": 2})", R"({"price": 2.0})", true},
        {R"({"price": 2})", kD2, true},
        {R"({"price": "2"})", kD2, false},
        {R"({"price": "2"})", R"({"price": 2.0})", false},
        {R"({"name": "ab"})", R"({"name": "ab"})", true},
        {R"({"name": {"$ne": "ab"}})", R"({"name": "ac"})", true},
        {R"({"name": {"$in": ["x", 2, "ab"]}})", R"({"name": "ab"})", true},
        {R"({"price": {"$in": ["2"]}})", kD2, false},
        {R"({"price": {"$gte": 2, "$lte": 2}})", kD2, true},
        {R"({"price": {"$lt": 2}})", kD03, true},
        {R"({"price": {"$ne": 2}})", kD2, false},
        {R"({"missing": {"$exists": false}})", kD2, true},
        {R"({"missing": {"$gt": 1}})", kD2, false},
    };
    for (const EvaluatorRow& row : rows)
        EXPECT_EQ(Holds(row.rule, row.data), row.holds) << row.rule << " on " << row.data;
}

struct RuleErrorRow {
    const char* rule;
    const char* logged;
};

// Every rule error logs its line and makes the answer false, even where the data would fit.
TEST(ConditionEvaluator, RuleErrorsAreLoggedAndFail)
{
    // The first two rows hold a single condition that fits the data, yet a one-element array is
    // refused for $and and $or. In the $and row with 5, the first condition holds, so the error
    // comes from the second element.
    const RuleErrorRow rows[] = {
        {R"({"$and": [{"price": {"$eq": 2}}]})", "Invalid Evaluator operation used with [$and]. Expected array."},
        {R"({"$or": [{"price": {"$eq": 2}}]})", "Invalid Evaluator operation used with [$or]. Expected array."},
        {R"({"price": true})", "Expected T_Int, T_Real or T_Container. Got instead=[0]"},
        {R"({"name": {"$regex": "a.*"}})", "Unsupported Evaluator operation used=[$regex] in string context"},
        {R"({"price": {"$set": 2}})", "Unsupported Evaluator operation used=[$set] in number context"},
        {R"({"price": {"$gt": true}})", "Unsupported Evaluator operation used=[$gt] in bool context"},
        {R"({"price": {"$gt": [1]}})", "Unsupported Evaluator operation used=[$gt] in list context"},
        {R"({"price": {"$in": {"a": 2}}})", "Unsupported Evaluator operator=[$in] used in non-array context."},
        {R"({"price": {"eq": 2}})", "Invalid Evaluator rule when reading operation=[eq]"},
        {R"({"$not": [{"price": 2}]})", "Invalid Evaluator operation used with [$not]. Expected non-array."},
        {R"({"$nor": {"price": 2}})", "Unknown logical Evaluator operation used=[$nor]."},
        {R"({"$and": [{"price": 2}, 5]})", "Invalid Evaluator operation used with [$and]. Expected Container."},
        {R"({"flag": {"$in": [1, 2]}})", "Left-side value in operator=[$in] context is unsupported."},
    };
    for (const RuleErrorRow& row : rows) {
        // Calling this again does not clear earlier lines. The expected texts all differ, so a row
        // is not satisfied by the line another row is meant to log.
        TamberTest::captureLog();
        EXPECT_FALSE(Holds(row.rule, R"({"price": 2, "name": "abc", "flag": true})")) << row.rule;
        EXPECT_TRUE(TamberTest::logHas(row.logged)) << row.rule;
    }
}

TEST(ConditionEvaluator, GreaterOnATextFieldFailsSilently)
{
    TamberTest::captureLog();
    EXPECT_FALSE(Holds(R"({"name": {"$gt": 2}})", R"({"name": "abc"})"));
    // A type mismatch in the data is an ordinary false and not a rule error, so no evaluator line
    // may appear.
    EXPECT_FALSE(TamberTest::logHas("Evaluator"));
}

// A "$not" chain ten thousand deep: the bound ends it with one line, never the stack, and
// an odd number of negations cannot turn the error into a pass.
TEST(ConditionEvaluator, DeepNestingIsARuleError)
{
    // Covers an even depth, an odd depth and 65, the first one past the bound of 64.
    for (int depth : {10000, 10001, 65}) {
        OwnedRule rule(Container::create());
        Container* innermost = rule.get();
        for (int i = 0; i < depth; ++i) {
            Container* next = Container::create();
            // The parent takes over each new container, so rule alone owns the whole chain and
            // innermost is just a pointer to its current end.
            ASSERT_NE(innermost->insert(tamber::keys::k_op_not, next), Container::end());
            innermost = next;
        }
        // This condition is false for price 2. Negated 65 or 10001 times, a plain false would come
        // out true, so the expected false shows that the error is not negated on the way out.
        innermost->insertI64(tamber::staticstring("price"), 3);
        OwnedRule data = ParseRule(kD2);
        TamberTest::captureLog();
        const auto countLines = [] {
            int lines = 0;
            for (const std::string& line : TamberTest::capturedLines())
                lines += line.find("nested deeper than 64") != std::string::npos ? 1 : 0;
            return lines;
        };
        // Lines from earlier depths are still captured, so the difference is checked: one new line
        // per evaluation, not one per level.
        const int before = countLines();
        EXPECT_FALSE(Evaluator(*rule, *data).evaluate()) << depth;
        EXPECT_EQ(countLines() - before, 1) << depth;
    }
    // Within the bound the chain still works: 64 negations of a false rule.
    EXPECT_FALSE(Holds(R"({"$not": {"$not": {"price": 3}}})", kD2));
}

// Arrays stop at ten thousand elements, the bound of "$in": a full list is still searched.
TEST(ConditionEvaluator, FullCandidateListIsSearched)
{
    OwnedRule rule(Container::create());
    Container* ops = Container::create();
    Container* list = Container::create();
    ASSERT_TRUE(ops != nullptr && list != nullptr);
    // Fills the list with 100, 101 and so on and puts the 2 in the very last place. Price 2 is
    // found only if the search reaches the end, and price 50 matches nothing because the fillers
    // start at 100.
    for (uint64_t i = 0; i < Evaluator::kMaxCandidates; ++i)
        list->pushBackI64(i + 1 == Evaluator::kMaxCandidates ? 2 : static_cast<int64_t>(100 + i));
    // Confirms that no element was dropped at the limit; otherwise the 2 could be missing and the
    // search would fail for the wrong reason.
    ASSERT_EQ(list->size(), Evaluator::kMaxCandidates);
    // The list goes into ops and ops into rule, so destroying rule frees all three.
    ops->insert(tamber::keys::k_op_in, list);
    rule->insert(tamber::staticstring("price"), ops);
    OwnedRule two = ParseRule(kD2);
    OwnedRule fifty = ParseRule(kD50);
    EXPECT_TRUE(Evaluator(*rule, *two).evaluate());
    EXPECT_FALSE(Evaluator(*rule, *fifty).evaluate());
}

} // namespace
