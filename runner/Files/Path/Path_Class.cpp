// Path_Class: building, measuring, sampling and editing one path.
#include "Files/Path/Path_Class.h"
#include "Files/Base/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// A piece is split while a control point lies more than 4 pixels from an end.
constexpr float kSplitDistanceSquared = 16.0f;
// Precision from a resource file is kept as given, but the subdivision goes no deeper than
// this: a piece splits at most 2^16 times, and an infinite or negative precision cannot
// recurse without end.
constexpr uint32_t kMaxSubdivisionDepth = 16;
constexpr float kPi = 3.14159265358979f;

// Squared, so it can be compared with kSplitDistanceSquared without a square root.
float DistanceSquared(const PathPoint& a, const PathPoint& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
// Midpoint of position and speed; the length is left 0 for ComputeLengths to fill.
PathPoint Middle(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, 0};
}
} // namespace

void* CPath::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CPath::operator delete(void* p) {
    MemoryManager_Free(p);
}

CPath::~CPath() {
    MemoryManager_Free(m_control);
    MemoryManager_Free(m_computed);
}

bool CPath::Load(uint32_t entry, const ResourceBlock& block) {
    // The entry up to its point list must lie in the block; the count is then capped so it fits an
    // int32_t, and the list size is taken in 64 bits.
    if (!block.Holds(entry, kPathPoints)) return Resource_Refuse("a path entry at %u lies outside the file", entry);
    const uint8_t* e = block.base + entry;
    uint32_t n = ReadU32(e + kPathPointCount);
    if (n > 0x7FFFFFFFu || !block.Holds(entry + kPathPoints, uint64_t(n) * kPathPointSize))
        return Resource_Refuse("the %u control points of the path at %u lie outside the file", n, entry);
    // With the capacity reset to 0, ReserveControl below sizes the array for the new count, at
    // least 8.
    MemoryManager_Free(m_control);
    m_control = nullptr;
    m_controlCapacity = m_count = 0;
    // Only kind 1 is smooth; any other value reads as straight.
    m_kind = ReadU32(e + kPathKind) == 1 ? PATH_SMOOTH : PATH_STRAIGHT;
    m_closed = ReadU32(e + kPathClosed) != 0;
    m_precision = ReadS32(e + kPathPrecision);
    ReserveControl(int32_t(n));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = e + kPathPoints + kPathPointSize * i;
        m_control[i] = {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
    }
    m_count = int32_t(n);
    Rebuild();
    return true;
}

// A null source or the path itself is ignored, so the two arrays in the memcpy below never
// overlap.
void CPath::Assign(const CPath* source) {
    if (!source || source == this) return;
    m_kind = source->m_kind;
    m_closed = source->m_closed;
    m_precision = source->m_precision;
    m_count = 0;
    ReserveControl(source->m_count);
    if (source->m_count)
        std::memcpy(m_control, source->m_control, sizeof(PathControlPoint) * size_t(source->m_count));
    m_count = source->m_count;
    Rebuild();
}

void CPath::ReserveControl(int32_t count) {
    // Capacity never shrinks; it grows to the largest of the need, twice the old capacity and 8:
    // holding 8, a ninth point gives 16.
    if (count <= m_controlCapacity) return;
    int32_t capacity = std::max(count, m_controlCapacity * 2);
    capacity = std::max(capacity, 8);
    m_control = (PathControlPoint*)MM_REALLOC(
        m_control, MemoryManager_ArraySize(size_t(capacity), sizeof(PathControlPoint)));
    m_controlCapacity = capacity;
}

int32_t CPath::AddControlPoint(float x, float y, float speed) {
    ReserveControl(m_count + 1);
    m_control[m_count] = {x, y, speed};
    ++m_count;
    Rebuild();
    return m_count - 1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
    // index may equal m_count, which appends; memmove shifts the m_count - index points from index
    // up by one.
    if (index < 0 || index > m_count) return;
    ReserveControl(m_count + 1);
    std::memmove(m_control + index + 1, m_control + index,
                 sizeof(PathControlPoint) * size_t(m_count - index));
    m_control[index] = {x, y, speed};
    ++m_count;
    Rebuild();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= m_count) return;
    m_control[index] = {x, y, speed};
    Rebuild();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= m_count) return;
    // Moves the m_count - index - 1 points after index down over it.
    std::memmove(m_control + index, m_control + index + 1,
                 sizeof(PathControlPoint) * size_t(m_count - index - 1));
    --m_count;
    Rebuild();
}

// Unlike DeletePoint, this frees both arrays; kind, closed and precision are kept.
void CPath::Clear() {
    MemoryManager_Free(m_control);
    MemoryManager_Free(m_computed);
    m_control = nullptr;
    m_computed = nullptr;
    m_controlCapacity = m_computedCapacity = 0;
    m_count = m_computedCount = 0;
    m_length = 0;
}

void CPath::SetKind(uint32_t kind) {
    // 0 and 1 are taken as they are; any larger value becomes straight.
    m_kind = kind > 1 ? PATH_STRAIGHT : int32_t(kind);
    Rebuild();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Rebuild();
}

void CPath::SetPrecision(int32_t precision) {
    // Clamped to 0 to 8, unlike Load, which keeps the file's value.
    m_precision = std::clamp(precision, 0, 8);
    Rebuild();
}

void CPath::Shift(float dx, float dy) {
    for (int32_t i = 0; i < m_count; ++i) {
        m_control[i].x += dx;
        m_control[i].y += dy;
    }
    Rebuild();
}

void CPath::Reverse() {
    std::reverse(m_control, m_control + m_count);
    Rebuild();
}

void CPath::Append(const CPath* other) {
    if (!other || other->m_count == 0) return;
    int32_t added = other->m_count; // other may be this path
    ReserveControl(m_count + added);
    // other->m_control is read after ReserveControl, so when other is this it sees the reallocated
    // array.
    std::memmove(m_control + m_count, other->m_control, sizeof(PathControlPoint) * size_t(added));
    m_count += added;
    Rebuild();
}

void CPath::GetCentre(float* x, float* y) const {
    if (m_count == 0) {
        *x = *y = 0;
        return;
    }
    // The centre is that of the bounding box of the control points, not their average.
    float left = m_control[0].x, right = left, top = m_control[0].y, bottom = top;
    for (int32_t i = 1; i < m_count; ++i) {
        left = std::min(left, m_control[i].x);
        right = std::max(right, m_control[i].x);
        top = std::min(top, m_control[i].y);
        bottom = std::max(bottom, m_control[i].y);
    }
    *x = (left + right) / 2;
    *y = (top + bottom) / 2;
}

void CPath::Mirror() {
    Scale(-1, 1);
}
void CPath::Flip() {
    Scale(1, -1);
}

void CPath::Scale(float xscale, float yscale) {
    float cx, cy;
    GetCentre(&cx, &cy);
    for (int32_t i = 0; i < m_count; ++i) {
        // Each point keeps its offset from the centre, scaled; Mirror and Flip pass -1 on one
        // axis.
        m_control[i].x = cx + (m_control[i].x - cx) * xscale;
        m_control[i].y = cy + (m_control[i].y - cy) * yscale;
    }
    Rebuild();
}

void CPath::Rotate(float degrees) {
    float cx, cy;
    GetCentre(&cx, &cy);
    // With y growing downward, 90 degrees takes a point 10 right of the centre to 10 above it.
    float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    for (int32_t i = 0; i < m_count; ++i) {
        float x = m_control[i].x - cx, y = m_control[i].y - cy;
        m_control[i].x = cx + (x * c + y * s);
        m_control[i].y = cy + (y * c - x * s);
    }
    Rebuild();
}

PathControlPoint CPath::GetControlPoint(int32_t index) const {
    // An index out of range gives a point at the origin with speed 1.
    if (index < 0 || index >= m_count) return {0, 0, 1};
    return m_control[index];
}

void CPath::Rebuild() {
    // Every edit ends here: the computed array is emptied but its buffer kept, then refilled and
    // measured.
    m_computedCount = 0;
    if (m_kind == PATH_SMOOTH)
        BuildSmooth();
    else
        BuildStraight();
    ComputeLengths();
}

void CPath::AddComputed(float x, float y, float speed) {
    if (m_computedCount >= m_computedCapacity) {
        // Grows by 10 or doubles, whichever is more: 10, 20, 40 and so on.
        int32_t capacity = m_computedCount + 10;
        capacity = std::max(capacity, m_computedCapacity * 2);
        m_computed =
            (PathPoint*)MM_REALLOC(m_computed, MemoryManager_ArraySize(size_t(capacity), sizeof(PathPoint)));
        m_computedCapacity = capacity;
    }
    m_computed[m_computedCount++] = {x, y, speed, 0};
}

void CPath::BuildStraight() {
    for (int32_t i = 0; i < m_count; ++i)
        AddComputed(m_control[i].x, m_control[i].y, m_control[i].speed);
    // A closed path repeats the first point, so its last segment returns to the start.
    if (m_closed && m_count > 0) AddComputed(m_control[0].x, m_control[0].y, m_control[0].speed);
}

void CPath::BuildSmooth() {
    int32_t n = m_count;
    if (n == 0) return;
    // Indices wrap modulo n, which a closed path needs for its last two pieces.
    auto point = [&](int32_t i) {
        const PathControlPoint& c = m_control[i % n];
        return PathPoint{c.x, c.y, c.speed, 0};
    };
    // A negative precision becomes a huge unsigned value here and is capped at 16 like any deep
    // one.
    int32_t depth = int32_t(std::min(uint32_t(m_precision), kMaxSubdivisionDepth));
    if (!m_closed) AddComputed(m_control[0].x, m_control[0].y, m_control[0].speed);
    // Each control point k between two others shapes a quadratic piece from the midpoint before it
    // to the midpoint after it; open paths skip both end points, closed paths use all n. With 3
    // open points only point 1 shapes a piece; with 2 there is none, and the path is the straight
    // line between them.
    int32_t last = m_closed ? n : n - 2;
    for (int32_t i = 1; i <= last; ++i) {
        PathPoint before = point(i - 1), k = point(i), after = point(i + 1);
        Subdivide(Middle(before, k), k, Middle(k, after), depth);
    }
    if (!m_closed) {
        AddComputed(m_control[n - 1].x, m_control[n - 1].y, m_control[n - 1].speed);
    } else if (m_computedCount > 0) {
        // Closed with precision 0 adds nothing, so there is no first point to repeat.
        PathPoint first = m_computed[0];
        AddComputed(first.x, first.y, first.speed);
    }
}

// The quadratic piece from s to e with control point k; its ends are never added.
void CPath::Subdivide(const PathPoint& s, const PathPoint& k, const PathPoint& e, int32_t depth) {
    if (depth == 0) return;
    // m is the curve's point half way along, (s + 2k + e) / 4; adding it between the two recursive
    // halves keeps the points in order along the curve.
    PathPoint m = {(s.x + 2 * k.x + e.x) / 4, (s.y + 2 * k.y + e.y) / 4,
                   (s.speed + 2 * k.speed + e.speed) / 4, 0};
    // A half splits further only while its control point is more than 4 pixels from that end and
    // depth remains.
    if (DistanceSquared(k, s) > kSplitDistanceSquared) Subdivide(s, Middle(s, k), m, depth - 1);
    AddComputed(m.x, m.y, m.speed);
    if (DistanceSquared(k, e) > kSplitDistanceSquared) Subdivide(m, Middle(k, e), e, depth - 1);
}

void CPath::ComputeLengths() {
    m_length = 0;
    if (m_computedCount == 0) return;
    m_computed[0].length = 0;
    // Each point's length is the distance along the polyline from the first point.
    for (int32_t i = 1; i < m_computedCount; ++i) {
        float dx = m_computed[i].x - m_computed[i - 1].x, dy = m_computed[i].y - m_computed[i - 1].y;
        m_computed[i].length = m_computed[i - 1].length + std::sqrt(dx * dx + dy * dy);
    }
    m_length = m_computed[m_computedCount - 1].length;
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const {
    // t is a fraction of the whole length; an empty path gives the origin with speed 100.
    if (m_computedCount == 0) {
        *x = *y = 0;
        *speed = 100;
        return;
    }
    const PathPoint* p = m_computed;
    int32_t n = m_computedCount;
    if (n == 1 || m_length == 0 || t <= 0) {
        *x = p[0].x, *y = p[0].y, *speed = p[0].speed;
        return;
    }
    if (t >= 1) {
        *x = p[n - 1].x, *y = p[n - 1].y, *speed = p[n - 1].speed;
        return;
    }
    float l = m_length * t;
    // The segment whose start is the last of points 0..n-2 at or before l (lengths never fall,
    // so this is the place a walk from the start would stop at).
    const PathPoint* end =
        std::upper_bound(p + 1, p + n - 1, l, [](float v, const PathPoint& q) { return v < q.length; });
    // With lengths 0, 10, 30, 40 and t = 0.5, l is 20 and the first point with length above 20 is
    // p[2], so i is 1 and share below is (20 - 10) / 20 = 0.5.
    int32_t i = int32_t(end - (p + 1));
    const PathPoint& a = p[i];
    const PathPoint& b = p[i + 1];
    // Two points at the same spot would divide by zero, so the earlier one is returned.
    if (b.length == a.length) {
        *x = a.x, *y = a.y, *speed = a.speed;
        return;
    }
    float share = (l - a.length) / (b.length - a.length);
    *x = a.x + (b.x - a.x) * share;
    *y = a.y + (b.y - a.y) * share;
    *speed = a.speed + (b.speed - a.speed) * share;
}

bool CPath::Draw(float x, float y, bool absolute, void (*vertex)(float, float), int32_t limit) const {
    // About one vertex per 4 pixels of length, plus the end: a length of 40 gives 10 steps and at
    // most 11 vertices.
    const double steps = std::nearbyint(double(m_length) * 0.25);
    // The negated test also catches NaN; under the default rounding mode a length of 2 or less
    // gives 0 steps and draws nothing.
    if (!(steps >= 1) || !vertex) return false;
    float dx = x, dy = y;
    // Relative drawing shifts the path so its start lands on x, y.
    if (!absolute) {
        float speed;
        float startX, startY;
        GetPosition(0, &startX, &startY, &speed);
        dx -= startX;
        dy -= startY;
    }
    // Capped so the int32_t loop bound cannot overflow; limit further caps the vertex count.
    const double n = std::min(steps, double(INT32_MAX) - 1);
    for (int32_t i = 0; i <= int32_t(n) && i < limit; ++i) {
        float px, py, speed;
        GetPosition(float(i / n), &px, &py, &speed);
        vertex(px + dx, py + dy);
    }
    return true;
}

// Each getter runs a full GetPosition and keeps one of its outputs.
float CPath::GetX(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}
float CPath::GetY(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}
float CPath::GetSpeed(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}
