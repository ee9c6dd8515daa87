// The table of resources embedded in a Linux build of the library. Internal to
// platform/ and to the source that defines the table.
//
// The build generates that source from the image manifest (resources/,
// cmake/EmbedImages.cmake) and compiles it into the quenby_resources object
// library. Only the Linux findResource reads the table, so a program that never
// calls findResource needs none, and one that calls it without linking
// quenby_resources fails to link with an undefined reference to
// platform::embeddedResourceTable.
//
// The table is constant data, initialised before any code runs; it is read on
// any thread.
#pragma once

#include <cstddef>

namespace platform {

struct EmbeddedResource {
    int id;
    const char* type;
    const unsigned char* data;
    std::size_t size;
};

struct EmbeddedResourceTable {
    const EmbeddedResource* entries;
    std::size_t count;
};

extern const EmbeddedResourceTable embeddedResourceTable;

} // namespace platform
