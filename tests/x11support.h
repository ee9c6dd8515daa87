// What the X11 window tests share besides their server (xvfb.h): the child
// windows of a window, and the count of the process's open file descriptors
// (a display connection left open shows there). Include it after every other
// header: it brings Xlib, whose macros (None, Bool, Status) break other headers.
#pragma once

#include <dirent.h>

#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>

namespace x11support {

inline std::vector<Window> childrenOf(Display* display, Window parent) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count)) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

inline int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

} // namespace x11support
