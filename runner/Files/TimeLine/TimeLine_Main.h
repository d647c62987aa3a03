// TimeLine_Main: CTimeLine, a list of moments (a step and one event handler each), read from
// the TMLN chunk; the time-line registry by index; and the moment queries the time-line phase
// of the step walks with.
#pragma once
#include "Files/Base/Runner_Block.h"

#include <cstddef>
#include <cstdint>

class CEvent;

// The error context's event type while a moment compiles or runs.
constexpr int32_t kTimeLineEventType = 100000;

class CTimeLine {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads a TMLN entry at entry (an offset into the loaded file), its moments in the file's
    // order. False, after a trace line, when any part of it lies outside the file.
    bool Load(uint32_t entry, const ResourceBlock& block);
    // Compiles every moment's handler, the error context naming each step; false at the
    // first failure.
    bool Compile(const char* name);

    int32_t GetCount() const { return m_count; }
    CEvent* GetEvent(int32_t place) const; // null outside 0..count-1 or for a cleared moment
    int32_t GetTime(int32_t place) const;  // 0 outside 0..count-1
    // 0 without places; the count when position lies beyond the last step; else the first
    // place whose step is at least position.
    int32_t FirstAtOrAfter(double position) const;
    // -1 without places or when position lies below the first step; else the last place
    // whose step is at most position.
    int32_t LastAtOrBefore(double position) const;
    // The first moment at step no longer runs; its place and step stay, so the last step
    // still marks where a looping time line wraps. Nothing when no moment has that step.
    void ClearMoment(int32_t step);

  private:
    void Empty();

    int32_t m_count = 0;
    CEvent** m_events = nullptr; // owned, with their code; null: the place runs nothing
    int32_t* m_steps = nullptr;
};

// Before the resource file is read: every time line destroyed, the registry empty.
void TimeLine_Clear();
// The TMLN chunk. The loader has checked the count and that every entry offset lies inside
// the file.
bool TimeLine_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Compiles every time line in index order; false at the first failure.
bool TimeLine_Prepare();

int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Data(int32_t index);  // null for a free slot or outside the registry
const char* TimeLine_Name(int32_t index); // "<undefined>" when there is none
int32_t TimeLine_Find(const char* name);  // the first index of that name (with case), -1
// No time line is made at run time: always -1.
int32_t TimeLine_Add();
// Destroys the time line and frees its slot; every other time line keeps its index. False
// when index names none.
bool TimeLine_Delete(int32_t index);

// What the time-line phase reads, by time-line index (a missing time line has no moments):
// the number of places, the step of place i (0 outside), the place queries of CTimeLine, and
// the handler of place i (null when none).
int32_t TimeLine_MomentCount(int32_t timeLine);
float TimeLine_MomentStep(int32_t timeLine, int32_t moment);
int32_t TimeLine_FirstAtOrAfter(int32_t timeLine, float position);
int32_t TimeLine_LastAtOrBefore(int32_t timeLine, float position);
CEvent* TimeLine_MomentEvent(int32_t timeLine, int32_t moment);

// The time-line built-ins (Resource_RegisterFunctions).
void TimeLine_RegisterFunctions();
