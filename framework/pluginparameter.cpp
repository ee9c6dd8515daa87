/*
 * Every reader goes through checkedCount first, so a values/texts length mismatch raises the
 * assertion error before anything is indexed. getCurrentValue and getDisplayText derive one index
 * from the stored normalised value and use it for both lists, so the value and its text always
 * agree.
 */
#include "framework/pluginparameter.h"

#include "framework/pluginadapter_sites.h"
#include "spl/error.h"

namespace spl {

namespace {

// getDisplayText returns this by reference when there is no list, so it must outlive every caller;
// a namespace-scope constant does.
const std::string kNoDisplayText{"error"};

} // namespace

std::size_t PluginParameter::checkedCount() const {
    if (values.size() != texts.size())
        raiseError(kAssertionError, sites::kPluginAdapterUnit, sites::kParameterListLengthCheck);
    return values.size();
}

std::size_t PluginParameter::getValueCount() const {
    return checkedCount();
}

bool PluginParameter::hasValueList() const {
    return checkedCount() >= 2;
}

int32_t PluginParameter::getStepCount() const {
    const std::size_t count = checkedCount();
    // Five entries give four steps; zero or one entry still reports 1 step.
    return count < 2 ? 1 : static_cast<int32_t>(count - 1);
}

int32_t PluginParameter::getCurrentIndex() const {
    const std::size_t count = checkedCount();
    if (count < 2)
        return 0;
    const double position =
        static_cast<float>(count - 1) * normalizedValue.load(std::memory_order_relaxed);
    // Truncation, not rounding. The bounds also keep a value outside [0, 1] (or
    // NaN) that was stored directly from indexing past the lists.
    if (!(position > 0.0))
        return 0;
    const auto last = static_cast<int64_t>(count - 1);
    // Clamping keeps the index inside the lists: with n = 5, a stored 0.6 gives position 2.4 and
    // index 2, while a stored 1.5 gives position 6.0, clamped to index 4.
    const auto index =
        position >= static_cast<double>(last) ? last : static_cast<int64_t>(position);
    return static_cast<int32_t>(index);
}

double PluginParameter::getCurrentValue() const {
    if (!hasValueList())
        return 0.0;
    return values[static_cast<std::size_t>(getCurrentIndex())];
}

double PluginParameter::getNormalizedValue() const {
    if (!hasValueList())
        return 0.0;
    return normalizedValue.load(std::memory_order_relaxed);
}

const std::string& PluginParameter::getDisplayText() const {
    if (!hasValueList())
        return kNoDisplayText;
    return texts[static_cast<std::size_t>(getCurrentIndex())];
}

} // namespace spl
