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
    std::atomic<bool> done{false}; // decoded (or refused) by the worker: the result may be read
    bool taken = false;
};

// The worker reads only its pages' copies and writes only their results, each page's before its
// `done`; the main thread reads a page's result once that page is done, so it can make the first
// page's texture while the worker decodes the next.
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
    std::vector<const PageBytes*> chosen;
    for (int32_t i = 0; pages && i < count; ++i) {
        const PageBytes& page = pages[i];
        if (!IsPng(page.bytes, page.size)) continue;
        budget -= ClaimedBytes(page.bytes, page.size);
        if (budget < 0) break;
        chosen.push_back(&page);
    }
    if (chosen.empty()) return;
    a.pages = std::vector<Page>(chosen.size()); // made in place: a page's `done` cannot move
    for (size_t i = 0; i < chosen.size(); ++i)
        a.pages[i].bytes.assign(chosen[i]->bytes, chosen[i]->bytes + chosen[i]->size);
    try {
        a.worker = std::thread([&a] {
            for (Page& p : a.pages) {
                if (a.stop.load()) break;
                p.result = Image_ReadPNG(p.bytes.data(), p.bytes.size(), PngMallocBlocks, &p.image);
                p.done.store(true, std::memory_order_release);
                p.done.notify_one();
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
    found->done.wait(false, std::memory_order_acquire); // the worker stops early only when dropped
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
