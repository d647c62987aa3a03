// Graphics_Primitives: the untextured shapes (points, lines, thick lines, rectangles, rounded
// rectangles, triangles, circles and ellipses, arrows, buttons, health bars) and the primitive
// a script builds vertex by vertex, all written into the open vertex batch at the current
// depth.
//
// Positions are in room pixels. Colours are script colours 0xBBGGRR packed with the current
// drawing alpha; the plain forms use the drawing colour. Points, lines and rectangles add the
// primitive offsets (1, 1 unless the view scale changes them) so that they cover the pixels
// they name; see each operation.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

// Segments of circles, ellipses and rounded corners: limited to 4..64, then down to a multiple
// of 4. Start-up sets 24 (Graphics_InitCirclePrecision).
void Graphics_SetCirclePrecision(int32_t precision);
int32_t Graphics_GetCirclePrecision();

void Graphics_DrawPoint(double x, double y);
void Graphics_DrawPointColour(double x, double y, int32_t colour);
void Graphics_DrawLine(double x1, double y1, double x2, double y2);
void Graphics_DrawLineColour(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2);
// Nothing for a line of length 0.
void Graphics_DrawLineWidth(double x1, double y1, double x2, double y2, float width);
void Graphics_DrawLineWidthColour(double x1, double y1, double x2, double y2, float width, int32_t colour1,
                                  int32_t colour2);
// Corners in either order. Filled, the right and bottom edges move out by the offsets.
void Graphics_DrawRectangle(double x1, double y1, double x2, double y2, bool outline);
// Colours of the top-left, top-right, bottom-right and bottom-left corners.
void Graphics_DrawRectangleColour(double x1, double y1, double x2, double y2, int32_t colour1,
                                  int32_t colour2, int32_t colour3, int32_t colour4, bool outline);
// Corners 10 x 10; the colour form gives the centre colour1 and the edge colour2.
void Graphics_DrawRoundRect(double x1, double y1, double x2, double y2, bool outline);
void Graphics_DrawRoundRectColour(double x1, double y1, double x2, double y2, int32_t colour1,
                                  int32_t colour2, bool outline);
void Graphics_DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline);
void Graphics_DrawTriangleColour(double x1, double y1, double x2, double y2, double x3, double y3,
                                 int32_t colour1, int32_t colour2, int32_t colour3, bool outline);
// Centre colour1, edge colour2 in the colour forms.
void Graphics_DrawCircle(double x, double y, float r, bool outline);
void Graphics_DrawCircleColour(double x, double y, float r, int32_t colour1, int32_t colour2, bool outline);
void Graphics_DrawEllipse(double x1, double y1, double x2, double y2, bool outline);
void Graphics_DrawEllipseColour(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2,
                                bool outline);
// The head is at (x2, y2), size long (at most the whole arrow); nothing for length 0.
void Graphics_DrawArrow(double x1, double y1, double x2, double y2, float size);
void Graphics_DrawButton(double x1, double y1, double x2, double y2, bool up);
// amount 0..100; direction 0 from the left, 1 from the right, 2 from the top, 3 from the
// bottom.
void Graphics_DrawHealthbar(double x1, double y1, double x2, double y2, float amount, int32_t backColour,
                            int32_t minColour, int32_t midColour, int32_t maxColour, int32_t direction,
                            bool showBack, bool showBorder);

// The script-built primitive: kind 1 point list .. 6 triangle fan; texture a texture handle
// (a texture id, a page item, or -1 for none). At most 1001 vertices are kept; more are
// dropped. End draws them (nothing for another kind) and keeps them until the next begin.
void Graphics_PrimitiveBegin(int32_t kind, int32_t texture);
void Graphics_PrimitiveVertex(double x, double y);
void Graphics_PrimitiveVertexColour(double x, double y, int32_t colour, float alpha);
// With a page item, u and v from 0 to 1 span the item's content on its page.
void Graphics_PrimitiveVertexTexture(double x, double y, float u, float v);
void Graphics_PrimitiveVertexTextureColour(double x, double y, float u, float v, int32_t colour, float alpha);
void Graphics_PrimitiveEnd();
// The vertices kept (tests).
int32_t Graphics_PrimitiveCount();

// The primitive built-ins of Graphics_RegisterFunctions.
void Primitive_RegisterFunctions();
