// The parse tree as text on standard output. Only the kinds below have a printer; the
// others print nothing.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Parser/VykParser.h"

#include <string>

namespace VYK
{
namespace
{

// Collects the whole dump in one string. Node recurses through the tree, and the indent in
// m_indent must be raised and lowered in pairs, or everything printed afterwards sits at the wrong
// depth.
class TreePrinter
{
public:
    void Node(const ParseNode* node);
    const std::string& Text() const { return m_text; }

private:
    void NewLine()
    {
        m_text += '\n';
        m_text.append(static_cast<size_t>(m_indent), ' ');
    }
    void Put(const char* text) { m_text += text ? text : ""; }
    void Definition(const char* keyword, const ParseLeaf* name, const ParseNode* body);

    std::string m_text;
    int m_indent = 0;
};

// With an indent of 1 and a name x, a constant set starts a line holding "constantset x[", puts
// its body on the next line at indent 2, closes with " ]" and ends on a fresh line at indent 1.
// The indent is lowered before that last line break, so what follows lines up with the keyword.
void TreePrinter::Definition(const char* keyword, const ParseLeaf* name, const ParseNode* body)
{
    NewLine();
    Put(keyword);
    Node(name);
    Put("[");
    ++m_indent;
    NewLine();
    Node(body);
    Put(" ]");
    --m_indent;
    NewLine();
}

void TreePrinter::Node(const ParseNode* node)
{
    if (!node)
        return;
    switch (node->kind)
    {
    case NODE_ROOT:
        ++m_indent;
        Node(static_cast<const ParseRoot*>(node)->decls);
        --m_indent;
        break;
    case NODE_LIST:
        for (auto* element = static_cast<const ParseList*>(node); element; element = element->next)
        {
            // The wrapper is printed even if the child's kind has no printer, so a struct
            // declaration shows as a "decl" element with nothing between its brackets.
            Put(element->name);
            Put("[ ");
            Node(element->child);
            Put(" ], ");
        }
        break;
    case NODE_LEAF:
        Put(static_cast<const ParseLeaf*>(node)->text);
        break;
    case NODE_TYPE:
    {
        auto* type = static_cast<const ParseType*>(node);
        if (type->flags & TYPE_FLAG_ROW_MAJOR)
            Put("row_major ");
        if (type->flags & TYPE_FLAG_COLUMN_MAJOR)
            Put("column_major ");
        Put(TypeName(type->base));
        // Columns come before rows here: a three-component vector, with second 1 and first 3,
        // prints as "1x3".
        m_text += std::to_string(type->second) + "x" + std::to_string(type->first);
        break;
    }
    case NODE_CONSTANT_SET:
    {
        auto* set = static_cast<const ParseConstantSet*>(node);
        Definition("constantset ", set->name, set->consts);
        break;
    }
    case NODE_SAMPLER_SET:
    {
        auto* set = static_cast<const ParseResourceSet*>(node);
        Definition("samplerset ", set->name, set->variables);
        break;
    }
    case NODE_SHADER_PACKAGE:
    {
        auto* package = static_cast<const ParseShaderPackage*>(node);
        Definition("shaderpackage ", package->name, package->shaderSets);
        break;
    }
    case NODE_SHADER_SET:
    {
        auto* set = static_cast<const ParseShaderSet*>(node);
        NewLine();
        Node(set->name);
        if (set->minTarget)
        {
            Put("(\"");
            Node(set->minTarget);
            Put("\")");
        }
        Put(":");
        ++m_indent;
        NewLine();
        Node(set->entries);
        --m_indent;
        NewLine();
        break;
    }
    case NODE_STAGE_BINDING:
    {
        auto* binding = static_cast<const ParseStageBinding*>(node);
        Put(binding->stage == 1 ? "pixel" : binding->stage == 0 ? "vertex" : "");
        Put(" = ");
        Node(binding->shader);
        break;
    }
    case NODE_VARIABLE:
    {
        auto* variable = static_cast<const ParseVariable*>(node);
        m_text += '\n';
        m_text.append(static_cast<size_t>(m_indent), ' ');
        Node(variable->type);
        Put(" ");
        // A plain variable's dimension list holds one "variabledim" element, so its line reads as
        // the type, a space and then that element in brackets.
        Node(variable->dimensions);
        break;
    }
    default:
        break;
    }
}

} // namespace

void DumpParseTree(const ParseNode* tree)
{
    TreePrinter printer;
    printer.Node(tree);
    // The text goes through "%s" because source text in it may contain percent signs.
    Printf("%s", printer.Text().c_str());
}

} // namespace VYK
