// The two generated C++ source files, section by section in their file order. Sections shared
// with the tables' printers (SourceTables.h) are called at their places here.
#include "ShaderCompiler/Cpp/SourceWriter.h"

#include "ShaderCompiler/Cpp/EmbeddedShaders.h"
#include "ShaderCompiler/Cpp/SourceTables.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/DefinitionSet.h"

namespace VYK
{
namespace
{
// State that the section printers share while one source file is built. It holds references, so
// the parameters, context and definitions must outlive it; the two Build functions keep it as a
// local and each makes its own. The printers append to out in call order, so the order of calls is
// the order of the generated file.
struct Source
{
    const CompileParameters& params;
    // Must stay declared before id, as params must before reload. Members are initialised in
    // declaration order, and the constructor works out id and reload through these reference
    // members, not through its arguments.
    CppOutputContext& context;
    const DefinitionSet& definitions;
    std::string id;      // the output identifier
    bool reload = false; // FLAG_ENABLE_RELOAD
    CppPrinter out;

    Source(const CompileParameters& compileParams, CppOutputContext& outputContext, const DefinitionSet& model)
        : params(compileParams), context(outputContext), definitions(model), id(OutputIdentifier(context.outputPath)),
          reload((params.Flags & FLAG_ENABLE_RELOAD) != 0), out(64 * 1024)
    {
    }
};

// Tests the one bit, so a set that carries other kind bits as well still counts as global.
bool IsGlobal(const ConstantSet& set)
{
    return (set.kindBits & kConstantSetGlobal) != 0;
}

// Decides how the package init passes its result state: with at least one global set it declares a
// handle array of GCS_COUNT entries, with none it passes a count of 0 and NULL and names neither
// the array nor the enumerator.
bool AnyGlobalSet(const DefinitionSet& definitions)
{
    for (const ConstantSet* set : definitions.constantSets)
        if (IsGlobal(*set))
            return true;
    return false;
}

// Prints from what the context already holds, so the enums and package slot enums have to be
// collected before the source is built.
void PrintEnumLookups(Source& s)
{
    for (const CppEnum& e : s.context.enums)
        s.out.PrintEnumLookups(e);
    s.out.PrintPackageSlotLookups(s.context.packageSlotEnums);
}

// Emits the out-of-class definition of each global set's static handle. The generated init
// function assigns them later: the package variant from the array the renderer filled, the
// embedded variant from CreateConstantSet.
void PrintGlobalHandles(Source& s)
{
    s.out.PrintBanner("ConstantSet helper class implementation");
    for (const ConstantSet* set : s.definitions.constantSets)
        if (IsGlobal(*set))
            s.out.Print("Primitives::ConstantSetHandle %s::GlobalHandle;\n", set->name);
    s.out.Print("\n");
}

// Serves shader and compute packages alike; Package needs a name and linkedSets. The kind prefix
// is joined to the name to form the enumerator, so kind SP and a package Foo give SP_Foo. The
// banner is printed for an empty list too, the closing blank line is not.
template <typename Package>
void PrintConstructors(Source& s, const resizable_array<Package*>& packages, const char* banner, const char* kind,
                       const char* create)
{
    s.out.PrintBanner(banner);
    for (const Package* package : packages)
    {
        const char* name = package->name;
        s.out.Print("%s::%s()\n{\n", name, name);
        s.out.Print("    Primitives::ConstantSetHandle uMutables[ZHQ_MAX_MUTABLES_PER_SP];\n");
        // The generated constructor clears the whole array first because the loop below writes
        // just the occupied slots; a gap would otherwise pass an uninitialised handle to the
        // renderer.
        s.out.Print("    Platform::memset(uMutables, 0, sizeof(uMutables));\n");
        const PackageConstantSlots slots = PackageSlotsOf(package->linkedSets, s.params.target);
        // Walks every slot and skips the empty ones, since occupied slots need not be adjacent.
        // With sets in slots 0 and 2, uMutables[0] and uMutables[2] are created and uMutables[1]
        // stays zero.
        for (uint32_t i = 0; i < kMaxMutablesPerPackage; ++i)
        {
            if (!slots.mutables[i])
                continue;
            s.out.Print(
                "    uMutables[%i] = Graphics::Renderer::CreateConstantSet(CT_MUTABLE, &g_MutableDescs[MCS_%s]);\n",
                int(i), slots.mutables[i]->name);
            // The created handle goes to the package's own member as well as into the array, since
            // the array is a local of the generated constructor.
            s.out.Print("    h%s = uMutables[%i];\n", slots.mutables[i]->name, int(i));
        }
        s.out.Print("    m_szName = \"%s\";\n", name);
        s.out.Print("    m_iShaderPackageType = %s_%s;\n", kind, name);
        // Passes mutableCount, one more than the highest occupied slot, not the number of sets
        // created. For slots 0 and 2 that is 3; passing 2 would cut off the set in slot 2.
        s.out.Print("    m_InstanceHandle = Graphics::Renderer::%s(uMutables, %i, %s_%s);\n", create,
                    int(slots.mutableCount), kind, name);
        s.out.Print("}\n");
    }
    if (packages.Count())
        s.out.Print("\n");
}

void PrintAllConstructors(Source& s)
{
    PrintConstructors(s, s.definitions.shaderPackages, "Shader Package Constructors", "SP",
                      "CreateShaderPackageInstance");
    PrintConstructors(s, s.definitions.computePackages, "Compute Package Constructors", "CP",
                      "CreateComputePackageInstance");
}

// Emits a static function that both init variants call, so it has to be printed before them. The
// element count comes from sizeof over an array named after the format, which means the full array
// definition, not a pointer or a later declaration, must stand above this function in the
// generated file.
void PrintInitVertexFormats(Source& s)
{
    s.out.Print("static void InitVertexFormats( )\n{\n");
    for (const VertexFormat* format : s.definitions.vertexFormats)
        s.out.Print("\tGraphics::RegisterCustomVertexFormat( Primitives::%s%s, %s, "
                    "sizeof(%s)/sizeof(Primitives::ZhqVertexElement) );\n",
                    "VF_", format->name, format->name, format->name);
    s.out.Print("\n}\n");
}

// Emits the four corners of a quad from -1 to 1 with matching texture coordinates: u is (x + 1) /
// 2 and v is (1 - y) / 2, so the corner (-1, 1) gets (0, 0) and (1, -1) gets (1, 1). The corners
// run right to left, upper pair first; swapping entries changes the triangles they form. Both
// inits emit this last, after InitVertexFormats has run.
void PrintDefaultQuad(Source& s)
{
    s.out.Print("\n    Primitives::%s%s pV[4];", "VStruct", "PredefinedQuad");
    s.out.Print("\n    pV[0].pos = ZhqVector3( 1,  1, 0); pV[0].uv = ZhqVector2(1, 0);"
                "\n    pV[1].pos = ZhqVector3(-1,  1, 0); pV[1].uv = ZhqVector2(0, 0);"
                "\n    pV[2].pos = ZhqVector3( 1, -1, 0); pV[2].uv = ZhqVector2(1, 1);"
                "\n    pV[3].pos = ZhqVector3(-1, -1, 0); pV[3].uv = ZhqVector2(0, 1);");
    s.out.Print("\n    _INTERNAL::DefaultObjects::CreateDefaultVBandIBs( (void*) pV, Primitives::%s%s );\n", "VF_",
                "PredefinedQuad");
}

// The package's bytes are handed over only when the renderer took them; a file that cannot
// be read or a package the renderer refuses ends the init with false and frees them.
void PrintPackageInit(Source& s, const char* packageFileName)
{
    s.out.PrintBanner("Initialization function");
    s.out.Print("//Global handles for shaders, mostly for debug purposes\n");
    s.out.Print("\nbool initVextral_%s(const VextralInitParams& params)\n{", s.id.c_str());
    s.out.Print("\n\tTypes::IOPath szPath[MAX_PATH];");
    s.out.Print("\n\tszPath[0] = 0;");
    s.out.Print("\n\tPath::Concat(params.pShaderBinaryDefDir, IOPathLiteral(\"%s\"), szPath, MAX_PATH);",
                packageFileName);
    s.out.Print("\n\tPlatform::FileInfo kFileInfo;");
    s.out.Print("\n\tPlatform::GetFileInfo( szPath, &kFileInfo );");
    // The buffer is sized from the file information read just before, and the same size goes into
    // kBuffer, so the read is bounded by what was allocated.
    s.out.Print("\n\tbyte* pBytes = Platform_NEW( byte[static_cast<uint>(kFileInfo.m_uiSize)], "
                "Platform::c_eMPoolTypeVextral, Graphics::TAG_ShaderDef );\n");
    s.out.Print("\n\tPlatform::MemoryBuffer kBuffer( pBytes, static_cast<uint>(kFileInfo.m_uiSize) );");
    s.out.Print(
        "\n\tif( Platform::ReadCompleteFile( szPath, kBuffer ) != Platform::IO_OK ){ delete[] pBytes; return false; };\n\n");
    if (AnyGlobalSet(s.definitions))
    {
        s.out.Print("\tPrimitives::ConstantSetHandle aGlobalCSHandles[GCS_COUNT];\n");
        s.out.Print("\tGraphics::_INTERNAL::InitResultState kState = { GCS_COUNT, aGlobalCSHandles };\n");
    }
    else
        s.out.Print("\tGraphics::_INTERNAL::InitResultState kState = { 0, NULL };\n");
    // The call stands before InitFromShaderDef, so the custom vertex formats are already
    // registered when the package is loaded.
    s.out.Print("\n    InitVertexFormats();\n");
    s.out.Print("\n\tif( !Graphics::_INTERNAL::InitFromShaderDef( params.pUserDir, kBuffer, kState");
    s.out.Print(s.reload ? ", true" : ", false");
    s.out.Print(") ) { delete[] pBytes; return false; }\n\n");
    // Counts from Count() down to 1 and indexes with i - 1, because an unsigned index tested with
    // i >= 0 would never end; an empty list gives no pass. The assignments follow the check above,
    // so a failed init leaves the global handles untouched. Each handle is picked by its GCS_
    // enumerator, so the printing order does not affect which set gets which handle.
    for (uint32_t i = s.definitions.constantSets.Count(); i > 0; --i)
    {
        const ConstantSet& set = *s.definitions.constantSets[i - 1];
        if (IsGlobal(set))
            s.out.Print("\t%s::GlobalHandle = aGlobalCSHandles[GCS_%s];\n", set.name, set.name);
    }
    // The package variant emits this call for the GL group of targets alone, while the embedded
    // init emits it for every target.
    if (IsGLGroup(s.params.target))
        s.out.Print("\n    Renderer::PostShaderInit();\n");
    PrintDefaultQuad(s);
    s.out.Print("\n\t//Free Memory");
    s.out.Print("\n\t return true;");
    s.out.Print("\n}\n");
}

// Emits an init that creates everything from tables and code in the generated file itself, with no
// package to read. It runs top to bottom: global constant sets, states and formats, shaders,
// shader packages, compute packages, then the default quad. Unlike the package init, the text
// printed directly here has no early return.
void PrintEmbeddedInit(Source& s)
{
    s.out.PrintBanner("Initialization function");
    s.out.Print("//Global handles for shaders, mostly for debug purposes\n");
    // Printed before the function's opening line, so the handles land at namespace scope and are
    // not locals of the init.
    PrintShaderHandles(s.out, s.definitions);
    // The header declares the init as bool, as the package variant defines it: the embedded one
    // returns true when it has made everything.
    s.out.Print("\nbool initVextral_%s(const VextralInitParams& params)\n{\n", s.id.c_str());
    s.out.Print("    //global constant sets\n");
    // Runs from the last set to the first, so the generated code also creates the global sets in
    // that order: with global sets A and B, B is created before A.
    for (uint32_t i = s.definitions.constantSets.Count(); i > 0; --i)
    {
        const ConstantSet& set = *s.definitions.constantSets[i - 1];
        if (IsGlobal(set))
            s.out.Print(
                "    %s::GlobalHandle = Graphics::Renderer::CreateConstantSet(CT_GLOBAL, &g_GlobalDescs[GCS_%s]);\n",
                set.name, set.name);
    }
    s.out.Print("\n");
    // These functions are called by plain name, so their definitions must already stand above in
    // the generated file. BuildEmbeddedSourceText calls their printers before this one for that
    // reason.
    s.out.Print("    InitZStates();\n    InitAlphaStates();\n    InitSamplerStates();\n    InitPipelineTemplates();\n"
                "    InitVertexFormats();\n");
    s.out.Print("\n    //shader definitions\n");
    PrintShaderInit(s.out, s.definitions);
    s.out.Print("\n    //shader package definitions\n");
    PrintShaderPackageInit(s.out, s.definitions);
    s.out.Print("\n    //compute package definitions\n");
    PrintComputePackageInit(s.out, s.definitions, s.params.target);
    s.out.Print("\n    Renderer::PostShaderInit();\n");
    PrintDefaultQuad(s);
    s.out.Print("    return true;\n}\n");
}

// One factory over a package list, from the last package to the first.
template <typename Package>
void PrintFactory(Source& s, const resizable_array<Package*>& packages, const char* signature, const char* kind,
                  const char* body)
{
    // Both signature and body are used as format strings and must take exactly one %s: the output
    // identifier in the signature, the package name in the body. The signature also has to open
    // the function's brace, which the last line here closes.
    s.out.Print(signature, s.id.c_str());
    // An empty list leaves out the switch, and the generated factory just returns NULL. A tag that
    // matches no case falls out of the switch to the same NULL.
    if (packages.Count())
    {
        s.out.Print("    switch(uTag) {\n");
        for (uint32_t i = packages.Count(); i > 0; --i)
        {
            s.out.Print("    case %s_%s:\n", kind, packages[i - 1]->name);
            s.out.Print(body, packages[i - 1]->name);
        }
        s.out.Print("    }\n");
    }
    s.out.Print("    return NULL;\n}\n");
}

void PrintDispatch(Source& s)
{
    const auto& shaders = s.definitions.shaderPackages;
    const auto& computes = s.definitions.computePackages;
    s.out.PrintBanner("Dispatch functions");
    // The two bodies differ in who provides the memory: the first allocates the instance, the
    // second constructs it at pLoc, which the caller must supply with enough room for the package
    // class.
    const char* create = "        return Platform_NEW(%s(), Platform::c_eMPoolTypeVextral, 0);\n";
    const char* inPlace = "        return new(pLoc) %s();\n";
    PrintFactory(s, shaders, "ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_%s(uint uTag)\n{\n", "SP",
                 create);
    PrintFactory(s, computes, "ZhqComputePackageInstanceView * dispatchComputePackageCreate_%s(byte uTag)\n{\n", "CP",
                 create);
    PrintFactory(s, shaders,
                 "ZhqShaderPackageInstanceView * dispatchShaderPackageCreateInPlace_%s(uint uTag, void* pLoc)\n{\n",
                 "SP", inPlace);
    PrintFactory(s, computes,
                 "ZhqComputePackageInstanceView * dispatchComputePackageCreateInPlace_%s(byte uTag, void* pLoc)\n{\n",
                 "CP", inPlace);
}

// The map is searched from its end, so it lists the packages from the last to the first and a
// name found without regard to case is the first such package.
template <typename Package>
void PrintNameLookup(Source& s, const resizable_array<Package*>& packages, const char* type, const char* function,
                     const char* kind, const char* found)
{
    // The generated lookup reports a missing name as -1 cast to its return type, which is 255 for
    // the byte version. Callers have to compare with the value in that same type.
    s.out.Print("%s dispatch%sGetID_%s(const char* pszPackageName)\n{\n", type, function, s.id.c_str());
    if (packages.Count())
    {
        // The null check is emitted only together with the map, because without packages the
        // generated function never reads the name.
        s.out.Print("    if (pszPackageName == 0)\n");
        s.out.Print("        return (%s)-1;\n", type);
        s.out.Print("    struct map_t {const char* sz_name; uint id;};\n");
        s.out.Print("    static map_t map[] = {\n");
        for (uint32_t i = packages.Count(); i > 0; --i)
            s.out.Print("        {\"%s\", %s_%s},\n", packages[i - 1]->name, kind, packages[i - 1]->name);
        s.out.Print("    };\n");
        s.out.Print("    size_t i = sizeof(map) / sizeof(map_t);\n");
        // The generated loop tests i before lowering it, so with three entries it visits 2, 1 and
        // 0 and then stops. For packages listed as Blur, then BLUR, the map holds BLUR, Blur; the
        // search meets Blur first and returns its identifier.
        s.out.Print("    while (i--) {\n");
        s.out.Print("        if (!Platform::stricmp(map[i].sz_name, pszPackageName))\n");
        s.out.Print("            return %s;\n", found);
        s.out.Print("    }\n");
    }
    s.out.Print("    return (%s)-1;\n", type);
    s.out.Print("}\n");
}

void PrintLookupsAndTables(Source& s)
{
    PrintDispatch(s);
    PrintNameLookup(s, s.definitions.shaderPackages, "uint", "ShaderPackage", "SP", "map[i].id");
    // The map stores its identifiers as uint, so the compute version casts the match down to its
    // byte return type.
    PrintNameLookup(s, s.definitions.computePackages, "byte", "ComputePackage", "CP", "(byte)map[i].id");
    PrintTextureSlotTables(s.out, s.id, s.definitions);
    PrintTextureHashes(s.out, s.id, s.definitions);
    s.out.Print("bool slotNeedsSRGB_%s( SHADERPACKAGE_IDS eSPID, uint nSurfaceSlotIndex )\n{", s.id.c_str());
    s.out.Print("\n\tPlatform_Assert( nSurfaceSlotIndex < Primitives::MAXSURFACETEXTURES);");
    // With no shader packages the generated function does not refer to g_SPSamplerDescs; it
    // asserts and returns 0, which converts to false. Compute packages play no part in this
    // choice.
    if (s.definitions.shaderPackages.Count())
        s.out.Print("\n\treturn g_SPSamplerDescs[eSPID].pSRGBRequired[nSurfaceSlotIndex];");
    else
    {
        s.out.Print("\n\tPlatform_Assert( false ); // No ShaderPackages defined.");
        s.out.Print("\n\treturn 0;");
    }
    s.out.Print("\n}\n\n");
}

// Emits an array of exactly count strings. A null entry becomes an empty string rather than being
// dropped, so positions still match the counts that PrintReloadParameters writes.
void PrintNameTable(Source& s, const char* name, const char* const* texts, uint32_t count)
{
    s.out.Print("static const char *%s[%i] = {", name, int(count));
    for (uint32_t i = 0; i < count; ++i)
        s.out.Print("\n\"%s\"%c", texts[i] ? texts[i] : "", i + 1 < count ? ',' : ' ');
    s.out.Print("\n};");
}

// Used by the enabled and the disabled reload, so callers can link to the same function either
// way. The argument is named zhq_params because the enabled bodies declare a local called params
// for the compiler.
void PrintReloadSignature(Source& s)
{
    s.out.Print("\n\nbool RecompileShaders_%s( VextralInitParams& zhq_params )", s.id.c_str());
    s.out.Print("\n{");
}

// Keeps RecompileShaders defined when FLAG_ENABLE_RELOAD is off: the generated body asserts and
// returns false, the same result as a failed reload. The indent affects layout alone.
void PrintDisabledReload(Source& s, const char* indent)
{
    PrintReloadSignature(s);
    s.out.Print("\n%s//shader reloading disabled", indent);
    s.out.Print("\n%sPlatform_AssertMsg(false, \"Shader reloading has been disabled in CMake.\");", indent);
    s.out.Print("\n%sreturn false;", indent);
    s.out.Print("\n}\n\n");
}

// The parameters of the build's own compile, from the shader list to the target.
void PrintReloadParameters(Source& s, const char* flagsTail)
{
    // The emitted lines rely on names made elsewhere: the caller must already have printed the two
    // name tables and the declaration of params. They also leave binary_root allocated, so every
    // return the caller emits afterwards has to delete it.
    const CompileParameters& p = s.params;
    s.out.Print("\n\tparams.asz_shader_list = g_pShaderFileNames;");
    s.out.Print("\n\tparams.n_shader_files = %i;", int(p.n_shader_files));
    s.out.Print("\n\tparams.asz_include_paths = g_pIncludeDirs;");
    s.out.Print("\n\tparams.n_include_paths = %i;", int(p.n_include_paths));
    s.out.Print("\n\tparams.sz_output_file = \"%s\";", p.sz_output_file ? p.sz_output_file : "");
    // The flags are worked out now and written as a plain number. FLAG_NO_CPP is always set and
    // FLAG_PRINT_INTERMEDIATES always cleared, whatever the build used; other bits,
    // FLAG_ENABLE_RELOAD among them, pass through unchanged. The formula is emitted as a comment
    // beside the number.
    s.out.Print("\n\tparams.Flags = %u; // (params.Flags | VYK::FLAG_NO_CPP) & ~VYK::FLAG_PRINT_INTERMEDIATES%s",
                (p.Flags | FLAG_NO_CPP) & ~uint32_t(FLAG_PRINT_INTERMEDIATES), flagsTail);
    s.out.Print("\n\tparams.verbosity = %i;", int(p.verbosity));
    s.out.Print("\n\tparams.sz_bs_name = \"%s\";", p.sz_bs_name ? p.sz_bs_name : "");
    s.out.Print("\n\tchar* binary_root = Platform_NEW( char[MAX_PATH], Platform::c_eMPoolTypeVextral, "
                "Graphics::TAG_ShaderDef );");
    s.out.Print("\n\tsize_t root_len = 0;");
    // The directory arrives in the platform's path character type while the compiler parameter
    // takes a char string, hence the conversion into a buffer of MAX_PATH.
    s.out.Print("\n\tPlatform::ConvertString(binary_root, MAX_PATH, zhq_params.pShaderBinaryDefDir, "
                "Platform::strlen(zhq_params.pShaderBinaryDefDir), &root_len);");
    s.out.Print("\n\tparams.sz_binary_root = binary_root;");
    s.out.Print("\n\tparams.target = TARGET_%s;", TargetCodeName(p.target));
}

// Must run before PrintReloadParameters, whose output refers to both tables by name.
void PrintNameTables(Source& s)
{
    PrintNameTable(s, "g_pShaderFileNames", s.params.asz_shader_list, s.params.n_shader_files);
    PrintNameTable(s, "g_pIncludeDirs", s.params.asz_include_paths, s.params.n_include_paths);
}

// A failed compile, an unreadable package or one the renderer refuses leaves the loaded
// shaders as they are and frees what the reload took.
void PrintPackageReload(Source& s, const char* packageFileName)
{
    const CompileParameters& p = s.params;
    PrintNameTables(s);
    PrintReloadSignature(s);
    s.out.Print("\n\tVYK::CompileParameters params;");
    PrintReloadParameters(s, "");
    s.out.Print("\n\tparams.pShaderCodeOutput = NULL;");
    s.out.Print("\n\tparams.pShaderCodeOutputAllocator = NULL;");
    // The defines are rebuilt as a local array of the generated function, which stays alive
    // through the RunShaderCompiler call. The case of no defines is separate because an array of
    // length 0 is not valid C++.
    if (p.n_defines > 0)
    {
        s.out.Print("\n\tVYK::PoundDefine defines[%u];", p.n_defines);
        s.out.Print("\n\tparams.n_defines = %u;", p.n_defines);
        s.out.Print("\n\tparams.p_defines = defines;");
        for (uint32_t i = 0; i < p.n_defines; ++i)
        {
            const PoundDefine& define = p.p_defines[i];
            s.out.Print("\n\tdefines[%u].pSymbol = \"%s\";", i, define.pSymbol ? define.pSymbol : "");
            s.out.Print("\n\tdefines[%u].pDefinition = \"%s\";", i, define.pDefinition ? define.pDefinition : "");
        }
    }
    else
    {
        s.out.Print("\n\tparams.n_defines = 0;");
        s.out.Print("\n\tparams.p_defines = 0;");
    }
    s.out.Print("\n\tparams.pMetalOutput = 0;\n");
    // RunShaderCompiler returns true on failure, the reverse of the generated function's own
    // result. At this point binary_root is the one allocation to free; pBytes does not exist yet.
    s.out.Print("\n\tif( VYK::RunShaderCompiler(params) == true ) { delete[] binary_root; return false; } "
                "// true means 'its true there was an error' *facepalm* ");
    s.out.Print("\n\t//shader definitions\n");
    s.out.Print("\n\tTypes::IOPath szPath[MAX_PATH];");
    s.out.Print("\n\tszPath[0] = 0;");
    // Joins the same directory and file name as the init does, so the reload reads the package
    // from the place the first load used, and only after the compile has succeeded.
    s.out.Print("\n\tPath::Concat(zhq_params.pShaderBinaryDefDir, IOPathLiteral(\"%s\"), szPath, MAX_PATH);",
                packageFileName);
    s.out.Print("\tPlatform::FileInfo kFileInfo;\n");
    s.out.Print("\tPlatform::GetFileInfo( szPath, &kFileInfo );\n");
    s.out.Print("\tbyte* pBytes = Platform_NEW( byte[static_cast<uint>(kFileInfo.m_uiSize)], "
                "Platform::c_eMPoolTypeVextral, Graphics::TAG_ShaderDef );\n\n");
    s.out.Print("\tPlatform::MemoryBuffer kBuffer( pBytes, static_cast<uint>(kFileInfo.m_uiSize) );\n");
    s.out.Print("\tif( Platform::ReadCompleteFile( szPath, kBuffer ) != Platform::IO_OK ) "
                "{ delete[] binary_root; delete[] pBytes; return false; };\n\n");
    s.out.Print("\tif( !Graphics::_INTERNAL::ReloadFromShaderDef( kBuffer ) ) "
                "{ delete[] binary_root; delete[] pBytes; return false; }\n\n");
    if (IsGLGroup(p.target))
        s.out.Print("\n\tRenderer::PostShaderInit();\n");
    s.out.Print("\n\t//Free Memory");
    s.out.Print("\n\tdelete[] binary_root;");
    // The reload keeps ownership of the bytes and frees them on success too, unlike the init,
    // which leaves them allocated when it returns true. Nothing may therefore hold on to kBuffer's
    // memory after ReloadFromShaderDef.
    s.out.Print("\n\tdelete[] pBytes;");
    s.out.Print("\n\treturn true;");
    s.out.Print("\n}\n\n");
}

// Emits a reload that takes the new shaders from memory: the compiler fills the Shaders vector
// through alloc, and the lines from PrintShaderReloads follow once the compile has succeeded. No
// package file is read.
void PrintEmbeddedReload(Source& s)
{
    PrintNameTables(s);
    PrintReloadSignature(s);
    s.out.Print("\n\tPlatform::TempHeapAllocator alloc;");
    s.out.Print("\n\tTypes::Vector<VYK::ShaderCode> Shaders;");
    s.out.Print("\n\tVYK::CompileParameters params;");
    PrintReloadParameters(s, " ");
    s.out.Print("\n\tparams.pShaderCodeOutput = &Shaders;");
    s.out.Print("\n\tparams.pShaderCodeOutputAllocator = &alloc;");
    s.out.Print("\n\tif( VYK::RunShaderCompiler(params) == true ) { delete[] binary_root; return false; }"
                " // the compiler returns true when the compile failed");
    s.out.Print("\n\t//shader definitions\n");
    PrintShaderReloads(s.out, s.definitions);
    s.out.Print("\n\tRenderer::PostShaderInit();\n");
    s.out.Print("\n\t//Free Memory");
    s.out.Print("\n\tdelete[] binary_root;");
    // Each shader's memory came through alloc and goes back to it one by one. This has to stay
    // after the reload lines and PostShaderInit, since Shaders is the compile's output.
    s.out.Print("\n\tfor(uint i = 0; i < Shaders.size();i++)");
    s.out.Print("\n\t\talloc.Free(Shaders[i].pShader);");
    s.out.Print("\n\treturn true;");
    s.out.Print("\n}\n\n");
}

// Finalises the fingerprint in the caller's context if that has not been done, so whatever should
// count towards the hash must be added before this runs. The guard keeps an already closed hash
// from being finalised twice.
void PrintFingerprint(Source& s)
{
    if (!s.context.fingerprint.IsFinalised())
        s.context.fingerprint.Final();
    // An MD5 digest has 16 bytes, which make 32 hexadecimal digits, plus one place for the
    // terminating zero.
    char digits[33];
    Hash::MD5::ToHexString(s.context.fingerprint.GetDigest(), digits, sizeof(digits));
    s.out.Print("\n");
    s.out.Print("const char* GetShaderOutputHash()\n{\n");
    s.out.Print("\treturn \"");
    s.out.Print("%s", digits);
    s.out.Print("\";\n}\n");
    s.out.Print("\n");
}

// g++ has no named sections: the section lines are the Microsoft compiler's only.
void PrintIncludes(Source& s, bool package)
{
    s.out.Print("#include \"%s.h\"\n", s.id.c_str());
    s.out.Print("#include \"Platform_All.h\"\n");
    if (package)
        s.out.Print("#include \"Types_IOPath.h\"\n");
    s.out.Print("#include \"Types_Vector.h\"\n");
    s.out.Print("#include \"Types_BaseMath.h\"\n");
    if (package)
        s.out.Print("#include \"String_Buffer.h\"\n");
    s.out.Print("#include \"Graphics_Internal.h\"\n");
    if (package)
        s.out.Print("#include \"Graphics_ShaderDef.h\"\n");
    s.out.Print("#include \"Graphics_DefaultObjects.h\"\n");
    // The compiler's header is needed only for the enabled reload, whose body uses VYK types; the
    // disabled one names none.
    if (s.reload)
        s.out.Print("#include \"vyk_compiler.h\"\n");
    s.out.Print("#ifdef _MSC_VER\n");
    s.out.Print("#pragma section(\".shader\", read, write)\n");
    if (package)
    {
        s.out.Print("#define DECLARE_SHADER_OBJECT __declspec(allocate(\".shader\"))\n");
        s.out.Print("#endif\n");
    }
    else
    {
        s.out.Print("#endif\n");
        // Defined empty and after the #endif, so the embedded source has this macro under every
        // compiler.
        s.out.Print("#define DECLARE_SHADER_OBJECT \n\n");
        s.out.Print("using namespace Primitives;\n\n");
    }
    // Leaves the namespace open for all later sections; the Build functions print the closing
    // brace as their last line.
    s.out.Print("namespace Graphics {\n");
}
} // namespace

// Assembles the variant that loads its shaders from a package file. The order matters to the
// generated code, which has to define things before using them: InitVertexFormats, for example, is
// printed ahead of the init that calls it. A new section belongs after what it refers to and
// before the closing brace.
std::string BuildPackageSourceText(const CompileParameters& params, const char* packageFileName,
                                   CppOutputContext& context, const DefinitionSet& definitions)
{
    Source s(params, context, definitions);
    PrintIncludes(s, true);
    PrintEnumLookups(s);
    PrintConstantSetMetadata(s.out, params.target, definitions, s.id);
    PrintGlobalHandles(s);
    PrintAllConstructors(s);
    PrintSamplerDescs(s.out, definitions, params.target);
    PrintVertexFormatSpecs(s.out, definitions);
    PrintInitVertexFormats(s);
    PrintPackageInit(s, packageFileName);
    PrintLookupsAndTables(s);
    if (s.reload)
        PrintPackageReload(s, packageFileName);
    else
        PrintDisabledReload(s, "\t   ");
    PrintConstantSetLayouts(s.out, definitions, s.id);
    PrintFingerprint(s);
    s.out.Print("} //END namespace Graphics\n");
    return s.out.TakeText();
}

// Assembles the variant that carries the compiled shaders in the source. It adds to the package
// variant's sections the shaders, method pipelines and state initialisers, all printed before the
// init that calls the latter.
std::string BuildEmbeddedSourceText(const CompileParameters& params, CppOutputContext& context,
                                    const DefinitionSet& definitions)
{
    Source s(params, context, definitions);
    PrintIncludes(s, false);
    PrintCompiledShaders(s.out, definitions);
    PrintEnumLookups(s);
    PrintConstantSetMetadata(s.out, params.target, definitions, s.id);
    PrintGlobalHandles(s);
    PrintAllConstructors(s);
    PrintSamplerDescs(s.out, definitions, params.target);
    PrintMethodPipelines(s.out, definitions);
    PrintVertexFormatSpecs(s.out, definitions);
    PrintPipelineTemplateInit(s.out, definitions);
    PrintSamplerStateInit(s.out, definitions);
    PrintZStateInit(s.out, definitions);
    PrintAlphaStateInit(s.out, definitions);
    PrintInitVertexFormats(s);
    s.out.Print("// No instance data structs on this platform\n");
    PrintEmbeddedInit(s);
    PrintLookupsAndTables(s);
    if (s.reload)
        PrintEmbeddedReload(s);
    else
        PrintDisabledReload(s, "\t");
    PrintConstantSetLayouts(s.out, definitions, s.id);
    PrintFingerprint(s);
    s.out.Print("} //END namespace Graphics\n");
    return s.out.TakeText();
}

namespace
{
// Appends the extension to an output path that has none, so out/Shaders becomes out/Shaders.cpp.
// The finished text is passed through a second printer just for its file writing. A failed write
// is reported by a message, and the function returns nothing.
void WriteSourceFile(const CppOutputContext& context, const std::string& text)
{
    const std::string path = context.outputPath + ".cpp";
    Printf("writing %s.cpp\n", context.outputPath.c_str());
    CppPrinter file(0);
    file.AppendText(text);
    if (!file.WriteToFile(path))
        Printf("Error writing shader CPP file: %s\n", path.c_str());
}
} // namespace

void CppPrinter::WritePackageSource(const CompileParameters& params, const char* packageFileName,
                                    CppOutputContext& context, const DefinitionSet& definitions)
{
    // The whole text is built before the file is written, by a printer inside the Build function
    // and not by this object. Building also finalises the fingerprint in context.
    WriteSourceFile(context, BuildPackageSourceText(params, packageFileName, context, definitions));
}

void CppPrinter::WriteEmbeddedSource(const CompileParameters& params, CppOutputContext& context,
                                     const DefinitionSet& definitions)
{
    WriteSourceFile(context, BuildEmbeddedSourceText(params, context, definitions));
}
} // namespace VYK
