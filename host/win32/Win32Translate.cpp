// Win32Translate: input events turned into window messages (see Win32Translate.h).
#include "win32/Win32Translate.h"

namespace host {
namespace {

// Keys by USB HID usage: virtual-key code, set-1 scan code, extended flag. Letters, digits
// and punctuation are looked up by the layout's character first (below).
struct KeyRow {
    uint32_t usage;
    int vk;
    uint32_t scan;
    bool extended;
};
// Searched front to back by usage and the first match wins; the left and right Ctrl, Shift and Alt
// rows share a virtual-key code and differ only by scan code or extended flag.
constexpr KeyRow kKeys[] = {
    {0x28, VK_RETURN, 0x1C, false}, {0x29, VK_ESCAPE, 0x01, false}, {0x2A, VK_BACK, 0x0E, false},
    {0x2B, VK_TAB, 0x0F, false},    {0x2C, 32, 0x39, false},        {0x2D, 189, 0x0C, false},
    {0x2E, 187, 0x0D, false},       {0x2F, 219, 0x1A, false},       {0x30, 221, 0x1B, false},
    {0x31, 220, 0x2B, false},       {0x32, 220, 0x2B, false},       {0x33, 186, 0x27, false},
    {0x34, 222, 0x28, false},       {0x35, 192, 0x29, false},       {0x36, 188, 0x33, false},
    {0x37, 190, 0x34, false},       {0x38, 191, 0x35, false},       {0x39, VK_CAPITAL, 0x3A, false},
    {0x46, 44, 0x37, true},         {0x47, 145, 0x46, false},       {0x48, 19, 0x45, false},
    {0x49, 45, 0x52, true},         {0x4A, 36, 0x47, true},         {0x4B, 33, 0x49, true},
    {0x4C, 46, 0x53, true},         {0x4D, 35, 0x4F, true},         {0x4E, 34, 0x51, true},
    {0x4F, 39, 0x4D, true},         {0x50, 37, 0x4B, true},         {0x51, 40, 0x50, true},
    {0x52, 38, 0x48, true},         {0x53, VK_NUMLOCK, 0x45, true}, {0x54, 111, 0x35, true},
    {0x55, 106, 0x37, false},       {0x56, 109, 0x4A, false},       {0x57, 107, 0x4E, false},
    {0x58, VK_RETURN, 0x1C, true},  {0x64, 226, 0x56, false},       {0x65, 93, 0x5D, true},
    {0xE0, VK_CONTROL, 0x1D, false}, {0xE1, VK_SHIFT, 0x2A, false}, {0xE2, VK_MENU, 0x38, false},
    {0xE3, 91, 0x5B, true},         {0xE4, VK_CONTROL, 0x1D, true}, {0xE5, VK_SHIFT, 0x36, false},
    {0xE6, VK_MENU, 0x38, true},    {0xE7, 92, 0x5C, true},
};

// The keypad's digit keys 1..9, 0 and the decimal point (usages 0x59..0x63): the digit codes
// with Num Lock on and Shift up, else the navigation codes; never extended.
constexpr uint32_t kPadScan[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
// Indexed by usage - 0x59, the same index as kPadScan; e.g. usage 0x5D (index 4) gives 101 with
// Num Lock on and Shift up, else 12, both with scan 0x4C.
constexpr int kPadDigit[] = {97, 98, 99, 100, 101, 102, 103, 104, 105, 96, 110};
constexpr int kPadNavigation[] = {35, 40, 34, 37, 12, 39, 36, 38, 33, 45, 46};

// US punctuation by character.
constexpr struct {
    char c;
    int vk;
} kPunct[] = {{';', 186}, {'=', 187}, {',', 188}, {'-', 189}, {'.', 190}, {'/', 191},
              {'`', 192}, {'[', 219}, {'\\', 220}, {']', 221}, {'\'', 222}};

// Set-1 scan codes of the letter and digit positions (usages 4..0x27).
constexpr uint8_t kLetterScan[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by usage - 0x1E; usage 0x27 is the zero key, so index 9 holds its scan code.
constexpr uint8_t kDigitScan[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};

// Builds the lParam of a key message: a repeat count of 1 in the low bits, the scan byte at bit
// 16, the extended flag at bit 24, the Alt context at bit 29, bit 30 set for repeats and releases,
// and bit 31 set for releases; e.g. scan 0x1C, extended, released gives 0xC11C0001.
LPARAM KeyBits(const KeyCode& k, bool alt, bool repeat, bool up) {
    uint64_t l = 1 | (uint64_t(k.scan & 0xFF) << 16);
    if (k.extended) l |= 1u << 24;
    if (alt) l |= 1u << 29;
    if (repeat || up) l |= 1u << 30;
    if (up) l |= 1u << 31;
    return LPARAM(l);
}

// UTF-8 to code points; a broken sequence gives U+FFFD and skips one byte.
template <class F> void EachCodePoint(const std::string& s, F f) {
    size_t i = 0;
    while (i < s.size()) {
        uint8_t b = uint8_t(s[i]);
        uint32_t cp = 0xFFFD;
        // n is the sequence length read from the lead byte, 0 for a continuation byte or a lead of
        // 0xF8 and above; both that and a sequence cut off by the end of the string give U+FFFD
        // and advance one byte.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 1) cp = b;
        else if (n && i + n <= s.size()) {
            // Keeps the lead byte's payload bits (5, 4 or 3 for n of 2, 3, 4); e.g. C3 A9 gives
            // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            cp = b & (0x7F >> n);
            for (size_t j = 1; j < n; ++j) {
                uint8_t c = uint8_t(s[i + j]);
                // A byte that is not a continuation ends the sequence after one byte, so decoding
                // resumes at that byte, which may itself start a character.
                if ((c & 0xC0) != 0x80) {
                    cp = 0xFFFD;
                    n = 1;
                    break;
                }
                cp = (cp << 6) | (c & 0x3F);
            }
        } else n = 1;
        i += n;
        f(cp);
    }
}

void Push(std::vector<Message>& out, HWND w, uint32_t m, WPARAM wp, LPARAM lp) { out.push_back(Message{w, m, wp, lp}); }

} // namespace

// Checks the layout's character before the key's position: a Latin letter takes its virtual-key
// code from the character and its scan code from the position when that position is a letter, else
// scan 0; digits need both the character and the position to be digits. Unknown usages give an
// empty KeyCode, which Translate_Event drops.
KeyCode Translate_Key(uint32_t usage, uint32_t keycode, uint32_t mods) {
    if (keycode >= 'a' && keycode <= 'z') {
        uint32_t at = usage >= 4 && usage <= 0x1D ? kLetterScan[usage - 4] : 0;
        return KeyCode{int('A' + keycode - 'a'), at, false};
    }
    if (keycode >= '0' && keycode <= '9' && usage >= 0x1E && usage <= 0x27)
        return KeyCode{int(keycode), kDigitScan[usage - 0x1E], false};
    // Punctuation keys take the virtual-key code of the character they type but the scan code of
    // their own position from kKeys.
    if (usage >= 0x2D && usage <= 0x38)
        for (const auto& p : kPunct)
            if (keycode == uint32_t(uint8_t(p.c)))
                for (const KeyRow& r : kKeys)
                    if (r.usage == usage) return KeyCode{p.vk, r.scan, false};
    // By position: letters and digits of layouts whose characters are not Latin.
    if (usage >= 4 && usage <= 0x1D) return KeyCode{int('A' + usage - 4), kLetterScan[usage - 4], false};
    if (usage >= 0x1E && usage <= 0x26) return KeyCode{int('1' + usage - 0x1E), kDigitScan[usage - 0x1E], false};
    if (usage == 0x27) return KeyCode{'0', 0x0B, false};
    if (usage >= 0x3A && usage <= 0x45) { // F1..F12
        uint32_t n = usage - 0x3A;
        // F1..F10 have scan codes 0x3B..0x44 and F11, F12 have 0x57, 0x58; e.g. usage 0x44 gives n
        // 10, vk 122, scan 0x57.
        return KeyCode{int(112 + n), n < 10 ? 0x3B + n : 0x57 + (n - 10), false};
    }
    if (usage >= 0x68 && usage <= 0x73) return KeyCode{int(124 + usage - 0x68), 0x64 + (usage - 0x68), false}; // F13..F24
    if (usage >= 0x59 && usage <= 0x63) {
        size_t i = usage - 0x59;
        // Shift turns the keypad to navigation codes even with Num Lock on.
        bool digits = (mods & KMOD_NUM) && !(mods & (KMOD_LSHIFT | KMOD_RSHIFT));
        return KeyCode{digits ? kPadDigit[i] : kPadNavigation[i], kPadScan[i], false};
    }
    // Only this table lookup can give an extended key.
    for (const KeyRow& r : kKeys)
        if (r.usage == usage) return KeyCode{r.vk, r.scan, r.extended};
    return KeyCode{};
}

// Appends the messages for one event, all addressed to w except the quit message; state carries
// across events whether focus was last lost to one of the program's own windows.
void Translate_Event(const InputEvent& e, HWND w, TranslateState& state, std::vector<Message>& out) {
    bool ctrl = e.mods & (KMOD_LCTRL | KMOD_RCTRL);
    bool alt = e.mods & (KMOD_LALT | KMOD_RALT);
    switch (e.kind) {
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
        KeyCode k = Translate_Key(e.usage, e.keycode, e.mods);
        if (k.vk == 0) return;
        bool up = e.kind == InputEvent::KeyUp;
        // Alt without Ctrl (AltGr is Ctrl+Alt to the system), the Alt key itself and F10 are
        // system keys.
        bool sys = (alt && !ctrl) || k.vk == VK_MENU || k.vk == VK_F10;
        uint32_t m = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
        // The Alt context bit follows the same rule as sys, so AltGr keystrokes come as plain key
        // messages without it.
        Push(out, w, m, WPARAM(k.vk), KeyBits(k, alt && !ctrl, e.repeat, up));
        return;
    }
    case InputEvent::Text: {
        // Only the left Alt makes a system character.
        bool sys = (e.mods & KMOD_LALT) && !ctrl;
        uint32_t m = sys ? WM_SYSCHAR : WM_CHAR;
        EachCodePoint(e.text, [&](uint32_t cp) {
            if (cp < 32) return; // control characters come from their key-downs
            // Code points above U+FFFF go out as a UTF-16 surrogate pair; e.g. U+1F600 gives
            // 0xF600, then 0xD83D and 0xDE00.
            if (cp > 0xFFFF) {
                cp -= 0x10000;
                Push(out, w, m, 0xD800 + (cp >> 10), 1);
                Push(out, w, m, 0xDC00 + (cp & 0x3FF), 1);
            } else
                Push(out, w, m, cp, 1);
        });
        return;
    }
    case InputEvent::MouseMove: {
        // Each move is preceded by a cursor-setting message whose lParam holds the client-area hit
        // code in the low word and the move message in the high word.
        Push(out, w, WM_SETCURSOR, 0, LPARAM(HTCLIENT | (uint32_t(WM_MOUSEMOVE) << 16)));
        // Both words keep their bits; the procedure reads them back as signed 16-bit values.
        Push(out, w, WM_MOUSEMOVE, 0, LPARAM((uint32_t(e.x) & 0xFFFF) | ((uint32_t(e.y) & 0xFFFF) << 16)));
        return;
    }
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp: {
        bool up = e.kind == InputEvent::ButtonUp;
        uint32_t m = 0;
        switch (e.button) {
        case 1: m = up ? WM_LBUTTONUP : WM_LBUTTONDOWN; break;
        case 2: m = up ? WM_MBUTTONUP : WM_MBUTTONDOWN; break;
        case 3: m = up ? WM_RBUTTONUP : WM_RBUTTONDOWN; break;
        case 4:
        // Both side buttons map to the same pair of messages, and wParam stays 0 for every button.
        case 5: m = up ? WM_XBUTTONUP : WM_XBUTTONDOWN; break;
        default: return;
        }
        Push(out, w, m, 0, LPARAM((uint32_t(e.x) & 0xFFFF) | ((uint32_t(e.y) & 0xFFFF) << 16)));
        return;
    }
    case InputEvent::Wheel: {
        if (e.wheel == 0) return;
        // One step becomes 120 in the high word of wParam, clamped to 16 bits; e.g. -1 gives -120,
        // word 0xFF88, wParam 0xFF880000, and 300 is held at 32767.
        int32_t delta = e.wheel * 120;
        if (delta > 32767) delta = 32767;
        if (delta < -32768) delta = -32768;
        Push(out, w, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16), 0);
        return;
    }
    case InputEvent::FocusLost: {
        // When focus goes to one of the program's own windows, no application deactivation is
        // sent, and the flag makes the next FocusGained skip the reactivation, so switching to a
        // dialog looks like one continuous activation.
        bool own = state.ownWindowQuery && state.ownWindowQuery();
        state.focusLostToOwn = own;
        // lParam: the window being activated; ours stands for any of our dialogs.
        Push(out, w, WM_ACTIVATE, WA_INACTIVE, own ? LPARAM(1) : 0);
        if (!own) Push(out, w, WM_ACTIVATEAPP, 0, 0);
        Push(out, w, WM_KILLFOCUS, 0, 0);
        return;
    }
    case InputEvent::FocusGained:
        if (!state.focusLostToOwn) Push(out, w, WM_ACTIVATEAPP, 1, 0);
        // Cleared on every gain so that a later real loss and regain sends the application
        // activation again.
        state.focusLostToOwn = false;
        Push(out, w, WM_ACTIVATE, WA_ACTIVE, 0);
        Push(out, w, WM_SETFOCUS, 0, 0);
        return;
    case InputEvent::Close: Push(out, w, WM_CLOSE, 0, 0); return;
    case InputEvent::SizeChanged:
        Push(out, w, WM_SIZE, 0, LPARAM((uint32_t(e.x) & 0xFFFF) | ((uint32_t(e.y) & 0xFFFF) << 16)));
        return;
    // Sent with a null window whatever w is.
    case InputEvent::Quit: Push(out, nullptr, WM_QUIT, 0, 0); return;
    }
}

// Makes the character message a key-down implies, since Text drops code points below 32: Back 8,
// Tab 9, Return 13, Escape 27, and with ctrl but no Alt context a letter gives 1..26 (C gives 3).
// It returns false for other messages and keys; the result keeps the key's window and lParam, and
// the Alt bit selects the system character message.
bool Translate_KeyChar(const Message& k, bool ctrl, Message& out) {
    if (k.message != WM_KEYDOWN && k.message != WM_SYSKEYDOWN) return false;
    bool alt = (uint64_t(k.lParam) >> 29) & 1;
    WPARAM c = 0;
    switch (k.wParam) {
    case VK_BACK: c = 8; break;
    case VK_TAB: c = 9; break;
    case VK_RETURN: c = 13; break;
    case VK_ESCAPE: c = 27; break;
    default:
        if (ctrl && !alt && k.wParam >= 'A' && k.wParam <= 'Z') c = k.wParam - 'A' + 1;
        break;
    }
    if (!c) return false;
    out = Message{k.window, alt ? WM_SYSCHAR : WM_CHAR, c, k.lParam};
    return true;
}

} // namespace host
