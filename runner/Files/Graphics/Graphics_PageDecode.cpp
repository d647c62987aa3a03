// Graphics_PageDecode: the worker that decodes texture pages ahead of the load.
#include "Files/Graphics/Graphics_PageDecode.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {
struct Page {
    std::vector<uint8_t> bytes; // the worker's copy
    PngResult result = PngResult::Failed;
    PngImage image = {};
    bool done = false; // decoded (or refused) by the worker
    bool taken = false;
};

// The worker reads only its pages' copies and writes only their results; the main thread reads
// a result after joining it.
struct Ahead {
    std::vector<Page> pages;
    std::thread worker;
    std::atomic<bool> stop{false};

    void Drop() {
        stop.store(true);
        if (worker.joinable()) worker.join();
        for (Page& p : pages) std::free(p.image.pixels);
        pages.clear();
        stop.store(false);
    }
    // A program that ends (std::exit) while the worker runs waits for it.
    ~Ahead() { Drop(); }
};
Ahead g_ahead;

bool IsPng(const uint8_t* bytes, int32_t size) {
    return bytes && size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The pixel bytes the page's header claims (width and height, big-endian, at 16 and 20).
int64_t ClaimedBytes(const uint8_t* bytes, int32_t size) {
    if (size < 24) return 0;
    auto word = [&](int32_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    return int64_t(word(16)) * int64_t(word(20)) * 4;
}
} // namespace

void PageDecode_Start(const PageBytes* pages, int32_t count) {
    Ahead& a = g_ahead;
    a.Drop();
    int64_t budget = kPageDecodeBudget;
    for (int32_t i = 0; pages && i < count; ++i) {
        const PageBytes& page = pages[i];
        if (!IsPng(page.bytes, page.size)) continue;
        budget -= ClaimedBytes(page.bytes, page.size);
        if (budget < 0) break;
        a.pages.emplace_back();
        a.pages.back().bytes.assign(page.bytes, page.bytes + page.size);
    }
    if (a.pages.empty()) return;
    try {
        a.worker = std::thread([&a] {
            for (Page& p : a.pages) {
                if (a.stop.load()) break;
                p.result = Image_ReadPNG(p.bytes.data(), p.bytes.size(), PngMallocBlocks, &p.image);
                p.done = true;
            }
        });
    } catch (const std::system_error&) {
        a.pages.clear(); // no thread: the load decodes every page
    }
}

bool PageDecode_Pending() { return !g_ahead.pages.empty(); }

bool PageDecode_Take(const uint8_t* bytes, int32_t size, PngResult* result, PngImage* image) {
    Ahead& a = g_ahead;
    if (!bytes || size <= 0) return false;
    Page* found = nullptr;
    for (Page& p : a.pages)
        if (!p.taken && p.bytes.size() == size_t(size) && std::memcmp(p.bytes.data(), bytes, size_t(size)) == 0) {
            found = &p;
            break;
        }
    if (!found) return false;
    if (a.worker.joinable()) a.worker.join();
    if (!found->done) return false;
    *result = found->result;
    *image = found->image;
    found->image = {};
    found->taken = true;
    bool all = true;
    for (const Page& p : a.pages) all = all && p.taken;
    if (all) a.Drop();
    return true;
}

void PageDecode_Drop() { g_ahead.Drop(); }
