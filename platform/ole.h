// Per-thread initialisation of the Windows object linking and embedding
// (OLE) services, which a window's drag-and-drop support needs. Other
// systems have no counterpart: there both calls do nothing and
// initializeOle reports success.
//
// initializeOle returns true when the calling thread must later balance it
// with uninitializeOle (on the same thread); false when initialisation failed
// and nothing must be balanced. Threads: any; the state is the calling
// thread's.
#pragma once

namespace platform {

bool initializeOle() noexcept;
void uninitializeOle() noexcept;

} // namespace platform
