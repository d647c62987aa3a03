// The program's window read from the X server, for the tests that compare it with reference
// pictures.
#pragma once
#include "Reference_Picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace itest {
// The window's pixels as the X server has them; empty when they cannot be read.
inline Picture Grab(unsigned long window) {
    Picture p;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return p;
    XWindowAttributes a = {};
    if (XGetWindowAttributes(display, window, &a)) {
        if (XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
            p.w = a.width, p.h = a.height;
            p.bgra.resize(size_t(p.w) * size_t(p.h) * 4);
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    unsigned long c = XGetPixel(image, x, y);
                    uint8_t* o = &p.bgra[(size_t(y) * size_t(p.w) + size_t(x)) * 4];
                    o[0] = uint8_t(c), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c >> 16), o[3] = 0xFF;
                }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return p;
}
} // namespace itest
