// Graphics_Primitives: shapes and the script-built primitive written into the vertex batch.
//
// Pixel coverage: a filled shape covers the pixels whose centres it contains, so a rectangle
// from x1 to x2 inclusive reaches x2 + 1 (the primitive offset) on its right; a line or point
// at x lands on pixel x through the same offset. Shapes that cannot use the offsets add 0.01
// to a whole right or bottom edge so that the edge pixels' centres fall inside.
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_World.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Kinds 1, 2, 3, 4 and 6 are the ones the shapes use; Graphics_PrimitiveEnd accepts any kind from
// kPointList to kTriangleFan, so a script may also pass 5.
constexpr int32_t kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleFan = 6;
constexpr float kPi = 3.1415927f;
// kMaxBuilderVertices caps the script-built primitive and the path strip. Any vertex appended past
// it is dropped without notice.
constexpr int32_t kMaxPrecision = 64, kMaxBuilderVertices = 1001;

using P = VertexPosColour;
using T = VertexPosColourUV;

// ---- Circle precision -----------------------------------------------------------------------------
int32_t g_segments = 24;
// The tables hold kMaxPrecision + 1 entries because index n (angle 2π, equal to index 0) is read
// as the closing point of an outline and as the far edge of the last filled triangle.
float g_cos[kMaxPrecision + 1], g_sin[kMaxPrecision + 1];

// Fills entries 0..n with the cosine and sine of i/n of a full turn. With n = 24, entry 6 is a
// quarter turn: cos 0, sin 1, which points down the screen because y grows downwards. Entries
// above n are left as they were and are not read while g_segments is n.
void MakeTables(int32_t n) {
    g_segments = n;
    for (int32_t i = 0; i <= n; ++i) {
        const float a = float(i) * 2.0f * kPi / float(n);
        g_cos[i] = std::cos(a);
        g_sin[i] = std::sin(a);
    }
}
// Shapes drawn before start-up sets the precision still have their tables.
const bool g_tablesMade = (MakeTables(24), true);

// ---- Vertices ------------------------------------------------------------------------------------
uint32_t Current() {
    return Graphics_GetColourARGB();
}
// A script colour with the drawing alpha.
uint32_t Pack(int32_t colour) {
    const uint32_t c = uint32_t(colour);
    // Swaps the low and third bytes of the script colour and puts the drawing alpha on top. With a
    // drawing alpha of 0x80, the script colour 0x0000FF becomes 0x80FF0000, and 0x123456 becomes
    // 0x80563412.
    return uint32_t(Graphics_GetAlphaByte()) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
float OffX() {
    return Graphics_Frame.primitiveOffsetX;
}
float OffY() {
    return Graphics_Frame.primitiveOffsetY;
}
// x + 0.01 when x is whole.
float Nudge(float x) {
    // The check is exact equality, so 10.0 becomes 10.01 while 10.5 is unchanged. The 0.01 moves a
    // whole right or bottom edge just past the centres of the last pixels.
    return x == std::floor(x) ? x + 0.01f : x;
}

P* Plain(int32_t kind, int32_t count) {
    // 16 and 24 are the byte sizes of the two vertex kinds: x, y, depth and colour, plus u and v
    // for T. A null return, when the batch has no room, makes every caller skip its shape.
    return static_cast<P*>(Graphics_AllocDrawVertices(kind, nullptr, 16, count));
}
T* Shaded(int32_t kind, int32_t count) {
    return static_cast<T*>(Graphics_AllocDrawVertices(kind, nullptr, 24, count));
}
// Every vertex takes its depth from the frame, so every shape drawn in one frame state sits at the
// same depth.
void Put(P* v, float x, float y, uint32_t colour) {
    *v = {x, y, Graphics_Frame.depth, colour};
}
void Put(T* v, float x, float y, uint32_t colour, float u = 0, float w = 0) {
    *v = {x, y, Graphics_Frame.depth, colour, u, w};
}

// ---- Shapes -------------------------------------------------------------------------------------------
void Point(float x, float y, uint32_t colour) {
    // One point, shifted by the primitive offset so that it lands on the pixel it names.
    if (P* v = Plain(kPointList, 1)) Put(v, x + OffX(), y + OffY(), colour);
}

void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    P* v = Plain(kLineList, 2);
    if (!v) return;
    Put(v, x1 + OffX(), y1 + OffY(), c1);
    Put(v + 1, x2 + OffX(), y2 + OffY(), c2);
}

void ThickLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    // The offset is applied before the length is taken, so it moves the whole quad without
    // changing its shape.
    x1 += OffX(), y1 += OffY(), x2 += OffX(), y2 += OffY();
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A zero-length line has no direction to take a normal from, so it draws nothing and avoids
    // dividing by zero.
    if (len == 0) return;
    // (nx, ny) is half the width along the line's perpendicular. For (0,0)-(10,0) with width 4: nx
    // = 0 and ny = 2, which gives the corners (0,2), (10,2), (10,-2) and (0,-2), a 4-pixel-thick
    // band around the line.
    const float nx = width / 2 * (y2 - y1) / len, ny = width / 2 * (x2 - x1) / len;
    // The four corners, taken as a fan, make two triangles. Each end keeps its own colour, so the
    // colour blends along the line.
    T* v = Shaded(kTriangleFan, 4);
    if (!v) return;
    Put(v, x1 - nx, y1 + ny, c1);
    Put(v + 1, x2 - nx, y2 + ny, c2);
    Put(v + 2, x2 + nx, y2 - ny, c2);
    Put(v + 3, x1 + nx, y1 - ny, c1);
}

// Six list vertices covering (l, t)-(r, b).
void FilledBox(float l, float t, float r, float b, uint32_t colour) {
    // The two triangles are (l,t)-(r,t)-(r,b) and (r,b)-(l,b)-(l,t). They share the diagonal from
    // (l,t) to (r,b).
    T* v = Shaded(kTriangleList, 6);
    if (!v) return;
    Put(v, l, t, colour);
    Put(v + 1, r, t, colour);
    Put(v + 2, r, b, colour);
    Put(v + 3, r, b, colour);
    Put(v + 4, l, b, colour);
    Put(v + 5, l, t, colour);
}

void Order(float& a, float& b) {
    if (a > b) std::swap(a, b);
}

// The ellipse in the box: a strip of its n + 1 edge points, or n triangles from the centre.
void Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    // fabs lets the two corners come in any order. The centre is their midpoint and the radii are
    // half the spans.
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x1 - x2) / 2,
                ry = std::fabs(y1 - y2) / 2;
    const int32_t n = g_segments;
    // The outline strip has n + 1 points because point n repeats point 0 and so closes the loop.
    // For n = 24 that is 25 vertices.
    if (outline) {
        T* v = Shaded(kLineStrip, n + 1);
        if (!v) return;
        for (int32_t i = 0; i <= n; ++i)
            Put(v + i, cx + g_cos[i] * rx, cy + g_sin[i] * ry, edge);
        return;
    }
    // Filled: n triangles, each made of the centre and two neighbouring edge points. The centre
    // colour blends out to the edge colour. For n = 24 that is 72 vertices.
    T* v = Shaded(kTriangleList, 3 * n);
    if (!v) return;
    for (int32_t i = 0; i < n; ++i, v += 3) {
        Put(v, cx, cy, centre);
        Put(v + 1, cx + g_cos[i] * rx, cy + g_sin[i] * ry, edge);
        Put(v + 2, cx + g_cos[i + 1] * rx, cy + g_sin[i + 1] * ry, edge);
    }
}

// The centre and four quarter arcs of corner ellipses cw x ch, then the first arc point again.
void RoundRect(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t centre, uint32_t edge,
               bool outline) {
    // The corner ellipse is limited to the box, so hx and hy below are never negative.
    cw = std::min(cw, std::fabs(x2 - x1));
    ch = std::min(ch, std::fabs(y2 - y1));
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // (hx, hy) is the offset from the box centre to each corner ellipse's centre. For a 40 x 20
    // box with 10 x 10 corners: hx = 15 and hy = 5.
    const float hx = std::fabs(x2 - x1) / 2 - cw / 2, hy = std::fabs(y2 - y1) / 2 - ch / 2;
    // q is a quarter of the segments. The precision setter keeps n a multiple of 4, so the four
    // arcs meet at the quarter-turn entries.
    const int32_t n = g_segments, q = n / 4;
    // The count is the centre, plus 4 arcs of q + 1 points each, plus the closing copy. For n =
    // 24, q = 6: 1 + 28 + 1 = 30, which is n + 6.
    T* v = Shaded(outline ? kLineStrip : kTriangleFan, n + 6);
    if (!v) return;
    T* first = v + 1;
    Put(v++, cx, cy, centre);
    // Arc k sweeps from entry k*q to (k+1)*q around corner k. Since y grows downwards, the corners
    // come in the order lower right, lower left, upper left, upper right. The straight sides are
    // the gaps between one arc's last point and the next arc's first point.
    const float ax[4] = {cx + hx, cx - hx, cx - hx, cx + hx}, ay[4] = {cy + hy, cy + hy, cy - hy, cy - hy};
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t i = k * q; i <= (k + 1) * q; ++i)
            Put(v++, ax[k] + g_cos[i] * cw / 2, ay[k] + g_sin[i] * ch / 2, edge);
    *v = *first;
    // A line strip must not start at the centre. Overwriting the centre with the first arc point
    // makes the strip begin on the rim and adds only a zero-length segment.
    if (outline) first[-1] = *first;
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
              uint32_t c3, bool outline) {
    // The outline repeats the first corner as its fourth vertex so that the strip closes.
    T* v = Shaded(outline ? kLineStrip : kTriangleList, outline ? 4 : 3);
    if (!v) return;
    Put(v, x1, y1, c1);
    Put(v + 1, x2, y2, c2);
    Put(v + 2, x3, y3, c3);
    if (outline) Put(v + 3, x1, y1, c1);
}

// ---- The builder --------------------------------------------------------------------------------------
struct Builder {
    // Builder state runs from Graphics_PrimitiveBegin through the vertex calls to
    // Graphics_PrimitiveEnd. End does not reset it, so Graphics_PrimitiveCount still reports the
    // last count.
    int32_t kind = 0;
    // texture is the texture used for drawing, or -1 for none. item is set only when the id named
    // a texture-page entry, and then the UVs are remapped onto that entry's page.
    int32_t texture = -1;
    TexturePageEntry* item = nullptr;
    // The page's size in pixels, the inverse of its reciprocals. It is read only while item is
    // set.
    float pageW = 1, pageH = 1;
    int32_t count = 0;
    T vertices[kMaxBuilderVertices];
};
Builder g_builder;

void Append(float x, float y, uint32_t colour, float u, float v) {
    Builder& b = g_builder;
    if (b.count >= kMaxBuilderVertices) return;
    if (b.item) {
        // Maps the entry-relative (u, v) in 0..1 onto the page. For an entry at x = 64, tw = 32 on
        // a page 256 wide, u = 0.5 gives (16 + 64) / 256 = 0.3125.
        u = (float(b.item->tw) * u + float(b.item->x)) / b.pageW;
        v = (float(b.item->th) * v + float(b.item->y)) / b.pageH;
    }
    Put(&b.vertices[b.count++], x, y, colour, u, v);
}

// A script colour with an alpha 0..1 (limited, x 255, truncated).
uint32_t PackAlpha(int32_t colour, float alpha) {
    // !(alpha >= 0) also catches NaN and turns it into 0. An alpha of 0.5 gives 127 after
    // truncation.
    if (!(alpha >= 0)) alpha = 0;
    if (alpha > 1) alpha = 1;
    const uint32_t c = uint32_t(colour);
    return uint32_t(alpha * 255.0f) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
} // namespace

void Graphics_InitCirclePrecision() {
    // Start-up resets the precision to 24 segments, which is also the value the tables are made
    // with statically.
    MakeTables(24);
}

void Graphics_SetCirclePrecision(int32_t precision) {
    // The precision is clamped to 4..64 and then rounded down to a multiple of 4, so that
    // RoundRect's quarter arcs are whole. For example, 30 becomes 28, 3 becomes 4 and 100 becomes
    // 64.
    precision = std::clamp(precision, 4, kMaxPrecision);
    MakeTables(precision / 4 * 4);
}

int32_t Graphics_GetCirclePrecision() {
    return g_segments;
}

// The shapes take room positions and draw relative to the drawing origin (Graphics_DrawX):
// each converts its own positions once, then works on the shape in single precision.
namespace {
float X(double x) {
    return Graphics_DrawX(x);
}
float Y(double y) {
    return Graphics_DrawY(y);
}

void Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    // Ordering the corners first lets the offset below always widen the right and bottom edges,
    // whichever corners the caller gave.
    Order(x1, x2);
    Order(y1, y2);
    const uint32_t c = Current();
    if (!outline) {
        // A filled box adds the offset only on the right and bottom, so it covers x1..x2
        // inclusive.
        FilledBox(x1, y1, x2 + OffX(), y2 + OffY(), c);
        return;
    }
    // The outline shifts all four edges by the offset so that each line lands on its pixel row or
    // column.
    const float l = x1 + OffX(), t = y1 + OffY(), r = x2 + OffX(), b = y2 + OffY();
    const float xs[5] = {l, r, r, l, l}, ys[5] = {t, t, b, b, t};
    if (P* v = Plain(kLineStrip, 5))
        for (int32_t i = 0; i < 5; ++i)
            Put(v + i, xs[i], ys[i], c);
    // The strip may leave its corners unlit.
    if (P* v = Plain(kPointList, 4))
        for (int32_t i = 0; i < 4; ++i)
            Put(v + i, xs[i], ys[i], c);
}

void RectangleColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2,
                     int32_t colour3, int32_t colour4, bool outline) {
    // The offset goes on x2 and y2 before ordering. Then, after ordering, the nudge is applied to
    // whichever edge ends up on the right or bottom.
    float l = x1, t = y1, r = x2 + OffX(), b = y2 + OffY();
    Order(l, r);
    Order(t, b);
    r = Nudge(r);
    b = Nudge(b);
    // The fifth vertex repeats the first. It closes the outline strip; in the filled fan it only
    // adds an empty triangle. The four corners blend their colours across the box.
    T* v = Shaded(outline ? kLineStrip : kTriangleFan, 5);
    if (!v) return;
    Put(v, l, t, Pack(colour1));
    Put(v + 1, r, t, Pack(colour2));
    Put(v + 2, r, b, Pack(colour3));
    Put(v + 3, l, b, Pack(colour4));
    Put(v + 4, l, t, Pack(colour1));
}

void RoundRectBox(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    Order(x1, x2);
    Order(y1, y2);
    // The corner ellipses are always 10 x 10, limited by RoundRect to the box's size.
    RoundRect(x1, y1, Nudge(x2), Nudge(y2), 10, 10, centre, edge, outline);
}
} // namespace

void Graphics_DrawPoint(double x, double y) {
    // Positions go through the drawing origin once, as doubles, before the single-precision shape
    // code.
    Point(X(x), Y(y), Current());
}
void Graphics_DrawPointColour(double x, double y, int32_t colour) {
    Point(X(x), Y(y), Pack(colour));
}
void Graphics_DrawLine(double x1, double y1, double x2, double y2) {
    Line(X(x1), Y(y1), X(x2), Y(y2), Current(), Current());
}
void Graphics_DrawLineColour(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2) {
    Line(X(x1), Y(y1), X(x2), Y(y2), Pack(colour1), Pack(colour2));
}
void Graphics_DrawLineWidth(double x1, double y1, double x2, double y2, float width) {
    ThickLine(X(x1), Y(y1), X(x2), Y(y2), width, Current(), Current());
}
void Graphics_DrawLineWidthColour(double x1, double y1, double x2, double y2, float width, int32_t colour1,
                                  int32_t colour2) {
    ThickLine(X(x1), Y(y1), X(x2), Y(y2), width, Pack(colour1), Pack(colour2));
}

void Graphics_DrawRectangle(double x1, double y1, double x2, double y2, bool outline) {
    Rectangle(X(x1), Y(y1), X(x2), Y(y2), outline);
}

void Graphics_DrawRectangleColour(double x1, double y1, double x2, double y2, int32_t colour1,
                                  int32_t colour2, int32_t colour3, int32_t colour4, bool outline) {
    RectangleColour(X(x1), Y(y1), X(x2), Y(y2), colour1, colour2, colour3, colour4, outline);
}

void Graphics_DrawRoundRect(double x1, double y1, double x2, double y2, bool outline) {
    RoundRectBox(X(x1), Y(y1), X(x2), Y(y2), Current(), Current(), outline);
}
void Graphics_DrawRoundRectColour(double x1, double y1, double x2, double y2, int32_t colour1,
                                  int32_t colour2, bool outline) {
    RoundRectBox(X(x1), Y(y1), X(x2), Y(y2), Pack(colour1), Pack(colour2), outline);
}

void Graphics_DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline) {
    const uint32_t c = Current();
    Triangle(X(x1), Y(y1), X(x2), Y(y2), X(x3), Y(y3), c, c, c, outline);
}
void Graphics_DrawTriangleColour(double x1, double y1, double x2, double y2, double x3, double y3,
                                 int32_t colour1, int32_t colour2, int32_t colour3, bool outline) {
    Triangle(X(x1), Y(y1), X(x2), Y(y2), X(x3), Y(y3), Pack(colour1), Pack(colour2), Pack(colour3), outline);
}

void Graphics_DrawCircle(double x, double y, float r, bool outline) {
    const float cx = X(x), cy = Y(y);
    Ellipse(cx - r, cy - r, cx + r, cy + r, Current(), Current(), outline);
}
void Graphics_DrawCircleColour(double x, double y, float r, int32_t colour1, int32_t colour2, bool outline) {
    const float cx = X(x), cy = Y(y);
    Ellipse(cx - r, cy - r, cx + r, cy + r, Pack(colour1), Pack(colour2), outline);
}
void Graphics_DrawEllipse(double x1, double y1, double x2, double y2, bool outline) {
    Ellipse(X(x1), Y(y1), X(x2), Y(y2), Current(), Current(), outline);
}
void Graphics_DrawEllipseColour(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2,
                                bool outline) {
    Ellipse(X(x1), Y(y1), X(x2), Y(y2), Pack(colour1), Pack(colour2), outline);
}

void Graphics_DrawArrow(double fromX, double fromY, double toX, double toY, float size) {
    const float x1 = X(fromX), y1 = Y(fromY), x2 = X(toX), y2 = Y(toY);
    // A zero-length arrow has no direction, so nothing is drawn at all, not even the shaft.
    const float dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return;
    // The head is never longer than the arrow. (ux, uy) is the head's length along the arrow, and
    // (bx, by) is the middle of its base.
    size = std::min(size, len);
    const float ux = size * dx / len, uy = size * dy / len, bx = x2 - ux, by = y2 - uy;
    const uint32_t c = Current();
    Line(x1, y1, x2, y2, c, c);
    T* v = Shaded(kTriangleList, 3);
    if (!v) return;
    // The wings sit a third of the head length to each side of the base. For (0,0) to (30,0) with
    // size 15: the base is (15,0) and the head is (15,5), (30,0), (15,-5).
    Put(v, bx - uy / 3, by + ux / 3, c);
    Put(v + 1, x2, y2, c);
    Put(v + 2, bx + uy / 3, by - ux / 3, c);
}

void Graphics_DrawButton(double left, double top, double right, double bottom, bool up) {
    const float x1 = X(left), y1 = Y(top), x2 = X(right), y2 = Y(bottom);
    // Both bevel colours take the current drawing alpha. White or grey goes on the upper left
    // depending on `up`, so the button looks raised when `up` is true and pressed otherwise.
    const uint32_t alpha = uint32_t(Graphics_GetAlphaByte()) << 24;
    const uint32_t white = alpha | 0xFFFFFF, grey = alpha | 0x808080;
    const uint32_t upperLeft = up ? white : grey, lowerRight = up ? grey : white;
    // The box is split along its diagonal from (x2,y1) to (x1,y2): the upper-left triangle takes
    // one colour and the lower-right triangle the other.
    if (T* v = Shaded(kTriangleList, 6)) {
        Put(v, x1, y1, upperLeft);
        Put(v + 1, x2, y1, upperLeft);
        Put(v + 2, x1, y2, upperLeft);
        Put(v + 3, x1, y2, lowerRight);
        Put(v + 4, x2, y1, lowerRight);
        Put(v + 5, x2, y2, lowerRight);
    }
    // The face, in the current colour, is inset 2 pixels and drawn over the bevel, leaving a
    // 2-pixel lit or shaded border.
    Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void Graphics_DrawHealthbar(double left, double top, double right, double bottom, float amount,
                            int32_t backColour, int32_t minColour, int32_t midColour, int32_t maxColour,
                            int32_t direction, bool showBack, bool showBorder) {
    const float x1 = X(left), y1 = Y(top), x2 = X(right), y2 = Y(bottom);
    // The back and its black border are drawn whatever the amount, even when the bar itself is
    // empty.
    if (showBack) {
        RectangleColour(x1, y1, x2, y2, backColour, backColour, backColour, backColour, false);
        if (showBorder) RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    if (!(amount > 0)) return; // NaN draws no bar either
    // amount runs from 0 to 100. f is the fraction of the box the bar fills.
    amount = std::min(amount, 100.0f);
    const float f = amount / 100;
    float l = x1, t = y1, r = x2, b = y2;
    // Direction 1 grows the bar from the right edge, 2 from the top downwards, and 3 from the
    // bottom upwards. Any other value grows it from the left.
    switch (direction) {
    case 1:
        l = x2 - (x2 - x1) * f;
        break;
    case 2:
        b = y1 + (y2 - y1) * f;
        break;
    case 3:
        t = y2 - (y2 - y1) * f;
        break;
    default:
        r = x1 + (x2 - x1) * f;
        break;
    }
    // Amounts up to 50 blend from min to mid, and amounts above 50 blend from mid to max. For
    // example, 75 gives Colour_Merge(mid, max, 0.5).
    const int32_t colour = amount > 50 ? Colour_Merge(midColour, maxColour, (amount - 50) / 50)
                                       : Colour_Merge(minColour, midColour, amount / 50);
    RectangleColour(l, t, r, b, colour, colour, colour, colour, false);
    if (showBorder) RectangleColour(l, t, r, b, 0, 0, 0, 0, true);
}

void Graphics_PrimitiveBegin(int32_t kind, int32_t texture) {
    Builder& b = g_builder;
    b.count = 0;
    b.kind = kind;
    b.texture = -1;
    b.item = nullptr;
    // A texture id is used as it is, and the vertex UVs go through unchanged. Any other id other
    // than -1 is looked up as a texture-page entry, and the UVs are then remapped onto that
    // entry's page.
    if (Texture_Exists(texture)) {
        b.texture = texture;
    } else if (texture != -1) {
        TexturePageEntry* item = TexturePage_Find(texture);
        const TextureEntry* page = item ? Texture_GetEntry(item->page) : nullptr;
        // Positive reciprocals are required before pageW and pageH are derived from them.
        // Otherwise the primitive stays untextured.
        if (page && page->reciprocalWidth > 0 && page->reciprocalHeight > 0) {
            b.texture = item->page;
            b.item = item;
            b.pageW = 1 / page->reciprocalWidth;
            b.pageH = 1 / page->reciprocalHeight;
        }
    }
}

void Graphics_PrimitiveVertex(double x, double y) {
    Append(X(x), Y(y), Current(), 0, 0);
}
void Graphics_PrimitiveVertexColour(double x, double y, int32_t colour, float alpha) {
    Append(X(x), Y(y), PackAlpha(colour, alpha), 0, 0);
}
void Graphics_PrimitiveVertexTexture(double x, double y, float u, float v) {
    Append(X(x), Y(y), Current(), u, v);
}
void Graphics_PrimitiveVertexTextureColour(double x, double y, float u, float v, int32_t colour,
                                           float alpha) {
    Append(X(x), Y(y), PackAlpha(colour, alpha), u, v);
}

void Graphics_PrimitiveEnd() {
    const Builder& b = g_builder;
    // Kinds outside 1..6 and primitives with no vertices are dropped. The builder keeps its
    // vertices either way.
    if (b.kind < kPointList || b.kind > kTriangleFan || b.count == 0) return;
    T* v =
        static_cast<T*>(Graphics_AllocDrawVertices(b.kind, Texture_GetDeviceTexture(b.texture), 24, b.count));
    // The builder's vertices are copied into the batch, so the builder can be refilled at once.
    if (v) std::copy(b.vertices, b.vertices + b.count, v);
}

int32_t Graphics_PrimitiveCount() {
    return g_builder.count;
}

// ---- Built-ins -------------------------------------------------------------------------------------------
namespace {
float F(const ScriptValue& v) {
    // Sizes, widths, UVs and alphas are read through the argument converter as 32-bit floats.
    return Code_ArgFloat(v);
}
// Positions stay in double precision until they are made relative to the drawing origin.
double D(const ScriptValue& v) {
    return v.real;
}
// This adapts the path walker's float vertices to the builder, through the drawing origin like any
// script vertex.
void PathVertex(float x, float y) {
    Graphics_PrimitiveVertex(x, y);
}
// Colours and kinds: through a 32-bit float to the nearest integer.
int32_t I(const ScriptValue& v) {
    return Code_RoundSingle(v.real);
}
// Flags: on from 0.5, read as a 32-bit float.
bool B(const ScriptValue& v) {
    // For example, 0.49 reads as false and 0.5 as true.
    return Code_ArgFloat(v) >= 0.5f;
}
} // namespace

// Each built-in checks that enough arguments were given and returns early if not, leaving the
// result as Code_ArgsGiven left it. Otherwise it runs the call given.
#define PRIMITIVE_BUILTIN(name, count, ...)                                                                  \
    static void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {            \
        if (!Code_ArgsGiven(result, argc, a, count)) return;                                                 \
        __VA_ARGS__;                                                                                         \
    }

PRIMITIVE_BUILTIN(F_DrawPoint, 2, Graphics_DrawPoint(D(a[0]), D(a[1])))
PRIMITIVE_BUILTIN(F_DrawPointColour, 3, Graphics_DrawPointColour(D(a[0]), D(a[1]), I(a[2])))
PRIMITIVE_BUILTIN(F_DrawLine, 4, Graphics_DrawLine(D(a[0]), D(a[1]), D(a[2]), D(a[3])))
PRIMITIVE_BUILTIN(F_DrawLineColour, 6,
                  Graphics_DrawLineColour(D(a[0]), D(a[1]), D(a[2]), D(a[3]), I(a[4]), I(a[5])))
PRIMITIVE_BUILTIN(F_DrawLineWidth, 5, Graphics_DrawLineWidth(D(a[0]), D(a[1]), D(a[2]), D(a[3]), F(a[4])))
PRIMITIVE_BUILTIN(F_DrawLineWidthColour, 7,
                  Graphics_DrawLineWidthColour(D(a[0]), D(a[1]), D(a[2]), D(a[3]), F(a[4]), I(a[5]), I(a[6])))
PRIMITIVE_BUILTIN(F_DrawRectangle, 5, Graphics_DrawRectangle(D(a[0]), D(a[1]), D(a[2]), D(a[3]), B(a[4])))
PRIMITIVE_BUILTIN(F_DrawRectangleColour, 9,
                  Graphics_DrawRectangleColour(D(a[0]), D(a[1]), D(a[2]), D(a[3]), I(a[4]), I(a[5]), I(a[6]),
                                               I(a[7]), B(a[8])))
PRIMITIVE_BUILTIN(F_DrawRoundRect, 5, Graphics_DrawRoundRect(D(a[0]), D(a[1]), D(a[2]), D(a[3]), B(a[4])))
PRIMITIVE_BUILTIN(F_DrawRoundRectColour, 7,
                  Graphics_DrawRoundRectColour(D(a[0]), D(a[1]), D(a[2]), D(a[3]), I(a[4]), I(a[5]), B(a[6])))
PRIMITIVE_BUILTIN(F_DrawTriangle, 7,
                  Graphics_DrawTriangle(D(a[0]), D(a[1]), D(a[2]), D(a[3]), D(a[4]), D(a[5]), B(a[6])))
PRIMITIVE_BUILTIN(F_DrawTriangleColour, 10,
                  Graphics_DrawTriangleColour(D(a[0]), D(a[1]), D(a[2]), D(a[3]), D(a[4]), D(a[5]), I(a[6]),
                                              I(a[7]), I(a[8]), B(a[9])))
PRIMITIVE_BUILTIN(F_DrawCircle, 4, Graphics_DrawCircle(D(a[0]), D(a[1]), F(a[2]), B(a[3])))
PRIMITIVE_BUILTIN(F_DrawCircleColour, 6,
                  Graphics_DrawCircleColour(D(a[0]), D(a[1]), F(a[2]), I(a[3]), I(a[4]), B(a[5])))
PRIMITIVE_BUILTIN(F_DrawEllipse, 5, Graphics_DrawEllipse(D(a[0]), D(a[1]), D(a[2]), D(a[3]), B(a[4])))
PRIMITIVE_BUILTIN(F_DrawEllipseColour, 7,
                  Graphics_DrawEllipseColour(D(a[0]), D(a[1]), D(a[2]), D(a[3]), I(a[4]), I(a[5]), B(a[6])))
PRIMITIVE_BUILTIN(F_DrawArrow, 5, Graphics_DrawArrow(D(a[0]), D(a[1]), D(a[2]), D(a[3]), F(a[4])))
PRIMITIVE_BUILTIN(F_DrawButton, 5, Graphics_DrawButton(D(a[0]), D(a[1]), D(a[2]), D(a[3]), B(a[4])))
PRIMITIVE_BUILTIN(F_DrawHealthbar, 11, {
    const int32_t minColour = I(a[6]), maxColour = I(a[7]);
    Graphics_DrawHealthbar(D(a[0]), D(a[1]), D(a[2]), D(a[3]), F(a[4]), I(a[5]), minColour,
                           Colour_Merge(minColour, maxColour, 0.5f), maxColour, I(a[8]), B(a[9]), B(a[10]));
})
// The path's line strip through the builder, which keeps its first 1001 vertices.
PRIMITIVE_BUILTIN(F_DrawPath, 4, {
    const int32_t path = Code_RoundDouble(a[0].real);
    if (!World_PathExists(path)) {
        // An id with no path reports a runtime error and draws nothing.
        Code_Error_ShowRuntime("Trying to drawn non-existing path.", false);
        return;
    }
    Graphics_PrimitiveBegin(kLineStrip, -1);
    const bool absolute = Code_ArgFlag(a[3]);
    if (World_DrawPath(path, absolute ? 0 : F(a[1]), absolute ? 0 : F(a[2]), absolute, PathVertex,
                       kMaxBuilderVertices))
        Graphics_PrimitiveEnd();
})
PRIMITIVE_BUILTIN(F_DrawSetCirclePrecision, 1, Graphics_SetCirclePrecision(Code_RoundDouble(a[0].real)))
PRIMITIVE_BUILTIN(F_DrawPrimitiveBegin, 1, Graphics_PrimitiveBegin(I(a[0]), -1))
PRIMITIVE_BUILTIN(F_DrawPrimitiveBeginTexture, 2,
                  Graphics_PrimitiveBegin(I(a[0]), Code_RoundDouble(a[1].real)))
PRIMITIVE_BUILTIN(F_DrawVertex, 2, Graphics_PrimitiveVertex(D(a[0]), D(a[1])))
PRIMITIVE_BUILTIN(F_DrawVertexColour, 4, Graphics_PrimitiveVertexColour(D(a[0]), D(a[1]), I(a[2]), F(a[3])))
PRIMITIVE_BUILTIN(F_DrawVertexTexture, 4, Graphics_PrimitiveVertexTexture(D(a[0]), D(a[1]), F(a[2]), F(a[3])))
PRIMITIVE_BUILTIN(F_DrawVertexTextureColour, 6,
                  Graphics_PrimitiveVertexTextureColour(D(a[0]), D(a[1]), F(a[2]), F(a[3]), I(a[4]), F(a[5])))
PRIMITIVE_BUILTIN(F_DrawPrimitiveEnd, 0, Graphics_PrimitiveEnd())

void Primitive_RegisterFunctions() {
    // Both spellings of a name map to the same function. Each argument count matches the count its
    // built-in checks.
    static const BuiltinRegistration table[] = {
        {"draw_point", F_DrawPoint, 2},
        {"draw_point_colour", F_DrawPointColour, 3},
        {"draw_point_color", F_DrawPointColour, 3},
        {"draw_line", F_DrawLine, 4},
        {"draw_line_colour", F_DrawLineColour, 6},
        {"draw_line_color", F_DrawLineColour, 6},
        {"draw_line_width", F_DrawLineWidth, 5},
        {"draw_line_width_colour", F_DrawLineWidthColour, 7},
        {"draw_line_width_color", F_DrawLineWidthColour, 7},
        {"draw_rectangle", F_DrawRectangle, 5},
        {"draw_rectangle_colour", F_DrawRectangleColour, 9},
        {"draw_rectangle_color", F_DrawRectangleColour, 9},
        {"draw_roundrect", F_DrawRoundRect, 5},
        {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
        {"draw_roundrect_color", F_DrawRoundRectColour, 7},
        {"draw_triangle", F_DrawTriangle, 7},
        {"draw_triangle_colour", F_DrawTriangleColour, 10},
        {"draw_triangle_color", F_DrawTriangleColour, 10},
        {"draw_circle", F_DrawCircle, 4},
        {"draw_circle_colour", F_DrawCircleColour, 6},
        {"draw_circle_color", F_DrawCircleColour, 6},
        {"draw_ellipse", F_DrawEllipse, 5},
        {"draw_ellipse_colour", F_DrawEllipseColour, 7},
        {"draw_ellipse_color", F_DrawEllipseColour, 7},
        {"draw_arrow", F_DrawArrow, 5},
        {"draw_button", F_DrawButton, 5},
        {"draw_healthbar", F_DrawHealthbar, 11},
        {"draw_path", F_DrawPath, 4},
        {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
        {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
        {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
        {"draw_vertex", F_DrawVertex, 2},
        {"draw_vertex_colour", F_DrawVertexColour, 4},
        {"draw_vertex_color", F_DrawVertexColour, 4},
        {"draw_vertex_texture", F_DrawVertexTexture, 4},
        {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
        {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    };
    // Every entry in the table is registered in one call.
    Code_Function_AddAll(table);
}
