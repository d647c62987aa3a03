// Path_Class: CPath, a curve instances can follow: control points with a speed factor,
// joined straight or smoothly, open or closed, turned into computed points with their running
// length so that any fraction of the length gives a position and a speed.
#pragma once
#include "Files/Base/Runner_Block.h"

#include <cstddef>
#include <cstdint>

// speed is a factor in percent (100: unchanged).
struct PathControlPoint {
    float x, y, speed;
};
// length: the distance along the path from the first computed point, in pixels.
struct PathPoint {
    float x, y, speed, length;
};

enum : int32_t {
    PATH_STRAIGHT = 0,
    PATH_SMOOTH = 1,
};

class CPath {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Empty, straight, closed, precision 4.
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Reads a PATH entry at entry (an offset into the loaded file). False, after a trace
    // line, when the entry or its points do not lie inside the file.
    bool Load(uint32_t entry, const ResourceBlock& block);
    // Kind, closed, precision and control points of source.
    void Assign(const CPath* source);

    // Every edit rebuilds the computed points and lengths at once.
    int32_t AddControlPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed); // index 0..count
    void ChangePoint(int32_t index, float x, float y, float speed); // index 0..count-1
    void DeletePoint(int32_t index);                                // index 0..count-1
    // Both point lists freed; kind, closed and precision stay.
    void Clear();
    void SetKind(uint32_t kind); // above 1 becomes straight
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision); // clamped to 0..8

    void Shift(float dx, float dy);
    void Reverse();
    // The other path's control points after this one's (nothing for null or empty).
    void Append(const CPath* other);
    // About GetCentre: x mirrored, y flipped, turned counter-clockwise on screen by degrees,
    // scaled.
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Scale(float xscale, float yscale);
    // The middle of the control points' bounding box; (0, 0) without control points.
    void GetCentre(float* x, float* y) const;

    // Position and speed factor at a fraction of the length (0 start, 1 end): (0, 0) with
    // speed 100 without computed points; the first point at or below 0, the last at or
    // above 1; between computed points, interpolated in x, y and speed alike.
    void GetPosition(float fraction, float* x, float* y, float* speed) const;
    float GetX(float fraction) const;
    float GetY(float fraction) const;
    float GetSpeed(float fraction) const;

    // The line strip that draws the path: N = length / 4 rounded to the nearest integer, then
    // the positions at fractions i / N for i = 0..N, each moved by the offset, given to vertex
    // in order (at most limit of them). The offset is (x, y) when absolute, else (x, y) less
    // the start, so that the path starts there. False, with nothing given, when N is 0.
    bool Draw(float x, float y, bool absolute, void (*vertex)(float x, float y), int32_t limit) const;

    float GetLength() const { return m_length; }
    int32_t GetCount() const { return m_count; }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed != 0; }
    int32_t GetPrecision() const { return m_precision; }
    // A shared (0, 0) with speed 1 outside 0..count-1.
    PathControlPoint GetControlPoint(int32_t index) const;
    int32_t GetComputedCount() const { return m_computedCount; }
    const PathPoint* GetComputedPoints() const { return m_computed; }

  private:
    void Rebuild();
    void BuildStraight();
    void BuildSmooth();
    void Subdivide(const PathPoint& s, const PathPoint& k, const PathPoint& e, int32_t depth);
    void AddComputed(float x, float y, float speed);
    void ComputeLengths();
    void ReserveControl(int32_t count);

    int32_t m_controlCapacity = 0;
    PathControlPoint* m_control = nullptr;
    int32_t m_computedCapacity = 0;
    PathPoint* m_computed = nullptr;
    int32_t m_count = 0;
    int32_t m_kind = PATH_STRAIGHT;
    uint8_t m_closed = 1;
    int32_t m_precision = 4;
    int32_t m_computedCount = 0;
    float m_length = 0;
};
