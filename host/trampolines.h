// The C entry points stored in an AEffect record.
#pragma once

#include "host/aeffect.h"

namespace host {

// Writes the six trampolines into the record. Each fetches the AudioEffect
// from the record's `object` field and calls its virtual operation of the
// same name. A null record or object answers 0 and does nothing, and no
// exception ever leaves a trampoline: the host is C code and cannot unwind.
// The dispatcher trampoline destroys the effect after effClose and answers 1.
// Each is a host entry (QUENBY_HOST_ENTRY): C convention, stack realigned.
void installTrampolines(AEffect& record) noexcept;

} // namespace host
