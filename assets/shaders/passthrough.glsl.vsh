#version 120
// The game's one shader: the vertex placed by the world-view-projection matrix, colour and
// texture coordinate handed on.
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;

varying vec2 v_texcoord;
varying vec4 v_colour;

uniform mat4 qv_Matrices[5];

void main() {
    gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
    v_texcoord = in_TextureCoord;
}
