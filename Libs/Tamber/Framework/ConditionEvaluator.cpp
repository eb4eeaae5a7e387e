#include "Tamber/Framework/ConditionEvaluator.h"

#include <cstring>
#include <type_traits>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"

namespace tamber::conditions {

namespace {

enum class Op : uint8_t { None, Eq, Ne, Gt, Gte, Lt, Lte, In, Exists, And, Or, Not };

struct OperatorRow {
    const staticstring* key;
    Op op;
};

// Operators are told apart by the hash of their key, as the key constants carry it.
constexpr OperatorRow kOperators[] = {
    {&keys::k_op_eq, Op::Eq},   {&keys::k_op_ne, Op::Ne},         {&keys::k_op_gt, Op::Gt},
    {&keys::k_op_gte, Op::Gte}, {&keys::k_op_lt, Op::Lt},         {&keys::k_op_lte, Op::Lte},
    {&keys::k_op_in, Op::In},   {&keys::k_op_exists, Op::Exists}, {&keys::k_op_and, Op::And},
    {&keys::k_op_or, Op::Or},   {&keys::k_op_not, Op::Not},
};

Op operatorOf(const staticstring& key)
{
    for (const OperatorRow& row : kOperators)
        if (row.key->getHash() == key.getHash())
            return row.op;
    return Op::None;
}

bool isOperatorKey(const staticstring& key)
{
    return key.size() > 0 && key.c_str()[0] == '$';
}

bool numberOperator(const staticstring& op, double left, double right)
{
    switch (operatorOf(op)) {
    case Op::Eq:
        return Equal<double>(left, right).evaluate();
    case Op::Ne:
        return NotEqual<double>(left, right).evaluate();
    case Op::Gt:
        return Greater(left, right).evaluate();
    case Op::Lt:
        return Less(left, right).evaluate();
    case Op::Gte:
        return GreaterEqual(left, right).evaluate();
    case Op::Lte:
        return LessEqual(left, right).evaluate();
    default:
        Logger::log(2, "Unsupported Evaluator operation used=[%s] in number context", op.c_str());
        return false;
    }
}

bool stringOperator(const staticstring& op, const string& left, const string& right)
{
    switch (operatorOf(op)) {
    case Op::Eq:
        return Equal<string>(left, right).evaluate();
    case Op::Ne:
        return NotEqual<string>(left, right).evaluate();
    default:
        Logger::log(2, "Unsupported Evaluator operation used=[%s] in string context", op.c_str());
        return false;
    }
}

bool isNumber(const Container::Node& node)
{
    return node.isOfType(Container::T_Int) || node.isOfType(Container::T_Real);
}

// The node's container; the paths that call this have checked the type already.
Container* containerOf(Container::Node& node, const char* expression)
{
    Container* child = node.AsContainer();
    if (child == nullptr)
        Asserter::fail(expression, __LINE__, "ConditionEvaluator.cpp", "%s", "");
    return child;
}

void logWrongType(const staticstring& key, int32_t type)
{
    Logger::log(2,
                "Invalid Evaluator rule when reading key=[%s]. Expected T_Int, T_Real or T_Container. Got "
                "instead=[%d]",
                key.c_str(), type);
}

} // namespace

template <typename T> bool Equal<T>::evaluate()
{
    if constexpr (std::is_same_v<T, string>)
        return std::strcmp(m_left.c_str(), m_right.c_str()) == 0;
    else
        return m_left == m_right;
}

template <typename T> bool NotEqual<T>::evaluate()
{
    if constexpr (std::is_same_v<T, string>)
        return std::strcmp(m_left.c_str(), m_right.c_str()) != 0;
    else
        return !(m_left == m_right);
}

template <typename T> bool In<T>::evaluate()
{
    for (auto at = m_candidates.begin(); at != Container::end(); ++at) {
        Container::Node& candidate = **at;
        if constexpr (std::is_same_v<T, string>) {
            if (candidate.isOfType(Container::T_String) &&
                std::strcmp(candidate.AsString().c_str(), m_left.c_str()) == 0)
                return true;
        } else {
            if (isNumber(candidate) && candidate.toDouble() == m_left)
                return true;
        }
    }
    return false;
}

template class Equal<double>;
template class Equal<string>;
template class NotEqual<double>;
template class NotEqual<string>;
template class In<double>;
template class In<string>;

bool Evaluator::evaluate()
{
    if (m_walk != nullptr)
        return run(*m_walk);
    Walk walk;
    return run(walk);
}

bool Evaluator::sub(Container& rule, Walk& walk)
{
    if (m_depth + 1 > kMaxDepth) {
        if (!walk.aborted)
            Logger::log(2, "Invalid Evaluator rule: nested deeper than %d levels", kMaxDepth);
        walk.aborted = true;
        return false;
    }
    Evaluator nested(rule, *m_data, m_depth + 1, &walk);
    return nested.run(walk);
}

ValueResult Evaluator::read(const staticstring& key)
{
    ValueResult value;
    auto found = m_data->find(key);
    if (found == Container::end())
        return value;
    Container::Node& node = **found;
    if (node.isOfType(Container::T_String)) {
        value.text = node.AsString();
        value.textDefined = true;
    } else if (isNumber(node)) {
        value.number = node.toDouble();
        value.numberDefined = true;
    }
    return value;
}

bool Evaluator::run(Walk& walk)
{
    bool result = true;
    for (auto at = m_rule->begin(); at != Container::end(); ++at) {
        if (!result || walk.aborted)
            return false;
        const staticstring& key = at.key();
        Container::Node& value = **at;
        switch (value.getType()) {
        case Container::T_Int:
        case Container::T_Real: {
            const ValueResult left = read(key);
            result = left.numberDefined && Equal<double>(left.number, value.toDouble()).evaluate();
            break;
        }
        case Container::T_String: {
            const ValueResult left = read(key);
            result = left.textDefined && Equal<string>(left.text, value.AsString()).evaluate();
            break;
        }
        case Container::T_Container: {
            if (key.size() == 0) {
                Logger::log(2, "Invalid Evaluator rule when reading key=[%s]. Key is empty", key.c_str());
                return false;
            }
            Container* operand = containerOf(value, "rightSide");
            if (operand == nullptr)
                return false;
            if (isOperatorKey(key)) {
                result = logical(key, *operand, walk);
            } else if (!field(key, *operand, walk)) {
                return false;
            }
            break;
        }
        default:
            logWrongType(key, value.getType());
            return false;
        }
    }
    return result && !walk.aborted;
}

bool Evaluator::field(const staticstring& key, Container& operations, Walk& walk)
{
    bool result = true;
    for (auto at = operations.begin(); at != Container::end(); ++at) {
        if (!result || walk.aborted)
            return false;
        const staticstring& op = at.key();
        Container::Node& operand = **at;
        if (!isOperatorKey(op)) {
            Logger::log(2, "Invalid Evaluator rule when reading operation=[%s]", op.c_str());
            return false;
        }
        switch (operand.getType()) {
        case Container::T_Int:
        case Container::T_Real: {
            const ValueResult left = read(key);
            if (!left.numberDefined)
                return false;
            result = numberOperator(op, left.number, operand.toDouble());
            break;
        }
        case Container::T_String: {
            const ValueResult left = read(key);
            if (!left.textDefined)
                return false;
            result = stringOperator(op, left.text, operand.AsString());
            break;
        }
        case Container::T_Bool:
            if (operatorOf(op) != Op::Exists) {
                Logger::log(2, "Unsupported Evaluator operation used=[%s] in bool context", op.c_str());
                return false;
            }
            result = m_data->exists(key) == operand.AsBool();
            break;
        case Container::T_Container: {
            if (operatorOf(op) != Op::In) {
                Logger::log(2, "Unsupported Evaluator operation used=[%s] in list context", op.c_str());
                return false;
            }
            Container* candidates = containerOf(operand, "asContainer");
            if (candidates == nullptr)
                return false;
            if (!candidates->isArray()) {
                Logger::log(2, "Unsupported Evaluator operator=[%s] used in non-array context.", op.c_str());
                return false;
            }
            if (candidates->size() > kMaxCandidates) {
                Logger::log(2, "Invalid Evaluator rule: operator=[%s] with %llu candidates, more than %llu", op.c_str(),
                            static_cast<unsigned long long>(candidates->size()),
                            static_cast<unsigned long long>(kMaxCandidates));
                walk.aborted = true;
                return false;
            }
            result = membership(key, op, *candidates);
            break;
        }
        default:
            logWrongType(key, operand.getType());
            return false;
        }
    }
    return result;
}

bool Evaluator::membership(const staticstring& key, const staticstring&, Container& candidates)
{
    const ValueResult left = read(key);
    if (left.textDefined && left.numberDefined)
        Asserter::fail("!valueResultString.isDefined() || !valueResultReal.isDefined()", __LINE__,
                       "ConditionEvaluator.cpp", "%s", "");
    if (left.textDefined)
        return In<string>(left.text, candidates).evaluate();
    if (left.numberDefined)
        return In<double>(left.number, candidates).evaluate();
    Logger::log(2, "Left-side value in operator=[%s] context is unsupported. Expected string or number", "$in");
    return false;
}

bool Evaluator::logical(const staticstring& key, Container& operand, Walk& walk)
{
    const Op op = operatorOf(key);
    if (op == Op::And || op == Op::Or) {
        const char* name = op == Op::And ? "$and" : "$or";
        if (!operand.isArray() || operand.size() < 2) {
            Logger::log(2, "Invalid Evaluator operation used with [%s]. Expected array.", name);
            return false;
        }
        for (auto at = operand.begin(); at != Container::end(); ++at) {
            Container::Node& element = **at;
            if (!element.isOfType(Container::T_Container)) {
                Logger::log(2, "Invalid Evaluator operation used with [%s]. Expected Container. Got instead type=[%d]",
                            name, element.getType());
                return false;
            }
            Container* rule = containerOf(element, "subContainerEvaluation");
            if (rule == nullptr)
                return false;
            const bool holds = sub(*rule, walk);
            if (walk.aborted)
                return false;
            if (op == Op::And && !holds)
                return false;
            if (op == Op::Or && holds)
                return true;
        }
        return op == Op::And;
    }
    if (op == Op::Not) {
        if (operand.isArray()) {
            Logger::log(2, "Invalid Evaluator operation used with [%s]. Expected non-array.", "$not");
            return false;
        }
        const bool holds = sub(operand, walk);
        return !walk.aborted && !holds;
    }
    Logger::log(2, "Unknown logical Evaluator operation used=[%s].", key.c_str());
    return false;
}

} // namespace tamber::conditions
