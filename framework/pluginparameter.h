// One automatable parameter: a discrete list of values, a display text for each,
// and the normalised value the host sees.
//
// The host sets a continuous normalised value in [0, 1]; it is stored as set
// (never snapped) and mapped onto the list only when the current index, value or
// text is read. The first entry belongs to 0.0, the last to 1.0: with s = n - 1
// steps, index = trunc(float(s) * normalizedValue), so index k covers
// [k / s, (k + 1) / s) and only exactly 1.0 selects the last entry.
//
// Invariants: values and texts have the same length n (every reading operation
// checks it and fails with "assertion error (at pluginadapter, 62) "); with n < 2
// the readers answer fixed fallbacks (index 0, value 0.0, text "error"). The
// effect fills name, label, values and texts once during construction; after that
// only normalizedValue changes.
//
// Threads: normalizedValue is written by the host's parameter thread and read by
// the audio thread; it is atomic with relaxed order, a reader sees the old or the
// new value. The lists are read-only after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace spl {

class PluginParameter {
public:
    PluginParameter() = default;
    virtual ~PluginParameter() = default;
    PluginParameter(const PluginParameter&) = delete;
    PluginParameter& operator=(const PluginParameter&) = delete;

    std::atomic<double> normalizedValue{0.0};
    std::string name{"undef"};
    std::string label{"undef"};
    std::vector<double> values;
    std::vector<std::string> texts;

    std::size_t getValueCount() const;
    bool hasValueList() const;
    int32_t getStepCount() const;
    int32_t getCurrentIndex() const;
    double getCurrentValue() const;
    double getNormalizedValue() const;
    const std::string& getDisplayText() const;

private:
    // Fails unless values and texts have the same length; returns that length.
    std::size_t checkedCount() const;
};

} // namespace spl
