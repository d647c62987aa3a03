// Room_Tile: a run-time room's tile array: add, find with a one-entry cache, delete, the
// layer operations and the depth sort that drawing relies on.
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// One tile id counter shared by every room. AddTile pre-increments it, so the first tile after a
// reset to 0 gets id 1.
int32_t g_tileIdCounter = 0;

// x <= px < x + width * xscale (and the same down), in double precision; with edges, the
// right and bottom edges count as inside too.
bool Holds(const RoomTile& t, double px, double py, bool edges) {
    double right = double(t.x) + double(t.width) * double(t.xscale);
    double bottom = double(t.y) + double(t.height) * double(t.yscale);
    // Left and top edges are inclusive. With a negative scale, right falls below x and no point is
    // inside.
    if (px < t.x || py < t.y) return false;
    // Example: x = 10, width = 16, xscale = 2 gives right = 42. A point at px = 42 is inside only
    // when edges is true, and px = 41.9 is inside either way.
    return edges ? px <= right && py <= bottom : px < right && py < bottom;
}
} // namespace

void Tile_SetIdCounter(int32_t id) { g_tileIdCounter = id; }
int32_t Tile_GetIdCounter() { return g_tileIdCounter; }

void CRoom::FreeTiles() {
    MemoryManager_Free(m_tiles);
    m_tiles = nullptr;
    m_tileCount = m_tileCapacity = 0;
}

void CRoom::TilesFromResource() {
    FreeTiles();
    int32_t n = 0;
    // Counts only present records, so the array is sized exactly and m_tileCapacity equals the
    // tile count.
    for (const RoomTileRecord& r : m_resource->tiles)
        n += r.present;
    if (n == 0) return;
    m_tiles = (RoomTile*)MM_ALLOC(MemoryManager_ArraySize(size_t(n), sizeof(RoomTile)), true);
    m_tileCapacity = n;
    for (const RoomTileRecord& r : m_resource->tiles) {
        if (!r.present) continue;
        RoomTile& t = m_tiles[m_tileCount++];
        t.x = float(r.x);
        t.y = float(r.y);
        t.background = r.background;
        t.left = r.left;
        t.top = r.top;
        t.width = r.width;
        t.height = r.height;
        t.depth = float(r.depth);
        // Ids come from the resource unchanged, and the shared id counter is not moved.
        t.id = r.id;
        t.xscale = r.xscale;
        t.yscale = r.yscale;
        // The colour packs the blend in its low 24 bits and alpha in its top byte. For example,
        // 0x80FFFFFF gives blend 0xFFFFFF and alpha 128 / 255, about 0.502.
        t.blend = int32_t(r.colour & 0xFFFFFF);
        t.alpha = float(r.colour >> 24) / 255.0f;
        t.visible = 1;
    }
}

int32_t CRoom::AddTile(const RoomTile& tile) {
    if (m_tileCount >= m_tileCapacity) {
        // Grows ten slots at a time. The reallocation goes through the field pointer, so m_tiles
        // is updated in place.
        m_tileCapacity += 10;
        MemoryManager_ReAllocField((void**)&m_tiles, MemoryManager_ArraySize(size_t(m_tileCapacity), sizeof(RoomTile)),
                                   __FILE__, __LINE__);
    }
    int32_t index = m_tileCount++;
    m_tiles[index] = tile;
    // Any id in the tile passed in is replaced by a fresh one from the shared counter.
    m_tiles[index].id = ++g_tileIdCounter;
    m_lastTile = index;
    return index;
}

int32_t CRoom::FindTile(int32_t id) {
    // The cached index is range-checked and id-checked, because deletes shift tiles and can leave
    // it stale or past the end.
    if (m_lastTile >= 0 && m_lastTile < m_tileCount && m_tiles[m_lastTile].id == id) return m_lastTile;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].id == id) return m_lastTile = i;
    return -1;
}

int32_t CRoom::FindTileAt(int32_t x, int32_t y, bool foreground) {
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTile& t = m_tiles[i];
        // Foreground means negative depth and background means zero or more. The first match in
        // array order wins and is cached.
        if ((foreground ? t.depth < 0 : t.depth >= 0) && Holds(t, x, y, false)) return m_lastTile = i;
    }
    return -1;
}

int32_t CRoom::FindTileInLayer(float depth, float x, float y) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth && Holds(m_tiles[i], x, y, false)) return m_lastTile = i;
    return -1;
}

void CRoom::DeleteTile(int32_t index) {
    if (index < 0 || index >= m_tileCount) return;
    // The memmove keeps the remaining tiles in their depth order. m_lastTile is not adjusted, so
    // FindTile relies on its own id check.
    std::memmove(m_tiles + index, m_tiles + index + 1, sizeof(RoomTile) * size_t(m_tileCount - index - 1));
    if (--m_tileCount == 0) FreeTiles();
}

namespace {
// Keeps the tiles the test refuses, in order; frees the array when none is left.
template <typename F> void RemoveTiles(RoomTile* tiles, int32_t& count, F remove) {
    int32_t out = 0;
    for (int32_t i = 0; i < count; ++i)
        if (!remove(tiles[i])) tiles[out++] = tiles[i];
    count = out;
}
} // namespace

void CRoom::DeleteTilesAt(int32_t x, int32_t y, bool foreground) {
    RemoveTiles(m_tiles, m_tileCount, [&](const RoomTile& t) {
        // Unlike FindTileAt, depth 0 matches both foreground and background here, and the right
        // and bottom edges count as inside.
        return (foreground ? t.depth <= 0 : t.depth >= 0) && Holds(t, x, y, true);
    });
    if (m_tileCount == 0) FreeTiles();
}

void CRoom::DeleteTileLayer(float depth) {
    RemoveTiles(m_tiles, m_tileCount, [&](const RoomTile& t) { return t.depth == depth; });
    if (m_tileCount == 0) FreeTiles();
}

void CRoom::DeleteTilesInLayerAt(float depth, float x, float y) {
    RemoveTiles(m_tiles, m_tileCount, [&](const RoomTile& t) { return t.depth == depth && Holds(t, x, y, false); });
    if (m_tileCount == 0) FreeTiles();
}

void CRoom::HideTileLayer(float depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = 0;
}

void CRoom::ShowTileLayer(float depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = 1;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) {
            m_tiles[i].x += dx;
            m_tiles[i].y += dy;
        }
}

void CRoom::SetTileLayerDepth(float depth, float newDepth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].depth = newDepth;
}

// Unlike FreeTiles alone, this also resets the lookup cache.
void CRoom::ClearTiles() {
    FreeTiles();
    m_lastTile = -1;
}

void CRoom::SortTiles() {
    if (m_tileCount < 2) return;
    bool sorted = true;
    // Drawing expects non-increasing depth. An array already in that order returns without any
    // moves.
    for (int32_t i = 1; i < m_tileCount && sorted; ++i)
        sorted = !(m_tiles[i].depth > m_tiles[i - 1].depth);
    if (sorted) return;
    // A stable insertion sort that puts deeper tiles first and keeps tiles of equal depth in
    // order. For example, depths 0, 100, -10: at j = 1, 100 moves ahead of 0; at j = 2, -10 stays,
    // giving 100, 0, -10.
    for (int32_t j = 1; j < m_tileCount; ++j) {
        RoomTile t = m_tiles[j];
        int32_t i = j;
        for (; i > 0 && t.depth > m_tiles[i - 1].depth; --i)
            m_tiles[i] = m_tiles[i - 1];
        m_tiles[i] = t;
    }
}
