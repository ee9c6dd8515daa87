/*
 * Gives EffectProperty its constructor and its version query, each of which first emits a step
 * trace. The query packs major, minor and revision into one decimal number, leaving two decimal
 * places each for minor and revision. It computes in unsigned 32-bit arithmetic and then turns the
 * result back into the signed type the host expects.
 */
#include "framework/effectproperty.h"

#include "framework/pluginadapter_sites.h"
#include "framework/trace.h"

namespace spl {

EffectProperty::EffectProperty() {
    traceStep("EffectProperty::EffectProperty()", sites::kPluginAdapterUnit,
              sites::kEffectPropertyTrace);
}

int32_t EffectProperty::getPluginVersionVST() const {
    traceStep("EffectProperty::getPluginVersionVST()", sites::kPluginAdapterUnit,
              sites::kGetPluginVersionTrace);
    // Unsigned arithmetic wraps where signed overflow would be undefined.
    const uint32_t version =
        (static_cast<uint32_t>(majorVersion) * 100u + static_cast<uint32_t>(minorVersion)) * 100u +
        static_cast<uint32_t>(revision);
    // For example, 2.10.5 gives (2 * 100 + 10) * 100 + 5 = 21005.
    return static_cast<int32_t>(version);
}

} // namespace spl
