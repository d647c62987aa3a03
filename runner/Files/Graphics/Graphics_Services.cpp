// Graphics_Services: the graphics calls that have no module of their own yet.
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/IO/IO_Services.h"
#include "Files/Sprite/Sprite_Services.h"

// The families register in the order of these calls. When a callback is given, the room's drawing
// built-ins go after the sprite drawing built-ins and before the text built-ins. A null callback
// leaves them out.
void Graphics_RegisterFunctions(void (*registerRoomDrawing)()) {
    Colour_RegisterFunctions();
    Texture_RegisterFunctions();
    Sprite_RegisterTextureFunctions();
    Font_RegisterTextureFunctions();
    Primitive_RegisterFunctions();
    Surface_RegisterFunctions();
    ScreenGrab_RegisterFunctions();
    Code_Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
    Sprite_RegisterDrawFunctions();
    if (registerRoomDrawing) registerRoomDrawing();
    Text_RegisterFunctions();
}

// Stays zero until a device sets the bits it supports.
int32_t Graphics_DisplayAA = 0;

// Both rectangles start all zero and hold whatever their last writer stored; the sprite culling
// and the screen-to-bitmap reads use them as they find them.
int32_t Draw_CurrentViewArea[4] = {0, 0, 0, 0};
int32_t Draw_CurrentPortRect[4] = {0, 0, 0, 0};
