SamplerState SS_Wrap : register(s0);
SamplerComparisonState SS_Shadow : register(s1);

#line 9 "lit.vyk"
struct Varyings{
#line 10 "lit.vyk"
    float4 position : SV_Position;
#line 11 "lit.vyk"
    linear sample float2 uv : TEXCOORD0;
#line 12 "lit.vyk"
    float4 weights[2] : TEXCOORD1;
};

//global constantset CS_Frame
cbuffer CS_Frame : register(b1)
{
float4 a : packoffset(c0.x);
float b : packoffset(c1.x);
};

//instanced constantset CS_Object
struct CS_Object_type 
{
row_major float4x4 world;
float4 tint;
};

tbuffer CS_Object  : register(t31){ 
    CS_Object_type CS_Object[2];
};

//textureset TS_Material {
texture2D<float4> B : register(t1);
texture2D<float4> A : register(t0);
//};
//uavset UV_Out {
RWTexture2D<float4> image : register(u0);
RWByteAddressBuffer raw : register(u1);
//};
//samplerset SMP_Material {
SamplerState linearWrap : register(s12);
//}

#line 40 "lit.vyk"
float4 Tint ( float4 c ) { return c * CS_Object [ 0 ] . tint ; } 
#line 45 "lit.vyk"
float4 main ( Varyings v ) : SV_Target { return Tint ( A . Sample ( linearWrap , v . uv ) ) + b ; } 