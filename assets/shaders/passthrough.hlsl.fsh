// The texture's pixel tinted by the vertex colour.
sampler2D qv_BaseTexture : register(s0);

float4 main(float4 colour : COLOR0, float2 texcoord : TEXCOORD0) : COLOR0 {
    return colour * tex2D(qv_BaseTexture, texcoord);
}
