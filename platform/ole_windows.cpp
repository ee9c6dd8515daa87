#include "platform/ole.h"

#include <ole2.h>

namespace platform {

// OleInitialize answers S_FALSE when the thread had it already; that call too
// counts and must be balanced. A failure (RPC_E_CHANGED_MODE: the thread chose
// a multithreaded apartment) must not be.
bool initializeOle() noexcept {
    return SUCCEEDED(OleInitialize(nullptr));
}

void uninitializeOle() noexcept {
    OleUninitialize();
}

} // namespace platform
