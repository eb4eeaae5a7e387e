struct Light
{
    float3 direction;
    float intensity;
};

struct Out
{
    float4 position;
    float2 uv;
    float4 colour;
};

struct Material
{
    float4 tint;
    Light key;
};

struct _CS_Frame
{
    float4x4_row viewProjection;
    packed_float4 eyeAndTime;
};

struct _CS_Scene
{
    Material material;
    packed_float3 ambient;
};

struct _INPUTS
{
    float4 POSITION [[attribute(0)]];
    float3 NORMAL [[attribute(1)]];
    float2 TEXCOORD0 [[attribute(2)]];
    ;
    ;
};

struct _OUTPUTS
{
    float4 SV_POSITION [[position]];
    float2 TEXCOORD0 [[center_perspective]];
    float4 COLOR [[flat]];
};

vertex _OUTPUTS vertexMain (
    _INPUTS _in [[stage_in]] ,
    unsigned int SV_VERTEXID [[vertex_id]] ,
    unsigned int SV_INSTANCEID [[instance_id]] ,
    const constant _CS_Frame* p_Frame [[buffer(0)]] ,
    const constant _CS_Scene* p_Scene [[buffer(1)]] ,
    const device Light* lights [[buffer(2)]],
    const device float4* offsets [[buffer(3)]]
)
{
    _OUTPUTS _out ;
    float4 p;
    float3 n;
    float2 uv;
    uint vertex;
    uint instance;
    Out o;
    float4 world;
    float lit;
    
    p = _in.POSITION ;
    n = _in.NORMAL ;
    uv = _in.TEXCOORD0 ;
    vertex = SV_VERTEXID ;
    instance = SV_INSTANCEID ;
    world = (p + offsets[instance]);
    o.position = (world * p_Frame->viewProjection );
    lit = (saturate( dot(n , -lights[(vertex % 4u  )].direction )) * p_Scene->material.key.intensity);
    o.colour = float4 ((p_Scene->ambient + (float3 (lit) * float4 (p_Scene->material.tint).xyz)) , 1.000000f );
    o.uv = (uv * float2 (float4 (p_Frame->eyeAndTime).w));
    _out.SV_POSITION  = o.position;
    _out.TEXCOORD0  = o.uv;
    _out.COLOR  = o.colour;
    
    return _out ;
    
}
