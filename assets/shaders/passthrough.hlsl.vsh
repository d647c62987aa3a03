// The game's one shader: the vertex placed by the world-view-projection matrix, colour and
// texture coordinate handed on.
float4x4 qv_Matrices[5];

struct VertexIn {
    float3 position : POSITION;
    float4 colour : COLOR0;
    float2 texcoord : TEXCOORD0;
};

struct VertexOut {
    float4 position : POSITION;
    float4 colour : COLOR0;
    float2 texcoord : TEXCOORD0;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = mul(float4(input.position, 1.0), qv_Matrices[4]);
    output.colour = input.colour;
    output.texcoord = input.texcoord;
    return output;
}
