// The reduction actions: one table of rule to node shape. Semantic analysis walks the tree
// by node name and child position, so names and child order here are its contract.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/TokenReader.h"

#include <array>

namespace CISL
{
namespace
{

// Default also stands for a rule that has no row. SpreadRows uses it to detect a second row for a
// rule, and ReduceActionIsExplicit to tell listed rules from the rest, so a row must not name it.
enum class Shape : uint8_t
{
    Default,  // one right-hand value passed on; an empty rule gives null
    Node,     // a node of the given name over the listed values
    Append,   // the list node $1 takes the listed value and is passed on
    Optional, // a node over $1 when there is one, else null
    Pass,     // the listed value passed on
};

// Right-hand positions as bits: $1 is bit 0.
constexpr uint8_t V(int a)
{
    // V(1) is 1 and V(3) is 4. The mask has eight bits, so positions run from 1 to 8; V(9) would
    // be cut to 0 and select nothing.
    return static_cast<uint8_t>(1u << (a - 1));
}
// Joins several positions: V(1, 3, 5) is 1 | 4 | 16 = 21. The order of the arguments is lost, so
// children always follow right-hand order.
template <class... More> constexpr uint8_t V(int a, More... more)
{
    return static_cast<uint8_t>(V(a) | V(more...));
}

// One row covers the rules first to last, both included, numbered from 1. For Append, name is that
// of the list node, needed only when the list has to be created.
struct ShapeRow
{
    uint16_t first;
    uint16_t last;
    Shape shape;
    const char* name;
    uint8_t values;
};

constexpr ShapeRow Node(uint16_t first, uint16_t last, const char* name, uint8_t values)
{
    return {first, last, Shape::Node, name, values};
}
constexpr ShapeRow Only(uint16_t first, uint16_t last, const char* name)
{
    return {first, last, Shape::Node, name, V(1)};
}
// The item is $2 in a plain list and $3 where a separator stands at $2.
constexpr ShapeRow Append(uint16_t rule, const char* list, int item)
{
    return {rule, rule, Shape::Append, list, V(item)};
}

// Rows are keyed by grammar rule number, so a change that renumbers the grammar has to be carried
// through here. Their order does not matter, since SpreadRows indexes them by rule. A rule without
// a row passes its first value on.
constexpr ShapeRow kShapeRows[] = {
    // A node with the rule's single right-hand value as its only child.
    Only(2, 2, "shader"),
    Only(3, 4, "boolean"),
    Only(5, 6, "literal"),
    Only(12, 12, "type_name"),
    Only(13, 16, "simple_type"),
    Only(18, 27, "object_type"),
    Only(28, 28, "void_type"),
    Only(29, 32, "type"),
    Only(33, 35, "parameter_type"),
    Only(39, 41, "primary_expression"),
    Only(45, 45, "variable_identifier"),
    Only(46, 46, "literal_expression"),
    Only(59, 59, "argument_expression_list"),
    Only(64, 64, "unary_expression"),
    Only(67, 69, "unary_operator"),
    Only(129, 129, "rank_specifier_list"),
    Only(136, 136, "rank_specifier_empty_list"),
    Only(141, 141, "constant_expression"),
    Only(159, 159, "storage_qualifier_list"),
    Only(161, 164, "declaration"),
    Only(167, 167, "field_declaration_list"),
    Only(172, 172, "variable_declaration_base_list"),
    Only(177, 177, "declaration_specifiers"),
    Only(179, 179, "variable_declarator_list"),
    Only(182, 182, "variable_declarator"),
    Only(184, 185, "initializer"),
    Only(188, 188, "initializer_list"),
    Only(192, 192, "block_statement_list"),
    Only(203, 203, "parameter_list"),
    Only(215, 215, "declaration_statement"),
    Only(222, 222, "expression_statement"),
    Only(233, 233, "switch_case_group_list"),
    Only(252, 252, "literal_list"),
    Only(257, 258, "scope_declaration"),
    Only(260, 260, "toplevel_declaration_list"),
    Only(262, 262, "identifier_ns_list"),
    Only(264, 264, "identifier_dot_list"),
    Only(271, 272, "identifier"),
    Only(273, 274, "float_qualifier"),
    Only(275, 275, "float_scalar_type"),
    Only(277, 277, "int_scalar_type"),
    Only(278, 278, "uint_scalar_type"),
    Only(279, 279, "half_scalar_type"),
    Only(280, 280, "double_scalar_type"),
    Only(281, 281, "bool_scalar_type"),
    Only(282, 282, "min10float_scalar_type"),
    Only(283, 283, "min16float_scalar_type"),
    Only(284, 284, "min12int_scalar_type"),
    Only(285, 285, "min16int_scalar_type"),
    Only(286, 286, "min16uint_scalar_type"),
    Only(304, 304, "float_vector_type"),
    Only(358, 358, "matrix_type_simple"),
    Only(376, 376, "float_matrix_type"),
    Only(551, 556, "state_type"),
    Only(557, 561, "sampler_type"),
    Only(569, 570, "texture_type"),
    Only(573, 576, "structured_buffer_type"),
    Only(592, 593, "patch_type"),
    Only(597, 600, "geometry_stream"),
    Only(605, 605, "string_type"),
    Only(606, 606, "typename_for_cast"),
    Only(607, 607, "identifier_generic_parameter_list"),
    Only(613, 613, "type_generic"),
    Only(614, 615, "type_for_cast"),
    Only(618, 618, "attribute_list"),
    Only(628, 628, "register_list"),
    Only(633, 633, "variable_declarator_qualifier_post_hlsl"),
    Only(638, 638, "variable_declarator_qualifier_post_hlsl"),
    Only(641, 641, "indexable_identifier_declarator_list"),
    Only(648, 648, "method_declaration_list"),
    Only(653, 653, "scope_declaration_list"),
    Only(658, 658, "class_base_type_list"),
    Only(662, 663, "constant_buffer_resource_type"),
    Only(668, 668, "declaration_list"),
    Only(673, 673, "semantic_list"),
    Only(681, 681, "method_special_identifier"),
    Only(682, 690, "parameter_qualifier"),
    Only(691, 691, "parameter_qualifier_list"),

    // Lists grow on their first value; the separator leaf of a comma list is dropped.
    Append(130, "rank_specifier_list", 2),
    Append(137, "rank_specifier_empty_list", 2),
    Append(160, "storage_qualifier_list", 2),
    Append(168, "field_declaration_list", 2),
    Append(173, "variable_declaration_base_list", 2),
    Append(193, "block_statement_list", 2),
    Append(234, "switch_case_group_list", 2),
    Append(261, "toplevel_declaration_list", 2),
    Append(619, "attribute_list", 2),
    Append(629, "register_list", 2),
    Append(649, "method_declaration_list", 2),
    Append(654, "scope_declaration_list", 2),
    Append(669, "declaration_list", 2),
    Append(674, "semantic_list", 2),
    Append(692, "parameter_qualifier_list", 2),
    Append(60, "argument_expression_list", 3),
    Append(180, "variable_declarator_list", 3),
    Append(189, "initializer_list", 3),
    Append(204, "parameter_list", 3),
    Append(253, "literal_list", 3),
    Append(263, "identifier_ns_list", 3),
    Append(265, "identifier_dot_list", 3),
    Append(608, "identifier_generic_parameter_list", 3),
    Append(642, "indexable_identifier_declarator_list", 3),
    Append(659, "class_base_type_list", 3),

    {617, 617, Shape::Optional, "attribute_qualifier_pre", V(1)},
    {677, 677, Shape::Optional, "method_qualifier_post", V(1)},
    {697, 697, Shape::Optional, "parameter_qualifier_post", V(1)},
    // The empty marker before the ';' of an empty statement is the statement's node.
    Node(218, 218, "empty_statement", 0),
    {219, 219, Shape::Pass, nullptr, V(1)},
    {127, 127, Shape::Pass, nullptr, V(2)},

    Node(47, 47, "parenthesized_expression", V(2)),
    Node(53, 53, "indexer_expression", V(1, 2)),
    Node(54, 55, "method_invoke_expression", V(1, 3)),
    Node(56, 56, "member_reference_expression", V(1, 3)),
    Node(57, 57, "post_incr_decr_expression", V(1, 2)),
    Node(61, 62, "unary_expression_base", V(1, 2)),
    Node(72, 74, "multiplicative_expression_base", V(1, 2, 3)),
    Node(77, 78, "additive_expression_base", V(1, 2, 3)),
    Node(81, 82, "shift_expression_base", V(1, 2, 3)),
    Node(85, 88, "relational_expression_base", V(1, 2, 3)),
    Node(91, 92, "equality_expression_base", V(1, 2, 3)),
    Node(95, 95, "and_expression_base", V(1, 3)),
    Node(98, 98, "exclusive_or_expression_base", V(1, 3)),
    Node(101, 101, "or_expression_base", V(1, 3)),
    Node(104, 104, "logical_and_expression_base", V(1, 3)),
    Node(107, 107, "logical_or_expression_base", V(1, 3)),
    Node(110, 110, "conditional_select_expression_base", V(1, 3, 5)),
    Node(113, 113, "assignment_expression", V(1, 2, 3)),
    Node(128, 128, "rank_specifier", V(2)),
    Node(133, 133, "indexable_identifier", V(1, 2)),
    Node(140, 140, "indexable_identifier_declarator", V(1, 2)),
    Node(165, 165, "struct_declaration", V(2, 4)),
    Node(171, 171, "variable_declaration_base", V(1, 2)),
    Node(176, 176, "variable_declaration", V(1, 2)),
    Node(178, 178, "declaration_specifiers", V(1, 2)),
    Node(181, 181, "variable_declarator_base", V(1, 2, 3)),
    Node(183, 183, "variable_declarator", V(1, 2, 3)),
    Node(186, 187, "array_initializer_expression", V(2)),
    Node(190, 190, "method_declaration_base", V(1, 2, 3, 4)),
    Node(191, 191, "method_declaration", V(1)),
    Node(196, 196, "method_definition", V(1, 3)),
    Node(199, 199, "method_declarator", V(1, 3)),
    Node(200, 201, "method_declarator", V(1)),
    Node(202, 202, "method_declarator", V(1, 3)),
    Node(205, 205, "parameter_declaration", V(1, 2, 3, 4, 5)),
    Node(212, 212, "statement", V(1, 2)),
    Node(213, 213, "discard_statement", V(1)),
    Node(214, 214, "block_statement", V(2)),
    Node(223, 223, "expression_statement", V(1)),
    Node(229, 229, "if_statement", V(3, 5)),
    Node(230, 230, "if_statement", V(3, 5, 7)),
    Node(231, 231, "switch_statement", V(3, 6)),
    Node(232, 232, "switch_case_group", V(1)),
    Node(237, 237, "switch_case_statement", V(1, 2)),
    Node(238, 238, "switch_case_statement", V(1)),
    Node(239, 239, "while_statement", V(3, 5)),
    Node(240, 240, "do_while_statement", V(2, 5)),
    Node(243, 244, "for_statement", V(3, 4, 5, 6, 8)),
    Node(245, 245, "break_statement", V(1)),
    Node(246, 246, "continue_statement", V(1)),
    Node(247, 247, "return_statement", V(1)),
    Node(248, 248, "return_statement", V(1, 2)),
    Node(266, 266, "identifier_ns", V(1, 3)),
    Node(267, 267, "identifier_dot", V(1, 3)),
    Node(276, 276, "float_scalar_type", V(1, 2)),
    Node(298, 298, "buffer_type", V(1, 3)),
    Node(299, 299, "vector_type", V(1, 3, 5)),
    Node(305, 305, "float_vector_type", V(1, 2)),
    Node(359, 359, "matrix_type", V(1, 3, 5, 7)),
    Node(377, 377, "float_matrix_type", V(1, 2)),
    Node(577, 577, "structured_buffer", V(1, 3)),
    Node(584, 585, "texture_generic_simple_type", V(1, 3)),
    Node(588, 588, "texture_generic_dms_type", V(1, 3)),
    Node(589, 589, "texture_generic_dms_type", V(1, 3, 5)),
    Node(594, 594, "patch_generic_type", V(1, 3, 5)),
    Node(601, 601, "triangle_stream", V(1, 3)),
    Node(602, 602, "point_stream", V(1, 3)),
    Node(603, 603, "line_stream", V(1, 3)),
    Node(604, 604, "stream_output_object", V(1, 3)),
    Node(610, 610, "identifier_generic", V(1, 3)),
    Node(616, 616, "cast_expression_base", V(2, 3, 5)),
    Node(622, 622, "attribute_modifier", V(2)),
    Node(623, 623, "attribute_modifier", V(2, 4)),
    Node(624, 624, "semantic", V(2)),
    Node(625, 625, "packoffset", V(2, 4)),
    Node(626, 626, "register", V(2, 4)),
    Node(627, 627, "register", V(2, 4, 6)),
    Node(634, 634, "variable_declarator_qualifier_post_hlsl", V(1, 2, 3)),
    Node(635, 636, "variable_declarator_qualifier_post_hlsl", V(1, 2)),
    Node(637, 637, "variable_declarator_qualifier_post_hlsl", V(1, 2, 3)),
    Node(639, 639, "variable_declarator_qualifier_post_hlsl", V(1, 2)),
    Node(643, 643, "typedef_declaration", V(1, 2, 3)),
    Node(644, 644, "typedef_declaration", V(1, 2, 3, 4)),
    Node(645, 645, "annotations", V(2)),
    Node(652, 652, "interface_specifier", V(1, 2, 4)),
    Node(657, 657, "class_specifier", V(1, 2, 3, 5)),
    Node(661, 661, "class_base_type", V(1)),
    Node(672, 672, "constant_buffer_resource", V(1, 2, 3, 4, 6)),
    Node(678, 678, "method_operator_identifier", V(1, 2, 3)),
    Node(679, 679, "method_operator_identifier", V(1, 2, 3, 4, 5)),
    Node(680, 680, "method_special_identifier", V(1, 3)),
    Node(698, 698, "parameter_qualifier_post", V(1, 2, 3)),
};

// Highest rule number with a row. It sizes the spread table, so it has to rise when a row is added
// for a later rule.
constexpr uint32_t kLastRule = 698;

// The initial values describe an unlisted rule. Entry 0 keeps them too, as rules start at 1, which
// lets a rule number index the table directly.
struct RuleShape
{
    Shape shape = Shape::Default;
    uint8_t values = 0;
    uint8_t nameLength = 0;
    const char* name = nullptr;
};

// Counts the characters up to the terminator, so that creating a node needs no strlen at parse
// time. A null name, as in the Pass rows, gives 0. Names have to stay under 256 characters to fit
// the result.
constexpr uint8_t NameLength(const char* name)
{
    uint8_t length = 0;
    while (name && name[length])
        ++length;
    return length;
}

// One entry per rule, spread from the rows at compile time; two rows naming one rule fail
// the build.
constexpr std::array<RuleShape, kLastRule + 1> SpreadRows()
{
    std::array<RuleShape, kLastRule + 1> shapes{};
    for (const ShapeRow& row : kShapeRows)
        for (uint32_t rule = row.first; rule <= row.last; ++rule)
        {
            // The range test comes first so that shapes is not indexed past its end. Reaching the
            // throw during constant evaluation is a compile error, which turns a bad row into a
            // failed build.
            if (rule > kLastRule || shapes[rule].shape != Shape::Default)
                throw "a rule has two shapes or lies past the grammar";
            shapes[rule] = {row.shape, row.values, NameLength(row.name), row.name};
        }
    return shapes;
}

constexpr std::array<RuleShape, kLastRule + 1> kRuleShapes = SpreadRows();

// Zero-based index of the lowest selected position: V(3) is 4, the loop stops at k = 2, and rhs[2]
// is $3. The mask must not be 0, or no bit would ever end the loop. Append and Pass rows each
// select exactly one value.
constexpr int FirstValue(uint8_t values)
{
    int k = 0;
    while (!(values & (1u << k)))
        ++k;
    return k;
}

// Builds a node from the values the mask selects, left to right, leaving out null ones. With a
// mask of 0, as for "empty_statement", rhs is not read at all.
ParseNode* MakeNode(TokenReader& reader, const RuleShape& shape, ParseNode* const* rhs)
{
    ParseNode* node = ParseNode::Create(reader, shape.name, shape.nameLength);
    // A fresh node holds four children; only the longest shapes go through the growth.
    uint32_t count = 0;
    // Clearing the lowest set bit each round visits just the selected positions: 21 becomes 20, 16
    // and then 0, giving the indexes 0, 2 and 4.
    for (uint32_t values = shape.values; values; values &= values - 1)
    {
        ParseNode* child = rhs[__builtin_ctz(values)];
        // An absent optional part leaves no gap, so later children move down. A "for_statement"
        // whose $5 is null has the four children $3, $4, $6 and $8, and code reading by position
        // has to allow for that.
        if (!child)
            continue;
        // AddChild works from the node's own childCount, so the local count is stored before the
        // call and read back after it. No row selects more than five values, so this happens at
        // most once per node, for the fifth child.
        if (count == ParseNode::kInitialCapacity)
        {
            node->childCount = count;
            ParseNode::AddChild(reader.GetArena(), node, child);
            count = node->childCount;
            continue;
        }
        node->children[count++] = child;
        // If the node has no position yet, it takes that of the first child that has a file; a
        // child without one leaves the search open for the next.
        if (!node->file)
        {
            node->file = child->file;
            node->line = child->line;
        }
    }
    // The direct stores above raise only the local count, so the node has to be given the final
    // number here.
    node->childCount = count;
    return node;
}

} // namespace

// Turns a reduction into its tree value. The rule is numbered from 1, and values[0] is $1. New
// nodes and list growth use the reader's arena, so the tree lives no longer than that arena.
ParseNode* ReduceAction(uint32_t rule, ParseNode* const* values, TokenReader& reader)
{
    // A number past the table gives null rather than an out-of-range read.
    if (rule > kLastRule)
        return nullptr;
    const RuleShape& shape = kRuleShapes[rule];
    switch (shape.shape)
    {
    case Shape::Node:
        return MakeNode(reader, shape, values);
    case Shape::Append:
        // A comma list may start empty ("f(, x)" after an empty argument list): the list
        // node is made on its first real item rather than appended to nothing.
        if (!values[0])
            return MakeNode(reader, shape, values);
        // The list is extended in place and handed back, so n items end up as one node with n
        // children, not as n nested nodes. For rule 60 the mask is 4, so values[2] is added and
        // the comma in values[1] is left out.
        ParseNode::AddChild(reader.GetArena(), values[0], values[FirstValue(shape.values)]);
        return values[0];
    case Shape::Optional:
        // An absent qualifier gives null rather than an empty node, and MakeNode then leaves it
        // out of the parent.
        return values[0] ? MakeNode(reader, shape, values) : nullptr;
    case Shape::Pass:
        // Rule 127 selects $2, so values[1] is returned and its neighbours are dropped.
        return values[FirstValue(shape.values)];
    case Shape::Default:
        break;
    }
    // The caller passes as many values as the rule has right-hand symbols; an empty rule
    // gives a null first value.
    return values ? values[0] : nullptr;
}

// ParserTables asks this to set passesValue. Rule 2 wraps its value in a "shader" node, so it is
// explicit. Rule 219 is explicit as well, although Pass returns its value unchanged, because only
// unlisted rules give false.
bool ReduceActionIsExplicit(uint32_t rule)
{
    return rule <= kLastRule && kRuleShapes[rule].shape != Shape::Default;
}

} // namespace CISL
