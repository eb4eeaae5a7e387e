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
cbuffer CS_Frame 
{
float4 a;
float b;
};

//instanced constantset CS_Object
struct CS_Object_type 
{
row_major float4x4 world;
float4 tint;
};

tbuffer CS_Object { 
    CS_Object_type CS_Object[2];
};

//textureset TS_Material {
texture2D<float4> B;
texture2D<float4> A;
//};
//uavset UV_Out {
RWTexture2D<float4> image;
RWByteAddressBuffer raw;
//};
//samplerset SMP_Material {
SamplerState linearWrap;
//}

#line 40 "lit.vyk"
float4 Tint ( float4 c ) { return c * CS_Object [ 0 ] . tint ; } 
#line 45 "lit.vyk"
float4 main ( Varyings v ) : SV_Target { return Tint ( A . Sample ( linearWrap , v . uv ) ) + b ; } 