/*
 * Linux needs no per-thread OLE setup, so both calls do no work.
 */
#include "platform/ole.h"

namespace platform {

bool initializeOle() noexcept {
    // True obliges callers to call uninitializeOle, which is harmless here.
    return true;
}

void uninitializeOle() noexcept {
}

} // namespace platform
