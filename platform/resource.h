// Resources carried inside the plug-in library itself: the editor's images.
//
// A resource is found by its numeric id and its type name ("PNG"; a name of
// "#" and a number stands for a numbered type, as Windows writes them: "#2"
// for plain bitmaps). On Windows the resources are those of the library's own
// module (the handle stored by the load hook, platform/module.h), language
// 1033. Linux shared libraries carry no resources, so the files are embedded at
// build time as byte arrays in a table that the library links in (resources/);
// the lookup searches that table.
//
// The bytes stay valid as long as the library is loaded; nothing is copied or
// allocated. Threads: any.
#pragma once

#include <cstddef>

namespace platform {

struct ResourceBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    bool found() const { return data != nullptr; }
};

// The resource `id` of type `type`, or an empty ResourceBytes when the library
// has none.
ResourceBytes findResource(int id, const char* type) noexcept;

} // namespace platform
