// TimeLine_Main: time lines, their registry and their moment queries.
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Object_Class.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Base/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace {
// Registry of time lines by index, each with its name.
ResourceRegistry<CTimeLine> g_timeLines;

// A null event is allowed, so cleared places can be passed in.
void DestroyEvent(CEvent* event) {
    if (!event) return;
    delete event->m_code; // an event does not release its own code
    delete event;
}
} // namespace

// Instances come from the memory manager zero-filled, and operator delete frees them through the
// same manager.
void* CTimeLine::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CTimeLine::operator delete(void* p) {
    MemoryManager_Free(p);
}

CTimeLine::~CTimeLine() {
    Empty();
}

// Load calls this first, so reloading frees earlier moments; the object stays usable afterwards.
void CTimeLine::Empty() {
    for (int32_t i = 0; i < m_count; ++i)
        DestroyEvent(m_events[i]);
    MemoryManager_Free(m_events);
    MemoryManager_Free(m_steps);
    m_events = nullptr;
    m_steps = nullptr;
    m_count = 0;
}

bool CTimeLine::Load(uint32_t entry, const ResourceBlock& block) {
    Empty();
    // The entry must be large enough to reach the start of the moment table.
    if (!block.Holds(entry, kTimeLineMoments))
        return Resource_Refuse("a time-line entry at %u lies outside the file", entry);
    int32_t count = ReadS32(block.base + entry + kTimeLineMomentCount);
    // The size is computed in 64 bits, so a large count can't wrap past the bounds check.
    if (count < 0 || !block.Holds(entry + kTimeLineMoments, uint64_t(count) * kTimeLineMomentSize))
        return Resource_Refuse("the %d moments of the time line at %u lie outside the file", count, entry);
    // No moments leave both arrays null.
    if (count == 0) return true;
    // Both arrays are zero-filled and m_count is set before the loop, so if a later moment fails,
    // Empty deletes only the events already made.
    m_events = (CEvent**)MM_ALLOC(MemoryManager_ArraySize(size_t(count), sizeof(CEvent*)), true);
    m_steps = (int32_t*)MM_ALLOC(MemoryManager_ArraySize(size_t(count), sizeof(int32_t)), true);
    m_count = count;
    for (int32_t i = 0; i < count; ++i) {
        // Each moment record holds its step at offset 0 and its action-list offset at 4.
        const uint8_t* moment = block.base + entry + kTimeLineMoments + kTimeLineMomentSize * uint32_t(i);
        m_steps[i] = ReadS32(moment);
        uint32_t list = ReadU32(moment + 4);
        int32_t actions = 0;
        // A list offset of 0 still gives the moment an event, with no actions.
        if (list != 0) {
            if (!block.Holds(list, 4))
                return Resource_Refuse("a moment's action list at %u lies outside the file", list);
            actions = ReadS32(block.base + list);
            if (actions < 0 || !block.Holds(list + 4, uint64_t(actions) * 4))
                return Resource_Refuse("the %d actions of a moment at %u lie outside the file", actions,
                                       list);
        }
        m_events[i] = new CEvent();
        // The event is stored before it loads, so a failure leaves it owned and freed by Empty.
        if (list != 0 && !m_events[i]->Load(block.base + list + 4, actions, block)) return false;
    }
    return true;
}

bool CTimeLine::Compile(const char* name) {
    // The error context names the time-line event type and each step, so a failure shows which
    // moment failed.
    Code_ErrorContext.eventType = kTimeLineEventType;
    for (int32_t i = 0; i < m_count; ++i) {
        // Cleared places are skipped.
        if (!m_events[i]) continue;
        Code_ErrorContext.eventSubtype = m_steps[i];
        char label[256];
        // A time line named A at step 30 gives "TimeLine.A.30", truncated to 255 characters.
        std::snprintf(label, sizeof label, "TimeLine.%s.%d", name ? name : "", m_steps[i]);
        if (!m_events[i]->Compile(label)) return false;
    }
    return true;
}

CEvent* CTimeLine::GetEvent(int32_t place) const {
    return place >= 0 && place < m_count ? m_events[place] : nullptr;
}

int32_t CTimeLine::GetTime(int32_t place) const {
    return place >= 0 && place < m_count ? m_steps[place] : 0;
}

// With steps 0, 10, 20: position 5 gives 1, position 20 gives 2, and position 25 gives 3.
int32_t CTimeLine::FirstAtOrAfter(double position) const {
    if (m_count == 0) return 0;
    if (position > m_steps[m_count - 1]) return m_count;
    int32_t i = 0;
    while (i < m_count && m_steps[i] < position)
        ++i;
    return i;
}

// With steps 0, 10, 20: position 15 gives 1, position 20 gives 2, and position -1 gives -1.
int32_t CTimeLine::LastAtOrBefore(double position) const {
    if (m_count == 0 || position < m_steps[0]) return -1;
    int32_t i = m_count - 1;
    while (i >= 0 && m_steps[i] > position)
        --i;
    return i;
}

void CTimeLine::ClearMoment(int32_t step) {
    if (m_count == 0) return;
    int32_t place = 0;
    // The scan stops at the last place, so place stays in range: with steps 0, 10, 20, step 15
    // ends at place 2 and changes nothing, while step 10 clears place 1.
    while (place < m_count - 1 && m_steps[place] < step)
        ++place;
    if (m_steps[place] != step) return;
    DestroyEvent(m_events[place]);
    // The null slot makes GetEvent give null, and a second clear or Empty skips it.
    m_events[place] = nullptr;
}

void TimeLine_Clear() {
    g_timeLines.Clear();
}

// The payload is a count followed by one u32 entry offset per slot; a 0 offset leaves that slot
// empty.
bool TimeLine_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    int32_t count = ReadS32(payload);
    g_timeLines.Grow(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (entry == 0) continue;
        auto* timeLine = new CTimeLine();
        // The name offset is read only when the entry holds 4 bytes, otherwise 0; a failure frees
        // this time line but keeps the ones already set.
        uint32_t name = block.Holds(entry, 4) ? ReadU32(block.base + entry + kTimeLineName) : 0;
        if (!timeLine->Load(entry, block) || !FixupOffset(name, block, "time-line name")) {
            delete timeLine;
            return false;
        }
        // A missing name text is stored as an empty name.
        g_timeLines.Set(i, timeLine, block.Text(name) ? block.Text(name) : "");
    }
    return true;
}

bool TimeLine_Prepare() {
    for (int32_t i = 0; i < g_timeLines.Count(); ++i) {
        if (!g_timeLines.Exists(i)) continue;
        // The error context's object index holds the time-line index while it compiles.
        Code_ErrorContext.objectIndex = i;
        if (!g_timeLines.Data(i)->Compile(g_timeLines.Name(i))) return false;
    }
    return true;
}

int32_t TimeLine_Count() {
    return g_timeLines.Count();
}

bool TimeLine_Exists(int32_t index) {
    return g_timeLines.Exists(index);
}

CTimeLine* TimeLine_Data(int32_t index) {
    return g_timeLines.Data(index);
}

const char* TimeLine_Name(int32_t index) {
    return g_timeLines.Name(index);
}

int32_t TimeLine_Find(const char* name) {
    return g_timeLines.Find(name);
}

int32_t TimeLine_Add() {
    return -1;
}

bool TimeLine_Delete(int32_t index) {
    // Only this slot empties: instances running another time line keep running that one.
    return g_timeLines.Delete(index);
}

// A missing time line reads as having no moments: count 0, step 0, first place 0, last place -1,
// and a null event.
int32_t TimeLine_MomentCount(int32_t timeLine) {
    const CTimeLine* t = TimeLine_Data(timeLine);
    return t ? t->GetCount() : 0;
}

// The integer step is given as a float.
float TimeLine_MomentStep(int32_t timeLine, int32_t moment) {
    const CTimeLine* t = TimeLine_Data(timeLine);
    return t ? float(t->GetTime(moment)) : 0.0f;
}

int32_t TimeLine_FirstAtOrAfter(int32_t timeLine, float position) {
    const CTimeLine* t = TimeLine_Data(timeLine);
    return t ? t->FirstAtOrAfter(position) : 0;
}

int32_t TimeLine_LastAtOrBefore(int32_t timeLine, float position) {
    const CTimeLine* t = TimeLine_Data(timeLine);
    return t ? t->LastAtOrBefore(position) : -1;
}

CEvent* TimeLine_MomentEvent(int32_t timeLine, int32_t moment) {
    const CTimeLine* t = TimeLine_Data(timeLine);
    return t ? t->GetEvent(moment) : nullptr;
}
