// The corner-id switch and its checks (the quads themselves are drawn in tests/window).
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

class CornerId : public BuiltinTest {};

// The switch starts off; 0.6 turns it on and 0.5 turns it off, so the cut lies between them. Calls
// with a wrong argument type or count answer -1, report the error, and leave the switch as it was.
TEST_F(CornerId, SwitchedByItsBuiltinWhichChecksItsArgument) {
    Texture_SetCornerId(false);
    EXPECT_EQ(Call(F_ShaderEnableCornerId, {0.6}).Real(), -1);
    EXPECT_TRUE(Texture_GetCornerId());
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Call(F_ShaderEnableCornerId, {"1"}).Real(), -1);
    EXPECT_TRUE(Reported("draw_enable_corner_id: Illegal argument type"));
    EXPECT_EQ(Call(F_ShaderEnableCornerId, {1, 1}).Real(), -1);
    EXPECT_TRUE(Reported("draw_enable_corner_id: Illegal argument count"));
    EXPECT_TRUE(Texture_GetCornerId());
    Call(F_ShaderEnableCornerId, {0.5});
    EXPECT_FALSE(Texture_GetCornerId());
}
