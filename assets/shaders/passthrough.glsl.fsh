#version 120
// The texture's pixel tinted by the vertex colour.
varying vec2 v_texcoord;
varying vec4 v_colour;

uniform sampler2D qv_BaseTexture;

void main() {
    gl_FragColor = v_colour * texture2D(qv_BaseTexture, v_texcoord);
}
