kernel void computeMain (
    uint3 SV_DispatchThreadID [[thread_position_in_grid]] ,
    uint3 SV_GroupThreadID [[thread_position_in_threadgroup]] ,
    unsigned int SV_GroupIndex [[thread_index_in_threadgroup]] ,
    texture3d<float> volume [[texture(0)]],
    texture2d<float, access::write> image [[texture(1)]],
    device uint* counters [[buffer(0)]],
    threadgroup float * tile [[threadgroup(0)]] /* 256 bytes */ ,
    threadgroup uint * seen [[threadgroup(1)]] /* 4 bytes */ 
)
{
    uint3 id;
    uint3 local;
    uint index;
    uint previous;
    float total;
    
    id = SV_DispatchThreadID ;
    local = SV_GroupThreadID ;
    index = SV_GroupIndex ;
    tile[index] = volume.read(uint3(uint4 (int4 (int3 (id) , 0 )).xyz) , uint4 (int4 (int3 (id) , 0 )).w).x;
    seen = local.x;
    
    threadgroup_barrier(::metal::mem_flags::mem_threadgroup);
    
    previous = atomic_fetch_add_explicit( ((device atomic_uint*)&counters[0u ]) , 1u , memory_order_relaxed );
    total = ((tile[index] + tile[((index + 1u ) % 64u  )]) + float (seen));
    image.write(float4 (total , float ((double (total)*2.000000  + 1.000000 )) , (total*2.000000f  + 1.000000f ) , _CISL_AsFloat(previous)),id.xy);
    
}
