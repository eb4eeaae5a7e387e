// The GL targets carry each shader's GLSL text inside the generated source and make the
// shaders and package templates from it at init time, so the embedded variant needs no package
// file. Every section walks the files from the last to the first, and within a file its
// shaders or packages from the last to the first, as the engine's tables expect.
#include "ShaderCompiler/Cpp/EmbeddedShaders.h"

#include "ShaderCompiler/Cpp/CppOutputContext.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Model/ShaderFile.h"

#include <string>

namespace VYK
{
namespace
{

// Stage numbers index the handle type, field name and call tables below as well as a method's
// stages array, so the tables must keep this order: vertex, pixel, geometry, hull, domain,
// compute.
constexpr int32_t kVertexStage = 0;
constexpr int32_t kPixelStage = 1;
constexpr int32_t kComputeStage = 5;

std::string FileId(const ShaderFile& file)
{
    return OutputIdentifier(file.fileName ? file.fileName : "");
}

// A shader without a block name yields an empty string, because the result is concatenated into a
// std::string and passed to %s, neither of which accepts null.
const char* BlockName(const StageShader& shader)
{
    return shader.codeBlockName ? shader.codeBlockName : "";
}

// Names the generated array that holds a shader's text. The definition, the creation call and the
// reload block all take the name from here, so they agree: file id Sky and block Main give
// g_pdwSky_Main_, then the stage name, then _GL.
std::string ObjectName(const std::string& fileId, const StageShader& shader)
{
    return "g_pdw" + fileId + "_" + BlockName(shader) + "_" + StageName(shader.stage) + "_GL";
}

// The package templates spell this same pattern out in their own format strings instead of calling
// here, so a change of form has to be made in those places too.
std::string HandleName(const std::string& fileId, const StageShader& shader)
{
    return "g_" + fileId + "_" + BlockName(shader) + "_" + StageName(shader.stage);
}

const char* HandleType(int32_t stage)
{
    static constexpr const char* kTypes[] = {
        "Primitives::VertexShaderHandle", "Primitives::PixelShaderHandle",  "Primitives::GeometryShaderHandle",
        "Primitives::HullShaderHandle",   "Primitives::DomainShaderHandle", "Primitives::ComputeShaderHandle",
    };
    // The range check keeps the index inside the six entries; a stage outside 0 to 5 gets the
    // vertex type.
    return stage >= 0 && stage <= kComputeStage ? kTypes[stage] : "Primitives::VertexShaderHandle";
}

// Calls fn(file id, shader) for every stage shader in the sections' order.
template <typename Fn> void ForEachShader(const DefinitionSet& definitions, Fn fn)
{
    // The counter runs from Count() down to 1 and the index is one less, so the unsigned value
    // never wraps below zero and an empty list runs no pass.
    for (uint32_t f = definitions.files.Count(); f > 0; --f)
    {
        const ShaderFile& file = *definitions.files[f - 1];
        const std::string id = FileId(file);
        for (uint32_t s = file.stageShaders.Count(); s > 0; --s)
            fn(id, *file.stageShaders[s - 1]);
    }
}

// The engine takes the instance layout of a vertex shader by name; the GL sources define no
// such table, so the reference stays as the other targets print it.
void PrintInstanceArgument(CppPrinter& out, const StageShader& shader)
{
    // Finishes a call the caller has left open after its last comma: both branches print the final
    // argument, the closing parenthesis and the semicolon. Only the first instanced set is named.
    if (!shader.instancedSets.Empty())
        out.Print(" INSTANCEDATA_%s);\n", shader.instancedSets[0]->name);
    else
        out.Print("0);\n");
}

// Prints one char array built from adjacent string literals, one per source line, which the C++
// compiler joins. Indentation and blank lines are dropped: "\n  a = 1;\n\n  b = 2;\n" becomes the
// two literals "a = 1;\n" and "b = 2;\n".
void PrintGlslObject(CppPrinter& out, const std::string& fileId, const StageShader& shader)
{
    out.Print("DECLARE_SHADER_OBJECT const char %s [] = {\n", ObjectName(fileId, shader).c_str());
    // This literal is printed whatever the shader holds, so the array has an initialiser even when
    // there is no text.
    out.Print("\"/*GLSL*/\\n\"\n");
    const char* at = shader.glslText.Count() ? shader.glslText.Data() : "";
    // The last element is kept out of the range as the text's terminator. An empty array is
    // handled apart, since Count() - 1 would step below zero; it gives a zero-length range.
    const char* end = at + (shader.glslText.Count() ? shader.glslText.Count() - 1 : 0);
    bool wroteLine = false;
    while (true)
    {
        // This also steps over the newline at which the previous pass stopped; without it the loop
        // would find an empty line at the same place and never advance.
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\v' || *at == '\f'))
            ++at;
        // A zero character inside the range ends the text early, just as the end of the range
        // does.
        if (at >= end || *at == '\0')
            break;
        const char* lineEnd = at;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\0')
            ++lineEnd;
        // Quotes and backslashes are escaped, so a line can never end its literal early and
        // the array holds exactly the line's characters.
        std::string literal = "\"";
        for (const char* c = at; c < lineEnd; ++c)
        {
            if (*c == '"' || *c == '\\')
                literal += '\\';
            literal += *c;
        }
        literal += "\\n\"\n";
        // Appended unformatted, because GLSL may contain a percent sign that Print would read as a
        // conversion.
        out.AppendText(literal);
        wroteLine = true;
        at = lineEnd;
    }
    out.Print(wroteLine ? "};\n" : "\n};\n");
}

uint32_t LargestMethodCount(const DefinitionSet& definitions, bool compute)
{
    uint32_t largest = 0;
    if (compute)
    {
        for (const ComputePackage* package : definitions.computePackages)
            largest = package->methods.Count() > largest ? package->methods.Count() : largest;
    }
    else
    {
        for (const ShaderPackage* package : definitions.shaderPackages)
            largest = package->methods.Count() > largest ? package->methods.Count() : largest;
    }
    return largest;
}

// The returned pointer refers to the characters in storage, so the caller must keep storage alive
// and unchanged while it uses the id. A package without a file gets an empty id.
const char* PackageFileId(const ShaderFile* file, std::string& storage)
{
    storage = file ? FileId(*file) : std::string();
    return storage.c_str();
}

void PrintShaderPackageTemplate(CppPrinter& out, const ShaderPackage& package)
{
    const char* name = package.name;
    std::string idStorage;
    const char* id = PackageFileId(package.file, idStorage);
    out.Print("    // **** %s ****\n", name);
    // All packages share these arrays in the generated function. Absent stages and unused slots
    // print no assignment, so without the clearing they would keep the previous package's values.
    out.Print("    Platform::memset(ShaderSets, 0, sizeof(ShaderSets));\n");
    out.Print("    Platform::memset(Globals, 0, sizeof(Globals));\n");
    out.Print("    Platform::memset(Mutables,0,sizeof(Mutables));\n");
    for (uint32_t m = package.methods.Count(); m > 0; --m)
    {
        const ShaderMethod& method = *package.methods[m - 1];
        const int index = static_cast<int>(m - 1);
        // The pipeline table and its count are referred to by name only when the method has
        // pipelines; otherwise both fields are set to 0.
        if (!method.pipelines.Empty())
        {
            out.Print("    ShaderSets[%i].pPipelineTemplates = SHADERMETHOD_PIPES_%s_%s;\n", index, name, method.name);
            out.Print("    ShaderSets[%i].nPipelineTemplates = SHADERMETHOD_PIPECOUNT_%s_%s;\n", index, name,
                      method.name);
        }
        else
        {
            out.Print("    ShaderSets[%i].pPipelineTemplates = 0;\n", index);
            out.Print("    ShaderSets[%i].nPipelineTemplates = 0;\n", index);
        }
        static constexpr const char* kFields[] = {"uVertexShader", "uPixelShader", "uGeometryShader", "uHullShader",
                                                  "uDomainShader"};
        // Stops before the compute stage, which has no entry in kFields. An absent stage prints
        // nothing and keeps the zero from the memset.
        for (int32_t stage = kVertexStage; stage < kComputeStage; ++stage)
            if (method.stages[stage])
                out.Print("    ShaderSets[%i].%s = g_%s_%s_%s;\n", index, kFields[stage], id,
                          BlockName(*method.stages[stage]), StageName(stage));
        // The first instanced set alone decides the size. Its kConstantSetInstanced bit selects
        // nInstanceSize; without the bit the size goes to nStreamInstanceSize and nInstanceSize
        // stays zero from the memset.
        if (method.instanced && !method.usedSets.instancedConstantSets.Empty())
        {
            const ConstantSet& set = *method.usedSets.instancedConstantSets[0];
            if (set.kindBits & kConstantSetInstanced)
                out.Print("    ShaderSets[%i].nInstanceSize = sizeof(%sConsts);\n", index, set.name);
            else
                out.Print("    ShaderSets[%i].nStreamInstanceSize = sizeof(%sConsts);\n", index, set.name);
        }
        else
            out.Print("    ShaderSets[%i].nInstanceSize = 0;\n", index);
        out.Print("    ShaderSets[%i].bShadersValid = true;\n", index);
    }
    const resizable_array<ConstantSet*>& sets = package.linkedSets.constantSets;
    int globals = 0;
    int mutables = 0;
    // Slots are handed out in the order of this backward walk, with a separate counter for each
    // kind. For a global A, a mutable B and a global C this prints Globals[0] = C, Mutables[0] = B
    // and Globals[1] = A. A set with both bits counts as global, and one with neither takes no
    // slot.
    for (uint32_t i = sets.Count(); i > 0; --i)
    {
        const ConstantSet& set = *sets[i - 1];
        if (set.kindBits & kConstantSetGlobal)
            out.Print("    Globals[%i] = %s::GlobalHandle;\n", globals++, set.name);
        else if (set.kindBits & kConstantSetMutable)
            out.Print("    Mutables[%i] = &g_MutableDescs[MCS_%s];\n", mutables++, set.name);
    }
    // The template call has room for one dynamic set, so the first in list order is taken; with
    // none, the call passes 0 in its place.
    const ConstantSet* dynamic = nullptr;
    for (const ConstantSet* set : sets)
        if (set->kindBits & kConstantSetDynamic)
        {
            dynamic = set;
            break;
        }
    const std::string samplers = std::string("&g_SPSamplerDescs[SP_") + name + "]";
    const int methods = static_cast<int>(package.methods.Count());
    if (dynamic)
        out.Print("    Graphics::Renderer::InitShaderPackageTemplate(\"%s\", SP_%s, Globals, %i, Mutables, %i, "
                  "ShaderSets, %i, &g_DynamicDescs[DCS_%s], %s );\n",
                  name, name, globals, mutables, methods, dynamic->name, samplers.c_str());
    else
        out.Print("    Graphics::Renderer::InitShaderPackageTemplate(\"%s\", SP_%s, Globals, %i,  Mutables, %i, "
                  "ShaderSets, %i, 0, %s );\n",
                  name, name, globals, mutables, methods, samplers.c_str());
}

void PrintComputePackage(CppPrinter& out, const ComputePackage& package, Target target)
{
    std::string idStorage;
    const char* id = PackageFileId(package.file, idStorage);
    out.Print("    // **** %s ****\n", package.name);
    out.Print("    Platform::memset(ComputeShaderSets, 0, sizeof(ComputeShaderSets));\n");
    out.Print("    Platform::memset(Globals, 0, sizeof(Globals));\n");
    out.Print("    Platform::memset(Mutables,0,sizeof(Mutables));\n");
    for (uint32_t m = package.methods.Count(); m > 0; --m)
    {
        const StageShader* compute = package.methods[m - 1]->stages[kComputeStage];
        // The stage suffix is written out as CS here, so the name matches the declared handle only
        // while StageName gives CS for the compute stage.
        if (compute)
            out.Print("    ComputeShaderSets[%i].uComputeShader = g_%s_%s_CS;\n", static_cast<int>(m - 1), id,
                      BlockName(*compute));
    }
    const resizable_array<ConstantSet*>& sets = package.linkedSets.constantSets;
    int globals = 0;
    int mutables = 0;
    for (uint32_t i = sets.Count(); i > 0; --i)
    {
        const ConstantSet& set = *sets[i - 1];
        const bool global = (set.kindBits & kConstantSetGlobal) != 0;
        // Sets that are neither global nor mutable are skipped before a counter moves, so they
        // leave no gap in the numbering.
        if (!global && !(set.kindBits & kConstantSetMutable))
            continue;
        // OpenGL binds by constant-buffer register, past the first global and mutable slots; a set
        // without a placed register (or GLES2) takes the next index, never a negative one.
        const int base = global ? 1 : 7;
        int& next = global ? globals : mutables;
        int index = next++;
        // With TARGET_OPENGL, a global placed at register 3 gets index 3 - 1 = 2 and a mutable at
        // register 9 gets 9 - 7 = 2. A global at register 0 lies below its base and keeps the
        // counter's value. The counter has already advanced for placed sets too, so a later
        // unplaced set counts them.
        if (target == TARGET_OPENGL && set.slots.placed && static_cast<int>(set.slots.bufferSlot) >= base)
            index = static_cast<int>(set.slots.bufferSlot) - base;
        else if (target == TARGET_GLES2)
            index = 0;
        if (global)
            out.Print("    Globals[%i] = %s::GlobalHandle;\n", index, set.name);
        else
            out.Print("    Mutables[%i] = &g_MutableDescs[MCS_%s];\n", index, set.name);
    }
    // The GL engine has no compute-package template yet; the marker stays a comment so the
    // generated source still compiles.
    out.Print("    // TODO: IMPLEMENT COMPUTE PACKAGE INIT FOR THIS PLATFORM\n");
}

// Prints one braced block per shader, so each can declare its own pShaderCode and uShaderSize. The
// generated code searches a list called Shaders, which the surrounding generated function must
// provide, and reloads the handle only when the entry differs from the embedded text.
void PrintReloadShader(CppPrinter& out, const std::string& fileId, const StageShader& shader)
{
    const std::string array = ObjectName(fileId, shader);
    const std::string handle = HandleName(fileId, shader);
    out.Print("\n\t {");
    out.Print("\n\t const void *pShaderCode = NULL;");
    out.Print("\n    uint   uShaderSize = 0;");
    out.Print("\n\t for(uint i = 0;i < Shaders.size(); i++)");
    out.Print("\n\t {");
    // The entry is matched by the array's own identifier, so whatever fills the list must use the
    // form ObjectName builds.
    out.Print("\n\t\tif(Platform::strcmp(Shaders[i].sz_FullShaderName, \"%s\") == 0)", array.c_str());
    // The size test comes first, so memcmp runs only on equal sizes and stays within the embedded
    // array. sizeof counts the terminating zero of the literal, so an unchanged entry compares
    // equal only if its size counts that zero as well.
    out.Print("\n\t\t\tif(Shaders[i].nShaderSize != sizeof(%s) || memcmp(Shaders[i].pShader, %s, "
              "Shaders[i].nShaderSize) != 0)",
              array.c_str(), array.c_str());
    out.Print("\n\t\t\t{");
    out.Print("\n\t\t\t\tpShaderCode = Shaders[i].pShader;");
    out.Print("\n\t\t\t\tuShaderSize = (uint)Shaders[i].nShaderSize;");
    out.Print("\n\t\t\t\tbreak;");
    out.Print("\n\t\t\t}");
    out.Print("\n");
    out.Print("\n\t }");
    // pShaderCode is still NULL when no entry has the name or the matching one is unchanged. The
    // generated if has no braces, so the switch below must print exactly one statement for it to
    // govern.
    out.Print("\n\t if(pShaderCode)\n");
    switch (shader.stage)
    {
    case kVertexStage:
        out.Print("\t\t\tGraphics::Renderer::ReloadVertexShader(");
        out.Print("%s,pShaderCode, uShaderSize, 0x%x,", handle.c_str(), shader.vertexInputMask);
        // Only the vertex call carries an input mask and an instance layout; this prints the
        // layout and closes the call.
        PrintInstanceArgument(out, shader);
        break;
    default:
    {
        static constexpr const char* kCalls[] = {
            "",
            "\t\t\tGraphics::Renderer::ReloadPixelShader(",
            "\t\t\tGraphics::Renderer::ReloadGeometryShader(",
            "\t\t\tGraphics::Renderer::ReloadHullShader(",
            "\t\t\tGraphics::Renderer::ReloadDomainShader(",
            "\t\tGraphics::Renderer::ReloadComputeShader(",
        };
        // The empty first entry lets the stage number index the table directly, since vertex
        // shaders are handled above. A stage outside 1 to 5 gets the pixel call.
        out.Print("%s", shader.stage > 0 && shader.stage <= kComputeStage ? kCalls[shader.stage] : kCalls[1]);
        out.Print("%s,  pShaderCode, uShaderSize);\n", handle.c_str());
        break;
    }
    }
    out.Print("\n\t}");
}

} // namespace

// This section has to precede the init and reload sections in the generated source, because they
// apply sizeof to these arrays and need their complete type.
void PrintCompiledShaders(CppPrinter& out, const DefinitionSet& definitions)
{
    out.PrintBanner("Compiled shaders");
    ForEachShader(definitions,
                  [&](const std::string& id, const StageShader& shader) { PrintGlslObject(out, id, shader); });
}

// Handles start at 0 and get their value in the generated init code. They must be declared ahead
// of the init, package and reload sections, which refer to them by name.
void PrintShaderHandles(CppPrinter& out, const DefinitionSet& definitions)
{
    ForEachShader(definitions, [&](const std::string& id, const StageShader& shader) {
        out.Print("%s %s = 0;\n", HandleType(shader.stage), HandleName(id, shader).c_str());
    });
}

void PrintShaderInit(CppPrinter& out, const DefinitionSet& definitions)
{
    out.Print("    Graphics::ZHQ_GL_DEVICE_CAPS DeviceCaps = Graphics::Renderer::GetGLDeviceCaps();\n");
    out.Print("    if (DeviceCaps < %s) {\n", "ZHQ_GL_DC_GLES2");
    out.Print("        Platform_AssertMsg(false, \"Unsupported graphics device\");\n");
    // The init reports success as a bool, so an unsupported device returns false.
    out.Print("        return false;\n");
    out.Print("    }\n");
    // The default label shares the body of the single case, so a device that passed the check
    // above runs the same list of creation calls whatever its capability value.
    out.Print("    switch (DeviceCaps) {\n");
    out.Print("    default:\n");
    out.Print("    case %s:\n", "ZHQ_GL_DC_GLES2");
    ForEachShader(definitions, [&](const std::string& id, const StageShader& shader) {
        const std::string array = ObjectName(id, shader);
        out.Print("        %s = ", HandleName(id, shader).c_str());
        if (shader.stage == kVertexStage)
        {
            out.Print("Graphics::Renderer::CreateVertexShader(");
            out.Print("%s, sizeof(%s), 0x%x,", array.c_str(), array.c_str(), shader.vertexInputMask);
            PrintInstanceArgument(out, shader);
            // Leaves only the lambda, so the walk goes on with the next shader; the call text was
            // already closed by PrintInstanceArgument.
            return;
        }
        static constexpr const char* kCalls[] = {
            "",
            "Graphics::Renderer::CreatePixelShader(",
            "Graphics::Renderer::CreateGeometryShader(",
            "Graphics::Renderer::CreateHullShader(",
            "Graphics::Renderer::CreateDomainShader(",
            "Graphics::Renderer::CreateComputeShader(",
        };
        out.Print("%s", shader.stage > 0 && shader.stage <= kComputeStage ? kCalls[shader.stage] : kCalls[1]);
        // The size passed to the engine includes the terminating zero of the embedded text, the
        // same measure the reload block compares against.
        out.Print("%s, sizeof(%s));\n", array.c_str(), array.c_str());
    });
    out.Print("        break;\n");
    out.Print("    }\n");
}

void PrintShaderPackageInit(CppPrinter& out, const DefinitionSet& definitions)
{
    // One array serves every package and is sized for the one with the most methods: packages with
    // 2, 5 and 3 methods give ShaderSets[5]. With no methods at all the declaration is left out,
    // since C++ has no zero-length arrays.
    const uint32_t largest = LargestMethodCount(definitions, false);
    if (largest > 0)
        out.Print("    ZhqShaderSet ShaderSets[%i];\n", static_cast<int>(largest));
    // The compute section fills Globals and Mutables too but does not declare them, so this
    // section must be printed before it, in the same generated scope.
    out.Print("    Primitives::ConstantSetHandle Globals[ZHQ_MAX_GLOBALS_PER_SP];\n");
    out.Print("    const void* Mutables[ZHQ_MAX_MUTABLES_PER_SP];\n");
    for (uint32_t f = definitions.files.Count(); f > 0; --f)
    {
        const ShaderFile& file = *definitions.files[f - 1];
        for (uint32_t p = file.shaderPackages.Count(); p > 0; --p)
            PrintShaderPackageTemplate(out, *file.shaderPackages[p - 1]);
    }
    // The total comes from the set-wide list, while the templates above come from the per-file
    // lists.
    out.Print("    //%i total shader packages\n", static_cast<int>(definitions.shaderPackages.Count()));
}

void PrintComputePackageInit(CppPrinter& out, const DefinitionSet& definitions, Target target)
{
    // Only the compute shader array is declared here, sized like its graphics counterpart by the
    // largest method count.
    const uint32_t largest = LargestMethodCount(definitions, true);
    if (largest > 0)
        out.Print("    ZhqComputeShaderSet ComputeShaderSets[%i];\n", static_cast<int>(largest));
    for (uint32_t f = definitions.files.Count(); f > 0; --f)
    {
        const ShaderFile& file = *definitions.files[f - 1];
        for (uint32_t p = file.computePackages.Count(); p > 0; --p)
            PrintComputePackage(out, *file.computePackages[p - 1], target);
    }
    out.Print("    //%i total compute packages\n", static_cast<int>(definitions.computePackages.Count()));
}

// Needs the arrays and handles of the earlier sections in scope, as each block compares against
// the array and passes the existing handle to the reload call.
void PrintShaderReloads(CppPrinter& out, const DefinitionSet& definitions)
{
    ForEachShader(definitions,
                  [&](const std::string& id, const StageShader& shader) { PrintReloadShader(out, id, shader); });
}

} // namespace VYK
