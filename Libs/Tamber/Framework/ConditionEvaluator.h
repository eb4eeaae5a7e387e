#pragma once
// Decides whether a data container satisfies a rule container written in a small query
// language ("$eq", "$gt", "$in", "$exists", "$and", "$or", "$not"). Rules come from the
// telemetry service's configuration, so every rule error is logged and makes the answer
// false; nesting is bounded so that a hostile rule cannot exhaust the stack.
#include <cstdint>

#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

namespace conditions {

class ICondition {
public:
    virtual bool evaluate() = 0;

protected:
    ~ICondition() = default;
};

template <typename T> class Equal final : public ICondition {
public:
    Equal(const T& left, const T& right) : m_left(left), m_right(right) {}
    bool evaluate() override;

private:
    T m_left;
    T m_right;
};

template <typename T> class NotEqual final : public ICondition {
public:
    NotEqual(const T& left, const T& right) : m_left(left), m_right(right) {}
    bool evaluate() override;

private:
    const T& m_left;
    const T& m_right;
};

// The four orderings of two numbers, one class each.
template <typename Compare> class Ordering final : public ICondition {
public:
    Ordering(double left, double right) : m_left(left), m_right(right) {}
    bool evaluate() override { return Compare{}(m_left, m_right); }

private:
    double m_left;
    double m_right;
};

struct GreaterOp {
    bool operator()(double a, double b) const { return a > b; }
};
struct GreaterEqualOp {
    bool operator()(double a, double b) const { return a >= b; }
};
struct LessOp {
    bool operator()(double a, double b) const { return a < b; }
};
struct LessEqualOp {
    bool operator()(double a, double b) const { return a <= b; }
};
using Greater = Ordering<GreaterOp>;
using GreaterEqual = Ordering<GreaterEqualOp>;
using Less = Ordering<LessOp>;
using LessEqual = Ordering<LessEqualOp>;

// Membership of the left value among the candidates of its own kind; others are skipped.
template <typename T> class In final : public ICondition {
public:
    In(const T& left, Container& candidates) : m_left(left), m_candidates(candidates) {}
    bool evaluate() override;

private:
    const T& m_left;
    Container& m_candidates;
};

// The data value under one field key, as a text or as a number.
struct ValueResult {
    string text;
    double number = 0.0;
    bool textDefined = false;
    bool numberDefined = false;
};

class Evaluator final : public ICondition {
public:
    // Deeper rules are a rule error: the whole evaluation is false.
    static constexpr int32_t kMaxDepth = 64;
    // Longer "$in" candidate lists are a rule error.
    static constexpr uint64_t kMaxCandidates = 10000;

    // Neither container is changed or kept.
    Evaluator(Container& rule, Container& data) : m_rule(&rule), m_data(&data) {}
    bool evaluate() override;

private:
    // Shared by an evaluation and its sub-rules: a bound error ends all of them.
    struct Walk {
        bool aborted = false;
    };
    Evaluator(Container& rule, Container& data, int32_t depth, Walk* walk)
        : m_rule(&rule), m_data(&data), m_depth(depth), m_walk(walk)
    {
    }
    bool run(Walk& walk);
    bool sub(Container& rule, Walk& walk);
    bool logical(const staticstring& key, Container& operand, Walk& walk);
    // The operations on one field; false also ends the caller's walk.
    bool field(const staticstring& key, Container& operations, Walk& walk);
    bool membership(const staticstring& key, const staticstring& op, Container& candidates);
    ValueResult read(const staticstring& key);

    Container* m_rule;
    Container* m_data;
    int32_t m_depth = 0;
    Walk* m_walk = nullptr;
};

} // namespace conditions

} // namespace tamber
