/*
 * Numbers the states, constant sets, packages and vertex formats of a small shader library, gives
 * its constant sets C++ structs for their data, and declares the functions that find and create
 * them at run time. The enum values are the common key: the package, slot, method and constant-set
 * queries take or return them, some as plain integers. Global sets have a static handle for the
 * whole program, while a mutable set's handle sits in the package view that uses it. The
 * prototypes, package constructors and static members need definitions in a linked source file.
 */
#pragma once
#ifndef _DX12
#define _DX12
#endif
#include "Graphics_All.h"
#include "String_All.h"
#include "Path_Builder.h"
#include "platform_BaseTypes.h"
namespace Graphics {

//----------------------------------------------------------------
// Pipelines
//----------------------------------------------------------------
enum Pipelines {
    // Values run from 0 without gaps, so the count is one past the last entry and can size an
    // array. A new entry has to take the old count's number and move the count up with it.
    PIPE_Main   = 0,
    PIPE_COUNT  = 1
};

//----------------------------------------------------------------
// UAV sets
//----------------------------------------------------------------

//----------------------------------------------------------------
// Sampler States
//----------------------------------------------------------------
enum _SAMPLER_SET {
    SS_Point  = 0,
    SS_Clamp  = 1,
    SS_COUNT  = 2
};

//----------------------------------------------------------------
// Z States
//----------------------------------------------------------------
enum ZStates {
    ZS_Test   = 0,
    ZS_COUNT  = 1
};

//----------------------------------------------------------------
// Alpha States
//----------------------------------------------------------------
enum AlphaStates {
    AS_Opaque  = 0,
    AS_Masked  = 1,
    AS_COUNT   = 2
};

//----------------------------------------------------------------
// Global ConstantSet enums
//----------------------------------------------------------------
enum GlobalConstantSetTypes {
    GCS_Frame  = 0,
    GCS_Light  = 1,
    GCS_COUNT  = 2,
    // Equal to the count, so ids 0 and 1 are real sets and 2 means none. A bounds check against
    // the count thus rejects the null id too, but a switch cannot have a case for both names.
    GCS_NULL   = 2,
};

//----------------------------------------------------------------
// Mutable ConstantSet enums
//----------------------------------------------------------------
enum MutableConstantSetTypes {
    MCS_Material  = 0,
    MCS_COUNT     = 1,
    MCS_NULL      = 1,
};

//----------------------------------------------------------------
// Dynamic ConstantSet enums
//----------------------------------------------------------------
enum DynamicConstantSetTypes {
    DCS_Object  = 0,
    DCS_Crowd   = 1,
    DCS_COUNT   = 2,
    DCS_NULL    = 2,
};

//----------------------------------------------------------------
// Shader Package enums
//----------------------------------------------------------------
enum SHADERPACKAGE_IDS {
    SP_Lit     = 0,
    SP_Crowds  = 1,
    SP_COUNT   = 2
};

//----------------------------------------------------------------
// Computer Package enums
//----------------------------------------------------------------
enum COMPUTEPACKAGE_IDS {
    CP_Blur   = 0,
    CP_COUNT  = 1
};

//----------------------------------------------------------------
// ConstantSet user structs
//----------------------------------------------------------------
struct OMB_ALIGN_BEGIN(16) FrameConsts {
    // One float takes 4 bytes, but the 16-byte alignment pads the struct to 16.
    float time;
} OMB_ALIGN_END(16);
// A struct's size is a multiple of its alignment, so this holds as long as the macro applies it.
// Were the macro empty, the size would be 4 and the build would stop here.
static_assert( sizeof(FrameConsts) % 16 == 0, "Constant set Frame has misaligned helper struct");
struct OMB_ALIGN_BEGIN(16) LightConsts {
    float dir;
    float tint;
} OMB_ALIGN_END(16);
static_assert( sizeof(LightConsts) % 16 == 0, "Constant set Light has misaligned helper struct");
struct OMB_ALIGN_BEGIN(16) MaterialConsts {
    float albedo;
} OMB_ALIGN_END(16);
static_assert( sizeof(MaterialConsts) % 16 == 0, "Constant set Material has misaligned helper struct");
struct OMB_ALIGN_BEGIN(16) ObjectConsts {
    float world;
} OMB_ALIGN_END(16);
static_assert( sizeof(ObjectConsts) % 16 == 0, "Constant set Object has misaligned helper struct");
struct OMB_ALIGN_BEGIN(16) CrowdConsts {
    // Eight floats are 32 bytes, two full 16-byte units, so no padding is added.
    float offset[8];
} OMB_ALIGN_END(16);
static_assert( sizeof(CrowdConsts) % 16 == 0, "Constant set Crowd has misaligned helper struct");

//----------------------------------------------------------------
// ConstantSet helpers
//----------------------------------------------------------------
struct Frame {
    // One handle serves the whole program, as a global set is not tied to a package instance.
    static Primitives::ConstantSetHandle GlobalHandle;
    typedef FrameConsts Consts_T;
};
struct Light {
    static Primitives::ConstantSetHandle GlobalHandle;
    typedef LightConsts Consts_T;
};
struct Material {
    // No static handle here: two instances can hold different materials, so the handle is a member
    // of the package views, such as Lit::hMaterial.
    typedef MaterialConsts Consts_T;
};
struct Object {
    typedef ObjectConsts Consts_T;
};
struct Crowd {
    typedef CrowdConsts Consts_T;
};

//----------------------------------------------------------------
// Shader Package Definitions
//----------------------------------------------------------------
struct Lit : public ZhqShaderPackageInstanceView {
    Primitives::ConstantSetHandle hMaterial;
private:
    // Fills the view up to four handles: one named and three spare here and in Blur, none named
    // and four spare in Crowds. Naming another set means shortening this array by one to keep the
    // size.
    Primitives::ConstantSetHandle hDummyPointerDoNotAccess[3];
public:
    static TextureEntry pPixelTextureReflection[31]; // Deprecated: only DX9-style sampler sets filled it; never use it.

    // The number is the slot, not the position in the list: Sky comes first but sits in slot 1.
    // The count is one past the highest slot.
    enum TEXTURE_SLOT {
        Sky                = 1,
        Albedo             = 0,
        NUM_TEXTURE_SLOTS  = 2,
    };
    // Nested in the package, so Lit::Draw and Crowds::Draw can share a name. Both are 0, so a
    // method number means something only together with its package.
    enum SHADER_METHOD {
        Draw                = 0,
        NUM_SHADER_METHODS  = 1,
    };
    Lit();
};
struct Crowds : public ZhqShaderPackageInstanceView {
private:
    Primitives::ConstantSetHandle hDummyPointerDoNotAccess[4];
public:
    static TextureEntry pPixelTextureReflection[31]; // Deprecated: only DX9-style sampler sets filled it; never use it.

    enum SHADER_METHOD {
        Draw                = 0,
        NUM_SHADER_METHODS  = 1,
    };
    Crowds();
};

//----------------------------------------------------------------
// Compute Package Definitions
//----------------------------------------------------------------
struct Blur : public ZhqComputePackageInstanceView {
    Primitives::ConstantSetHandle hMaterial;
private:
    Primitives::ConstantSetHandle hDummyPointerDoNotAccess[3];
public:
    enum TEXTURE_SLOT {
        NUM_TEXTURE_SLOTS = 1
    };

    enum UAV_SLOT {
        NUM_UAV_SLOTS = 1
    };

    enum SHADER_METHOD {
        // With no methods, a loop up to this count does nothing, and the value cannot size an
        // array.
        NUM_SHADER_METHODS = 0
    };
    Blur();
};

} //END namespace Graphics

namespace Primitives {

//----------------------------------------------------------------
// Vertex formats: ordinals run from the engine's first custom format to VF_SM_COUNT
//----------------------------------------------------------------
enum ZHQ_SM_VERTEXFORMATS {
    VF_Quad   = 0,
    VF_COUNT  = 1
};

//----------------------------------------------------------------
// Vertex Format typedefs
//----------------------------------------------------------------
typedef VStruct <VF_Quad> VStructQuad;

//----------------------------------------------------------------
// Vertex Format Struct Definitions
//----------------------------------------------------------------

template<>
struct VStruct< VF_Quad > {
    // The typedef above only names this specialization, which needs no complete type, so the
    // definition may follow it. Code that needs the size has to come after this point.
    ZhqVector3 pos;
    uint8      bones[4];
};
} //END namespace Primitives

namespace Graphics {

struct VextralInitParams {
    Types::IOPath pUserDir[MAX_PATH];
    Types::IOPath pShaderBinaryDefDir[MAX_PATH];
    // Both folders start as the current one, so a caller sets just what differs. The arrays belong
    // to the struct, so a copy of it carries its own path texts.
    VextralInitParams(){
        String::Copy(pUserDir, MAX_PATH, IOPathLiteral("."));
        String::Copy(pShaderBinaryDefDir, MAX_PATH, IOPathLiteral("."));
    }
};


//Function Prototypes
bool initVextral_ShaderAutoGen(const VextralInitParams& params);
ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_ShaderAutoGen(uint uTag);
ZhqShaderPackageInstanceView * dispatchShaderPackageCreateInPlace_ShaderAutoGen(uint uTag, void* pLoc);
// Compute tags are a byte where shader tags are a uint, so an id above 255 would be cut down: 256
// arrives as 0.
ZhqComputePackageInstanceView * dispatchComputePackageCreate_ShaderAutoGen(byte uTag);
ZhqComputePackageInstanceView * dispatchComputePackageCreateInPlace_ShaderAutoGen(byte uTag, void* pLoc);
uint dispatchShaderPackageGetID_ShaderAutoGen(const char* pszPackageName);
byte dispatchComputePackageGetID_ShaderAutoGen(const char* pszPackageName);
void getMutableCSDesc_ShaderAutoGen(MutableConstantSetTypes Type, void** pDesc, uint* pDataSizeInBytes);
// A package may use several mutable sets, so they come back as a list with a count; the dynamic
// queries below return a single set.
uint getShaderPackageMutableConsts_ShaderAutoGen(uint uTag, const MutableConstantSetTypes** pOut);
uint getComputePackageMutableConsts_ShaderAutoGen(uint uTag, const MutableConstantSetTypes** pOut);
DynamicConstantSetTypes getShaderPackageDynamicConsts_ShaderAutoGen(uint uTag);
DynamicConstantSetTypes getComputePackageDynamicConsts_ShaderAutoGen(uint uTag);
bool getSlotIndex_ShaderAutoGen( SHADERPACKAGE_IDS eSPID, const char* szTextureName, uint* pOutIndex );
bool slotNeedsSRGB_ShaderAutoGen( SHADERPACKAGE_IDS eSPID, uint nSurfaceSlotIndex );
uint getTextureHashes_ShaderAutoGen( SHADERPACKAGE_IDS eSPID, uint** ppHashes );
bool RecompileShaders_ShaderAutoGen( VextralInitParams& zhq_params );
const char* GetShaderOutputHash();
void getGlobalCSLayout_ShaderAutoGen( uint* pnVars, const ConstantSetVariable** ppVars, GlobalConstantSetTypes eCS );
void getMutableCSLayout_ShaderAutoGen( uint* pnVars, const ConstantSetVariable** ppVars, MutableConstantSetTypes eCS );
void getDynamicCSLayout_ShaderAutoGen( uint* pnVars, const ConstantSetVariable** ppVars, DynamicConstantSetTypes eCS );

Pipelines getEnumByHash_Pipelines( uint32 hash );
const char* getEnumName_Pipelines( Pipelines eEnum );

_SAMPLER_SET getEnumByHash__SAMPLER_SET( uint32 hash );
const char* getEnumName__SAMPLER_SET( _SAMPLER_SET eEnum );

ZStates getEnumByHash_ZStates( uint32 hash );
const char* getEnumName_ZStates( ZStates eEnum );

AlphaStates getEnumByHash_AlphaStates( uint32 hash );
const char* getEnumName_AlphaStates( AlphaStates eEnum );

GlobalConstantSetTypes getEnumByHash_GlobalConstantSetTypes( uint32 hash );
const char* getEnumName_GlobalConstantSetTypes( GlobalConstantSetTypes eEnum );

MutableConstantSetTypes getEnumByHash_MutableConstantSetTypes( uint32 hash );
const char* getEnumName_MutableConstantSetTypes( MutableConstantSetTypes eEnum );

DynamicConstantSetTypes getEnumByHash_DynamicConstantSetTypes( uint32 hash );
const char* getEnumName_DynamicConstantSetTypes( DynamicConstantSetTypes eEnum );

SHADERPACKAGE_IDS getEnumByHash_SHADERPACKAGE_IDS( uint32 hash );
const char* getEnumName_SHADERPACKAGE_IDS( SHADERPACKAGE_IDS eEnum );

COMPUTEPACKAGE_IDS getEnumByHash_COMPUTEPACKAGE_IDS( uint32 hash );
const char* getEnumName_COMPUTEPACKAGE_IDS( COMPUTEPACKAGE_IDS eEnum );

Primitives::ZHQ_SM_VERTEXFORMATS getEnumByHash_ZHQ_SM_VERTEXFORMATS( uint32 hash );
const char* getEnumName_ZHQ_SM_VERTEXFORMATS( Primitives::ZHQ_SM_VERTEXFORMATS eEnum );

// Slot and method enums are nested in their packages and have no common type, so these lookups
// take the package id and pass the value as a plain uint.
uint getEnumByHash_SP_SAMPLER_SLOT( SHADERPACKAGE_IDS shaderpackage, uint32 hash );
const char* getEnumName_SP_SAMPLER_SLOT( SHADERPACKAGE_IDS shaderpackage, uint eEnumValue );
uint getEnumByHash_SP_TEXTURE_SLOT( SHADERPACKAGE_IDS shaderpackage, uint32 hash );
const char* getEnumName_SP_TEXTURE_SLOT( SHADERPACKAGE_IDS shaderpackage, uint eEnumValue );
uint getEnumByHash_SP_SHADER_METHOD( SHADERPACKAGE_IDS shaderpackage, uint32 hash );
const char* getEnumName_SP_SHADER_METHOD( SHADERPACKAGE_IDS shaderpackage, uint eEnumValue );

} //END namespace Graphics
