// Instance_Collide: CInstance's shape tests against points, rectangles, ellipses, lines and
// other instances: the bounding box first, then the sprite's pixels when precision is asked.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Math.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
// The sprite whose shape the instance has: its mask, else its sprite; null when that sprite
// does not exist or has no frames.
const CSprite* ShapeSprite(const CInstance* inst) {
    // A negative mask_index means sprite_index's shape is used. A sprite with no frames counts as
    // none, so callers that need a shape report no hit.
    const CSprite* s = Sprite_Data(inst->mask_index >= 0 ? inst->mask_index : inst->sprite_index);
    return s && s->numFrames > 0 ? s : nullptr;
}

// The box edges as wide integers, so that right + 1 cannot overflow.
struct Box {
    // The box covers columns left to right inclusive, which is the half-open span [left, right +
    // 1); rows likewise.
    int64_t left, top, right, bottom;
    explicit Box(const CInstance* i)
        : left(i->bbox_left), top(i->bbox_top), right(i->bbox_right), bottom(i->bbox_bottom) {}
};

// The rectangle misses the box entirely.
bool MissesBox(const Box& b, float minX, float minY, float maxX, float maxY) {
    // The rectangle is closed and the box half-open. For a box over columns 10..19, a rectangle
    // with minX 20 misses, one with minX 19.5 meets it, and one with maxX 10 still meets it.
    return double(b.right + 1) <= minX || double(b.left) > maxX || double(b.bottom + 1) <= minY ||
           double(b.top) > maxY;
}
} // namespace

bool Instance_EllipseContainsPoint(const int32_t rect[4], int32_t px, int32_t py) {
    // Centre and radii use integer division, truncating towards zero. {0, 0, 10, 4} gives centre
    // (5, 2) and radii 5 and 2, so the point (5, 4) gives ex 0 and ey 1, which lies on the edge
    // and counts as inside.
    int64_t cx = (int64_t(rect[0]) + rect[2]) / 2, cy = (int64_t(rect[1]) + rect[3]) / 2;
    int64_t rx = (int64_t(rect[2]) - rect[0]) / 2, ry = (int64_t(rect[3]) - rect[1]) / 2;
    int64_t dx = px - cx, dy = py - cy;
    // A rectangle too narrow for a radius is the segment through its middle.
    if (rx == 0 && ry == 0) return dx == 0 && dy == 0;
    // llabs copes with reversed corners, whose radius comes out negative. {3, 0, 4, 10} has rx (4
    // - 3) / 2 = 0, so only points with x 3 and |y - 5| <= 5 hit.
    if (rx == 0) return dx == 0 && std::llabs(dy) <= std::llabs(ry);
    if (ry == 0) return dy == 0 && std::llabs(dx) <= std::llabs(rx);
    double ex = double(dx) / double(rx), ey = double(dy) / double(ry);
    return ex * ex + ey * ey <= 1;
}

// The box is brought up to date before the mark is read. Unlike the other tests, a point needs a
// shape sprite even without precision, and its pixel test follows the sprite's flag rather than
// the precise field.
bool CInstance::CollidePoint(float px, float py, bool precise) {
    if (boxDirty) ComputeBoundingBox();
    if (marked) return false;
    Box b(this);
    if (!(double(b.left) <= px && px < double(b.right + 1) && double(b.top) <= py &&
          py < double(b.bottom + 1)))
        return false;
    const CSprite* s = ShapeSprite(this);
    if (!s) return false;
    if (precise && s->precise) {
        const int32_t box[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
        return s->CollidePoint(Code_TruncToInt(image_index), box, Instance_Nearest(x), Instance_Nearest(y), image_xscale,
                               image_yscale, image_angle, Instance_Nearest(px), Instance_Nearest(py));
    }
    return true;
}

bool CInstance::CollideRectangle(float x1, float y1, float x2, float y2, bool precise) {
    if (boxDirty) ComputeBoundingBox();
    if (marked) return false;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (MissesBox(Box(this), minX, minY, maxX, maxY)) return false;
    // The parameter hides the member: this->precise is the sprite flag stored when the box was
    // last computed. The pixel test runs only when both are set.
    if (!precise || !this->precise) return true;
    const CSprite* s = ShapeSprite(this);
    if (!s) return false;
    const int32_t box[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    const int32_t rect[4] = {Instance_Nearest(minX), Instance_Nearest(minY), Instance_Nearest(maxX),
                             Instance_Nearest(maxY)};
    return s->CollideRectangle(Code_TruncToInt(image_index), box, Instance_Nearest(x), Instance_Nearest(y), image_xscale,
                               image_yscale, image_angle, rect);
}

bool CInstance::CollideEllipse(float x1, float y1, float x2, float y2, bool precise) {
    if (boxDirty) ComputeBoundingBox();
    if (marked) return false;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    Box b(this);
    if (MissesBox(b, minX, minY, maxX, maxY)) return false;
    // A rectangle with a rounded width or height of zero is tested as a rectangle, which repeats
    // the box check.
    if (Instance_Nearest(x1) == Instance_Nearest(x2) || Instance_Nearest(y1) == Instance_Nearest(y2))
        return CollideRectangle(x1, y1, x2, y2, precise);
    const int32_t rect[4] = {Instance_Nearest(minX), Instance_Nearest(minY), Instance_Nearest(maxX),
                             Instance_Nearest(maxY)};
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // The bounding rectangles already overlap, so an ellipse whose centre lies within the box's
    // columns or rows crosses the box. Otherwise it meets the box only if a box corner lies inside
    // it. For example, an ellipse over 0..10 both ways and a box from (9, 9) give 0.8² + 0.8² =
    // 1.28, a miss.
    bool meet =
        (double(b.left) <= cx && cx <= double(b.right)) || (double(b.top) <= cy && cy <= double(b.bottom));
    if (!meet) {
        const int32_t corners[4][2] = {{bbox_left, bbox_top},
                                       {bbox_left, bbox_bottom},
                                       {bbox_right, bbox_top},
                                       {bbox_right, bbox_bottom}};
        for (const auto& c : corners)
            if (Instance_EllipseContainsPoint(rect, c[0], c[1])) {
                meet = true;
                break;
            }
    }
    if (!meet) return false;
    if (!precise || !this->precise) return true;
    const CSprite* s = ShapeSprite(this);
    if (!s) return false;
    const int32_t box[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    return s->CollideEllipse(Code_TruncToInt(image_index), box, Instance_Nearest(x), Instance_Nearest(y), image_xscale,
                             image_yscale, image_angle, rect);
}

bool CInstance::CollideLine(float x1, float y1, float x2, float y2, bool precise) {
    if (boxDirty) ComputeBoundingBox();
    if (marked) return false;
    Box b(this);
    if (MissesBox(b, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    // With the endpoints ordered left to right, x1 is the end clipped against the left edge and x2
    // the end clipped against rightEdge.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip the segment to the box's columns; the rejection above keeps x2 - x1 from being 0
    // wherever a clip divides by it.
    const float left = float(bbox_left), rightEdge = float(b.right + 1);
    // Worked example: (0, 0) to (20, 10) against left 5 and rightEdge 10. y1 becomes 2.5 at x 5.
    // The second clip then uses that clipped start: y2 = (10 - 20) * 7.5 / 15 + 10 = 5 at x 10.
    if (left > x1) {
        y1 = (left - x1) * (y2 - y1) / (x2 - x1) + y1;
        x1 = left;
    }
    if (x2 > rightEdge) {
        y2 = (rightEdge - x2) * (y2 - y1) / (x2 - x1) + y2;
        x2 = rightEdge;
    }
    const float top = float(bbox_top), bottomEdge = float(b.bottom + 1);
    // y changes monotonically along the clipped piece, so it misses only when both ends lie above
    // the box or both lie at or past bottom + 1. The pixel test receives the clipped endpoints,
    // rounded.
    if ((y1 < top && y2 < top) || (y1 >= bottomEdge && y2 >= bottomEdge)) return false;
    if (!precise || !this->precise) return true;
    const CSprite* s = ShapeSprite(this);
    if (!s) return false;
    const int32_t box[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    return s->CollideLine(Code_TruncToInt(image_index), box, Instance_Nearest(x), Instance_Nearest(y), image_xscale,
                          image_yscale, image_angle, Instance_Nearest(x1), Instance_Nearest(y1),
                          Instance_Nearest(x2), Instance_Nearest(y2));
}

bool CInstance::CollideInstance(CInstance* other, bool precise) {
    // Self, null, or a mark on either side gives false before any box is recomputed.
    if (other == this || !other || marked || other->marked) return false;
    if (boxDirty) ComputeBoundingBox();
    if (other->boxDirty) other->ComputeBoundingBox();
    Box a(this), o(other);
    // Boxes that only touch do not collide: columns 0..9 against 10..19 give 10 >= 10.
    if (o.left >= a.right + 1 || a.left >= o.right + 1 || o.top >= a.bottom + 1 || a.top >= o.bottom + 1)
        return false;
    const CSprite* s = ShapeSprite(this);
    const CSprite* t = ShapeSprite(other);
    if (!s || !t) return false;
    // Both instances need a shape sprite. The pixel test runs when either sprite is per-pixel,
    // reading the sprites' flags rather than the precise fields.
    if (!precise || (!s->precise && !t->precise)) return true;
    const int32_t box[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    const int32_t otherBox[4] = {other->bbox_left, other->bbox_top, other->bbox_right, other->bbox_bottom};
    return s->CollideSprite(Code_TruncToInt(image_index), box, Instance_Nearest(x), Instance_Nearest(y), image_xscale,
                            image_yscale, image_angle, t, Code_TruncToInt(other->image_index), otherBox,
                            Instance_Nearest(other->x), Instance_Nearest(other->y), other->image_xscale,
                            other->image_yscale, other->image_angle);
}
