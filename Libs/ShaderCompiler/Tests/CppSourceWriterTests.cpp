// The generated C++ source files: the sections the source writers add around the definition
// tables, as exact texts, for the targets and flags that change them.
#include "ShaderCompiler/Cpp/SourceWriter.h"
#include "ShaderCompiler/Tests/CppTestModel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CppSourceWriterTests
{
using CppTestModel::Model;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Result of one Write call. The header is kept beside the source because its fingerprinted text
// feeds the digest inside the source.
struct Written
{
    std::string text;
    std::string header;
};

// The header, then the source of the variant the driver picks for the target and flags.
Written Write(const VYK::DefinitionSet& set, VYK::Target target, uint32_t flags,
              std::initializer_list<const char*> files = {"a.vyk"}, bool package = true)
{
    // The parameters hold only a pointer into this vector, so it has to live until the source text
    // has been built.
    const std::vector<const char*> names(files);
    // The same include directory and define go into each run. Reload expectations quote both by
    // value, so a change here has to be made there too.
    static const char* const kIncludes[] = {"Include"};
    static const VYK::PoundDefine kDefines[] = {{"_WINDOWS", "1"}};
    VYK::CompileParameters params;
    params.Flags = flags;
    params.target = target;
    params.sz_bs_name = "ShaderAutoGen_Win64";
    params.sz_output_file = "ShaderAutoGen";
    params.asz_shader_list = names.data();
    params.n_shader_files = uint32_t(names.size());
    params.asz_include_paths = kIncludes;
    params.n_include_paths = 1;
    params.p_defines = kDefines;
    params.n_defines = 1;
    Hash::MD5 md5;
    md5.Init();
    VYK::CppOutputContext context(params.sz_output_file, md5);
    Written written;
    std::string fingerprinted;
    // An EXPECT is needed because the ASSERT form returns without a value, which a function
    // returning Written can't do. A refused header is therefore recorded as a failure and the
    // source is still built.
    EXPECT_TRUE(VYK::BuildHeaderText(context, set, target, written.header, fingerprinted));
    // This has to come after the header and before the source. The source builders receive no
    // fingerprint themselves, only the context that was made with md5.
    md5.Update(fingerprinted.data(), fingerprinted.size());
    // The package argument alone picks the builder. A GLES2 or DX11 run with the default still
    // gets the package source, and the binary name keeps its DX12 ending for each target.
    written.text = package ? VYK::BuildPackageSourceText(params, "ShaderAutoGen_Win64_DX12.bs", context, set)
                           : VYK::BuildEmbeddedSourceText(params, context, set);
    return written;
}

// The text from the line that starts with head up to and including the next line "}".
std::string Function(const std::string& text, const std::string& head)
{
    // Finds the first occurrence anywhere, not just at a line start. A caller that needs the line
    // start puts a newline at the front of head, and the result then begins with that newline too.
    const size_t start = text.find(head);
    // A missing function comes back as a readable text, so the failed comparison names what was
    // looked for.
    if (start == std::string::npos)
        return "(missing " + head + ")";
    // An indented brace doesn't match, because spaces stand between it and the newline, so inner
    // blocks don't end the search early. The match is three characters long, hence end + 3.
    // Without any closing line, the rest of the text is returned.
    const size_t end = text.find("\n}\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 3 - start);
}

// Three shader packages and one compute package, enough to show the order of the generated lists
// and that the two kinds are kept apart.
struct Packages : Model
{
    Packages()
    {
        // The order matters: A, B and C get the indices 0, 1 and 2, and the tests expect them
        // listed as C, B, A.
        for (const char* name : {"A", "B", "C"})
            AddShaderPackage(name);
        AddComputePackage("Blur");
    }
};

// Pins the order of cases and table rows along with the texts. Each function is cut out whole, so
// an extra case or a lost fallback fails as well.
TEST(CppSourceWriter, FactoriesAndNameLookupsListPackagesFromTheLast)
{
    Packages model;
    const std::string text = Write(model.set, VYK::TARGET_DX12, 0).text;
    EXPECT_EQ(Function(text, "ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_"),
              "ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_ShaderAutoGen(uint uTag)\n{\n"
              "    switch(uTag) {\n"
              "    case SP_C:\n        return Platform_NEW(C(), Platform::c_eMPoolTypeVextral, 0);\n"
              "    case SP_B:\n        return Platform_NEW(B(), Platform::c_eMPoolTypeVextral, 0);\n"
              "    case SP_A:\n        return Platform_NEW(A(), Platform::c_eMPoolTypeVextral, 0);\n"
              "    }\n    return NULL;\n}\n");
    // The in-place factory constructs into the caller's memory with placement new, so neither a
    // pool nor Platform_NEW appears in it. Like the allocating factory, it gives NULL for an
    // unknown tag.
    EXPECT_EQ(
        Function(text, "ZhqComputePackageInstanceView * dispatchComputePackageCreateInPlace_"),
        "ZhqComputePackageInstanceView * dispatchComputePackageCreateInPlace_ShaderAutoGen(byte uTag, void* pLoc)\n{\n"
        "    switch(uTag) {\n"
        "    case CP_Blur:\n        return new(pLoc) Blur();\n"
        "    }\n    return NULL;\n}\n");
    // The table runs from the last package to the first, but the generated loop walks it
    // backwards. With three rows, i starts at 3 and the rows 2, 1 and 0 are compared, so A is
    // tried first. Names match without regard to case, and a null or unknown name gives (uint)-1.
    EXPECT_EQ(Function(text, "uint dispatchShaderPackageGetID_"),
              "uint dispatchShaderPackageGetID_ShaderAutoGen(const char* pszPackageName)\n{\n"
              "    if (pszPackageName == 0)\n        return (uint)-1;\n"
              "    struct map_t {const char* sz_name; uint id;};\n"
              "    static map_t map[] = {\n"
              "        {\"C\", SP_C},\n        {\"B\", SP_B},\n        {\"A\", SP_A},\n"
              "    };\n"
              "    size_t i = sizeof(map) / sizeof(map_t);\n"
              "    while (i--) {\n"
              "        if (!Platform::stricmp(map[i].sz_name, pszPackageName))\n"
              "            return map[i].id;\n"
              "    }\n"
              "    return (uint)-1;\n}\n");
    // The compute lookup uses the same row type with a uint id but returns a byte, so both the
    // failure value and the found id need a cast. This check covers the top of the function and
    // the next one its end.
    EXPECT_TRUE(Has(Function(text, "byte dispatchComputePackageGetID_"),
                    "        return (byte)-1;\n    struct map_t {const char* sz_name; uint id;};\n"
                    "    static map_t map[] = {\n        {\"Blur\", CP_Blur},\n"));
    EXPECT_TRUE(Has(text, "            return (byte)map[i].id;\n    }\n    return (byte)-1;\n}\n"));
    EXPECT_TRUE(Has(text, "\n\treturn g_SPSamplerDescs[eSPID].pSRGBRequired[nSurfaceSlotIndex];\n}\n\n"));
}

// With no packages the switch and the name table have to disappear altogether, since a table
// without rows would be a zero-length array. The functions themselves stay, so code that calls
// them still links.
TEST(CppSourceWriter, WithoutPackagesEveryFactoryAndLookupGivesNothing)
{
    Model model;
    const std::string text = Write(model.set, VYK::TARGET_DX12, 0).text;
    EXPECT_EQ(Function(text, "ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_"),
              "ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_ShaderAutoGen(uint uTag)\n{\n"
              "    return NULL;\n}\n");
    // The underscore at the end of the head matters: it keeps the search from stopping at
    // dispatchComputePackageCreateInPlace_.
    EXPECT_EQ(Function(text, "ZhqComputePackageInstanceView * dispatchComputePackageCreate_"),
              "ZhqComputePackageInstanceView * dispatchComputePackageCreate_ShaderAutoGen(byte uTag)\n{\n"
              "    return NULL;\n}\n");
    EXPECT_EQ(Function(text, "uint dispatchShaderPackageGetID_"),
              "uint dispatchShaderPackageGetID_ShaderAutoGen(const char* pszPackageName)\n{\n"
              "    return (uint)-1;\n}\n");
    EXPECT_EQ(Function(text, "byte dispatchComputePackageGetID_"),
              "byte dispatchComputePackageGetID_ShaderAutoGen(const char* pszPackageName)\n{\n"
              "    return (byte)-1;\n}\n");
    // The generated body has no descriptor table to index here, so it asserts and then returns 0,
    // which reads as false.
    EXPECT_EQ(Function(text, "bool slotNeedsSRGB_"),
              "bool slotNeedsSRGB_ShaderAutoGen( SHADERPACKAGE_IDS eSPID, uint nSurfaceSlotIndex )\n{"
              "\n\tPlatform_Assert( nSurfaceSlotIndex < Primitives::MAXSURFACETEXTURES);"
              "\n\tPlatform_Assert( false ); // No ShaderPackages defined.\n\treturn 0;\n}\n");
    // Three banners are matched as one run of text, so a constructor written under either of the
    // first two would break the match.
    const std::string rule = "//----------------------------------------------------------------\n";
    EXPECT_TRUE(Has(text, "// Shader Package Constructors\n" + rule + "\n" + rule +
                              "// Compute Package Constructors\n" + rule + "\n" + rule +
                              "// Shader Package Sampler descriptions\n"))
        << "no constructors and no blank line after either banner";
}

// Covers the init function of the package variant, first without global constant sets and then
// with two of them.
TEST(CppSourceWriter, PackageInitChecksTheRendererAndSetsGlobalHandles)
{
    Model plain;
    const std::string without = Write(plain.set, VYK::TARGET_DX12, 0).text;
    // With no global sets the state is a zero count and a null pointer, and no handle array may be
    // declared, as its size GCS_COUNT would be zero.
    EXPECT_TRUE(Has(without, "\tGraphics::_INTERNAL::InitResultState kState = { 0, NULL };\n"));
    EXPECT_FALSE(Has(without, "aGlobalCSHandles"));

    Model globals;
    // The mutable set stands between the two globals on purpose: Material must not get a handle,
    // and Light must still be found as the second global.
    globals.AddConstantSet("Frame", VYK::kConstantSetGlobal);
    globals.AddConstantSet("Material", VYK::kConstantSetMutable);
    globals.AddConstantSet("Light", VYK::kConstantSetGlobal);
    const std::string text = Write(globals.set, VYK::TARGET_DX12, 0).text;
    // The order of steps is part of the check. The file is read first and its buffer deleted if
    // that fails, the vertex formats are set up before InitFromShaderDef, and the handles are
    // taken from the array only after the call that receives kState. The quad maps a position to u
    // = (x + 1) / 2 and v = (1 - y) / 2, so (1, -1) gets (1, 1).
    EXPECT_EQ(
        Function(text, "\nbool initVextral_"),
        "\nbool initVextral_ShaderAutoGen(const VextralInitParams& params)\n{"
        "\n\tTypes::IOPath szPath[MAX_PATH];"
        "\n\tszPath[0] = 0;"
        "\n\tPath::Concat(params.pShaderBinaryDefDir, IOPathLiteral(\"ShaderAutoGen_Win64_DX12.bs\"), szPath, MAX_PATH);"
        "\n\tPlatform::FileInfo kFileInfo;"
        "\n\tPlatform::GetFileInfo( szPath, &kFileInfo );"
        "\n\tbyte* pBytes = Platform_NEW( byte[static_cast<uint>(kFileInfo.m_uiSize)], Platform::c_eMPoolTypeVextral, Graphics::TAG_ShaderDef );\n"
        "\n\tPlatform::MemoryBuffer kBuffer( pBytes, static_cast<uint>(kFileInfo.m_uiSize) );"
        "\n\tif( Platform::ReadCompleteFile( szPath, kBuffer ) != Platform::IO_OK ){ delete[] pBytes; return false; };\n\n"
        "\tPrimitives::ConstantSetHandle aGlobalCSHandles[GCS_COUNT];\n"
        "\tGraphics::_INTERNAL::InitResultState kState = { GCS_COUNT, aGlobalCSHandles };\n"
        "\n    InitVertexFormats();\n"
        "\n\tif( !Graphics::_INTERNAL::InitFromShaderDef( params.pUserDir, kBuffer, kState, false) ) "
        "{ delete[] pBytes; return false; }\n\n"
        "\tLight::GlobalHandle = aGlobalCSHandles[GCS_Light];\n"
        "\tFrame::GlobalHandle = aGlobalCSHandles[GCS_Frame];\n"
        "\n    Primitives::VStructPredefinedQuad pV[4];"
        "\n    pV[0].pos = ZhqVector3( 1,  1, 0); pV[0].uv = ZhqVector2(1, 0);"
        "\n    pV[1].pos = ZhqVector3(-1,  1, 0); pV[1].uv = ZhqVector2(0, 0);"
        "\n    pV[2].pos = ZhqVector3( 1, -1, 0); pV[2].uv = ZhqVector2(1, 1);"
        "\n    pV[3].pos = ZhqVector3(-1, -1, 0); pV[3].uv = ZhqVector2(0, 1);"
        "\n    _INTERNAL::DefaultObjects::CreateDefaultVBandIBs( (void*) pV, Primitives::VF_PredefinedQuad );\n"
        "\n\t//Free Memory\n\t return true;\n}\n");
    // The definitions run from the first set to the last, the opposite of the assignments inside
    // the init function.
    EXPECT_TRUE(Has(text, "Primitives::ConstantSetHandle Frame::GlobalHandle;\n"
                          "Primitives::ConstantSetHandle Light::GlobalHandle;\n\n"));
}

// One row of the table below: a target and flags, with the pieces of text that must and must not
// turn up in the source.
struct FlagCase
{
    // Shown in the trace of a failure, so it should tell the rows apart.
    const char* label;
    VYK::Target target;
    uint32_t flags;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// Checks pieces instead of whole functions, since the rows differ only in a few places of a long
// text.
TEST(CppSourceWriter, TargetAndFlagsShapeIncludesInitAndReload)
{
    // The flag numbers are worked out by the writer: NO_CPP is added and PRINT_INTERMEDIATES
    // removed. Reload with intermediates therefore gives 5, and reload with DX9_SYNTAX gives 13,
    // which is the same 5 plus 8. PostShaderInit is expected for GLES2 with a forced binary and
    // must be absent for DX12. In init it comes before the quad, in reload before the memory is
    // freed.
    const FlagCase cases[] = {
        {"dx12 without reload",
         VYK::TARGET_DX12,
         0,
         {"#ifdef _MSC_VER\n#pragma section(\".shader\", read, write)\n"
          "#define DECLARE_SHADER_OBJECT __declspec(allocate(\".shader\"))\n#endif\nnamespace Graphics {\n",
          "kState, false) )",
          "\n\nbool RecompileShaders_ShaderAutoGen( VextralInitParams& zhq_params )\n{"
          "\n\t   //shader reloading disabled"
          "\n\t   Platform_AssertMsg(false, \"Shader reloading has been disabled in CMake.\");"
          "\n\t   return false;\n}\n\n"},
         {"vyk_compiler.h", "PostShaderInit", "g_pShaderFileNames"}},
        {"dx12 with reload",
         VYK::TARGET_DX12,
         VYK::FLAG_ENABLE_RELOAD | VYK::FLAG_DX9_SYNTAX,
         {"#include \"Graphics_DefaultObjects.h\"\n#include \"vyk_compiler.h\"\n#ifdef _MSC_VER\n", "kState, true) )",
          "\n\tparams.Flags = 13; // (params.Flags | VYK::FLAG_NO_CPP) & ~VYK::FLAG_PRINT_INTERMEDIATES\n",
          "\n\tVYK::PoundDefine defines[1];\n\tparams.n_defines = 1;\n\tparams.p_defines = defines;"
          "\n\tdefines[0].pSymbol = \"_WINDOWS\";\n\tdefines[0].pDefinition = \"1\";\n\tparams.pMetalOutput = 0;\n",
          "\n\tparams.target = TARGET_DX12;",
          "\tif( !Graphics::_INTERNAL::ReloadFromShaderDef( kBuffer ) ) { delete[] binary_root; delete[] pBytes; return false; }\n\n"
          "\n\t//Free Memory\n\tdelete[] binary_root;\n\tdelete[] pBytes;\n\treturn true;\n}\n\n"},
         {"PostShaderInit", "reloading disabled"}},
        {"reload and intermediates",
         VYK::TARGET_DX11,
         VYK::FLAG_ENABLE_RELOAD | VYK::FLAG_PRINT_INTERMEDIATES,
         {"\n\tparams.Flags = 5; // ", "\n\tparams.target = TARGET_DX11;"},
         {}},
        {"gles2 forced binary with reload",
         VYK::TARGET_GLES2,
         VYK::FLAG_ENABLE_RELOAD | VYK::FLAG_FORCE_BINARY_SHADERDEF,
         {"aGlobalCSHandles[GCS_Frame];\n\n    Renderer::PostShaderInit();\n\n    Primitives::VStructPredefinedQuad",
          "{ delete[] binary_root; delete[] pBytes; return false; }\n\n\n\tRenderer::PostShaderInit();\n\n\t//Free Memory",
          "\n\tparams.target = TARGET_GLES2;"},
         {}},
    };
    for (const FlagCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each row gets a fresh model. Its one global set is needed for the GCS_Frame assignment
        // that the GLES2 row expects in front of PostShaderInit.
        Model model;
        model.AddConstantSet("Frame", VYK::kConstantSetGlobal);
        const std::string text = Write(model.set, c.target, c.flags).text;
        for (const std::string& part : c.present)
            EXPECT_TRUE(Has(text, part)) << part;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Has(text, part)) << part;
        // The closing line is 27 characters long with its newline, so finding it at size - 27
        // means that nothing follows it.
        EXPECT_EQ(text.rfind("} //END namespace Graphics\n"), text.size() - 27);
    }
}

// Three files show both kinds of row, with and without a comma, while the single include directory
// covers a table whose first row is also its last.
TEST(CppSourceWriter, ReloadNameTablesEndWithoutAComma)
{
    Model model;
    const std::string text = Write(model.set, VYK::TARGET_DX12, VYK::FLAG_ENABLE_RELOAD, {"a", "b", "c"}).text;
    // Both tables are matched in one piece, which also fixes that the second starts right after
    // the first one's closing brace and semicolon.
    EXPECT_TRUE(Has(text, "static const char *g_pShaderFileNames[3] = {\n\"a\",\n\"b\",\n\"c\" \n};"
                          "static const char *g_pIncludeDirs[1] = {\n\"Include\" \n};"));
    EXPECT_TRUE(Has(text, "\n\tparams.n_shader_files = 3;\n\tparams.asz_include_paths = g_pIncludeDirs;"
                          "\n\tparams.n_include_paths = 1;\n\tparams.sz_output_file = \"ShaderAutoGen\";"));
}

// Shows that a mutable set's place in the handle array follows from its buffer slot and not from
// the order in which the package lists its sets.
TEST(CppSourceWriter, ConstructorsCreateEachOccupiedMutableSlot)
{
    Model model;
    // Tint sits in slot 7 and Glow in slot 9, with 8 left empty. They become entries 0 and 2, and
    // the count passed on is 3, not 2, because it has to reach past the gap. Entry 1 keeps the
    // zero from the memset. Glow is linked first below, yet Tint must still be created first.
    VYK::ConstantSet* first = model.AddConstantSet("Tint", VYK::kConstantSetMutable);
    first->slots.bufferSlot = 7;
    first->slots.placed = 1;
    VYK::ConstantSet* third = model.AddConstantSet("Glow", VYK::kConstantSetMutable);
    third->slots.bufferSlot = 9;
    third->slots.placed = 1;
    VYK::ShaderPackage* package = model.AddShaderPackage("Effect");
    package->linkedSets.constantSets.Append(third);
    package->linkedSets.constantSets.Append(first);
    // A package without constant sets, for the case where the count is 0.
    model.AddShaderPackage("Plain");
    const std::string text = Write(model.set, VYK::TARGET_DX12, 0).text;
    EXPECT_TRUE(Has(text,
                    "Effect::Effect()\n{\n"
                    "    Primitives::ConstantSetHandle uMutables[ZHQ_MAX_MUTABLES_PER_SP];\n"
                    "    Platform::memset(uMutables, 0, sizeof(uMutables));\n"
                    "    uMutables[0] = Graphics::Renderer::CreateConstantSet(CT_MUTABLE, &g_MutableDescs[MCS_Tint]);\n"
                    "    hTint = uMutables[0];\n"
                    "    uMutables[2] = Graphics::Renderer::CreateConstantSet(CT_MUTABLE, &g_MutableDescs[MCS_Glow]);\n"
                    "    hGlow = uMutables[2];\n"
                    "    m_szName = \"Effect\";\n"
                    "    m_iShaderPackageType = SP_Effect;\n"
                    "    m_InstanceHandle = Graphics::Renderer::CreateShaderPackageInstance(uMutables, 3, SP_Effect);\n"
                    "}\n"
                    "Plain::Plain()\n{\n"))
        << text;
    // Even with nothing to create, the constructor must still ask for an instance, passing the
    // zeroed array and a count of 0.
    EXPECT_TRUE(
        Has(text,
            "    m_InstanceHandle = Graphics::Renderer::CreateShaderPackageInstance(uMutables, 0, SP_Plain);\n}\n\n"));
}

// Compares the digest between runs without fixing its value, so a change to the header text
// doesn't mean editing this test.
TEST(CppSourceWriter, FingerprintIsTheDigestOfTheHeader)
{
    Packages model;
    const Written a = Write(model.set, VYK::TARGET_DX12, 0);
    // The header's own fingerprinted text decides the digest: a second model with another
    // package changes it, the same model gives the same one.
    const Written same = Write(model.set, VYK::TARGET_DX12, VYK::FLAG_ENABLE_RELOAD);
    // This changes the set that the earlier runs read, so it has to stay below both of them.
    model.AddShaderPackage("D");
    const Written other = Write(model.set, VYK::TARGET_DX12, 0);
    const std::string head = "const char* GetShaderOutputHash()\n{\n\treturn \"";
    // An MD5 digest is 16 bytes, hence 32 hex digits, cut out right behind the opening quote.
    const std::string digest = a.text.substr(a.text.find(head) + head.size(), 32);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    // The quote straight after the 32 digits proves that the digest isn't longer, and the closing
    // line shows that the function stands last in the namespace.
    EXPECT_TRUE(Has(a.text, head + digest + "\";\n}\n\n} //END namespace Graphics\n"));
    // The reload flag changes the source but not the header, so the digest has to stay the same.
    EXPECT_TRUE(Has(same.text, head + digest));
    EXPECT_FALSE(Has(other.text, head + digest));
}

// The embedded variant reads no binary at startup: its init function creates the constant sets and
// states with direct calls. Both the form without reload and the one with it are checked.
TEST(CppSourceWriter, EmbeddedVariantCreatesStatesAndPostInits)
{
    Model model;
    model.AddConstantSet("Frame", VYK::kConstantSetGlobal);
    model.AddConstantSet("Light", VYK::kConstantSetGlobal);
    const std::string disabled = Write(model.set, VYK::TARGET_GLES2, 0, {"a.vyk"}, false).text;
    // Here the macro is defined as empty and outside the compiler check, unlike the package
    // source, where it allocates into the section.
    EXPECT_TRUE(Has(disabled,
                    "#ifdef _MSC_VER\n#pragma section(\".shader\", read, write)\n#endif\n"
                    "#define DECLARE_SHADER_OBJECT \n\nusing namespace Primitives;\n\nnamespace Graphics {\n"));
    EXPECT_FALSE(Has(disabled, "Graphics_ShaderDef.h"));
    // Global sets are created from the last to the first, as in the package variant, but from
    // their descriptors instead of a filled handle array. States and vertex formats follow, ahead
    // of the shader definitions.
    EXPECT_TRUE(
        Has(disabled,
            "\nbool initVextral_ShaderAutoGen(const VextralInitParams& params)\n{\n"
            "    //global constant sets\n"
            "    Light::GlobalHandle = Graphics::Renderer::CreateConstantSet(CT_GLOBAL, &g_GlobalDescs[GCS_Light]);\n"
            "    Frame::GlobalHandle = Graphics::Renderer::CreateConstantSet(CT_GLOBAL, &g_GlobalDescs[GCS_Frame]);\n"
            "\n    InitZStates();\n    InitAlphaStates();\n    InitSamplerStates();\n"
            "    InitPipelineTemplates();\n    InitVertexFormats();\n"
            "\n    //shader definitions\n"));
    // The model has no packages, so both totals are 0, and PostShaderInit still runs after the two
    // empty sections.
    EXPECT_TRUE(Has(disabled, "    //0 total shader packages\n\n    //compute package definitions\n"
                              "    //0 total compute packages\n\n    Renderer::PostShaderInit();\n"));
    EXPECT_TRUE(Has(disabled, "Primitives::VF_PredefinedQuad );\n    return true;\n}\n"))
        << "the init returns what the header declares";
    EXPECT_TRUE(Has(disabled, "\n{\n\t//shader reloading disabled\n\tPlatform_AssertMsg(false, "));
    EXPECT_TRUE(Has(disabled, "// No instance data structs on this platform\n"));

    // Reload in this variant compiles into memory: the compiler gets a vector for the shader code
    // and an allocator for it.
    const std::string reload = Write(model.set, VYK::TARGET_OPENGL, VYK::FLAG_ENABLE_RELOAD, {"a.vyk"}, false).text;
    EXPECT_TRUE(Has(reload, "\n{\n\tPlatform::TempHeapAllocator alloc;\n\tTypes::Vector<VYK::ShaderCode> Shaders;"
                            "\n\tVYK::CompileParameters params;\n\tparams.asz_shader_list = g_pShaderFileNames;"));
    EXPECT_TRUE(Has(reload, "& ~VYK::FLAG_PRINT_INTERMEDIATES \n\tparams.verbosity = 0;"));
    EXPECT_TRUE(Has(reload, "\n\tparams.pShaderCodeOutput = &Shaders;\n\tparams.pShaderCodeOutputAllocator = &alloc;"));
    // The package variant's reload writes the defines out one by one; this one must not.
    EXPECT_FALSE(Has(reload, "defines[0]"));
    // The loop gives each shader's code back to the allocator that was handed to the compiler, and
    // it may do so only once PostShaderInit has run.
    EXPECT_TRUE(Has(reload, "\n\tRenderer::PostShaderInit();\n\n\t//Free Memory\n\tdelete[] binary_root;"
                            "\n\tfor(uint i = 0; i < Shaders.size();i++)\n\t\talloc.Free(Shaders[i].pShader);"
                            "\n\treturn true;\n}\n\n"));
}
} // namespace CppSourceWriterTests
