struct _CS_Shade
{
    packed_float4 fog;
    float threshold;
};

struct _INPUTS
{
    float4 SV_POSITION [[position]];
    float2 TEXCOORD0 [[center_perspective]];
    float4 COLOR [[center_perspective]];
};

struct _OUTPUTS
{
    float4 SV_TARGET0 [[color(0)]];
};

constant float weights[3] = 
{
    0.250000f , 0.500000f , 0.250000f , 
}
;
fragment _OUTPUTS fragmentMain (
    _INPUTS _in [[stage_in]] ,
    const constant _CS_Shade* p_Shade [[buffer(0)]] ,
    sampler wrap [[sampler(0)]] ,
    sampler compare [[sampler(1)]] ,
    texture2d<float> albedo [[texture(0)]],
    texture2d_array<float> layers [[texture(1)]],
    depth2d<float> shadow [[texture(2)]]
)
{
    _OUTPUTS _out ;
    float4 pos;
    float2 uv;
    float4 colour;
    float4 c;
    float s;
    float sum;
    bool _T0;
    int i;
    float3 r;
    
    pos = _in.SV_POSITION ;
    uv = _in.TEXCOORD0 ;
    colour = _in.COLOR ;
    c = (albedo.sample(wrap,uv)  * colour);
    c = (c + layers.sample(wrap,(float3 (uv , 1.000000f )).xy , uint((float3 (uv , 1.000000f )).z), ::metal::level(0.000000f )) );
    s = shadow.sample_compare(compare,uv,pos.z,::metal::level(0)) .x;
    sum = 0.000000f ;
    i = 0 ;
    _T0 = (i < 3 );
    while(_T0)
    {
        sum = (sum + (weights[uint (i)] * (uv.x * 57.295776f )));
        i = (i + 1);
        _T0 = (i < 3 );
        
    }
    
    
    if( (c.w < p_Shade->threshold) )
    {
        discard_fragment();
        
    }
    
    r = ( 1 / ((c.xyz + float3 (int3 (1 )))));
    c.xyz = (mix( r , float4 (p_Shade->fog).xyz , float3 (fmod(sum , 2.000000f  ))) * float3 (s));
    _out.SV_TARGET0  = c;
    
    return _out ;
    
}
