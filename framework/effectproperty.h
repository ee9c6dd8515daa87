// EffectProperty: the identity an effect shows the host — version and names.
//
// The concrete effect's constructor assigns the public fields directly. Names are
// answered to the host cut to the interface limits (32 characters for the effect
// name, 64 for vendor and product; AbstractAudioEffect does the cutting).
// Construction and every version query emit a step trace (framework/trace.h).
//
// Threads: written only during the effect's construction, then read-only.
#pragma once

#include <cstdint>
#include <string>

namespace spl {

class EffectProperty {
public:
    EffectProperty();
    virtual ~EffectProperty() = default;

    int32_t majorVersion = 1;
    int32_t minorVersion = 0;
    int32_t revision = 0;
    std::string effectName{"undef"};
    std::string vendorName{"undef"};
    std::string productName{"undef"};

    // (major * 100 + minor) * 100 + revision: 1.2.2 gives 10202. No range check;
    // out-of-range versions wrap around in 32 bits.
    int32_t getPluginVersionVST() const;
};

} // namespace spl
