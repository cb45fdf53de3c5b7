/*
 * Copies the target record, writes the source's stored value over it, and on destruction writes
 * the kept value back, turning an exception from that write into a log line.
 */
#include "classic/impl/property_override.hpp"

#include <exception>
#include <string>

#include "tools/log/logger.hpp"

namespace {

void logFailedRestore(std::string_view name, const char* what) noexcept {
    try {
        ventrix::getLogger("PropertyOverride")->error("restoring {} failed: {}", name, what);
    } catch (...) {
        // Nothing is left to report it with.
    }
}

}  // namespace

// The copy is made before the body writes, so it holds the value to restore.
PropertyOverride::PropertyOverride(Property<std::int32_t>& target, const Property<std::int32_t>& source)
    : target_(target), kept_(target) {
    if (&source != &target) target_.set(source.storedValue());
}

PropertyOverride::~PropertyOverride() {
    try {
        target_.set(kept_.storedValue());
    } catch (const std::exception& e) {
        logFailedRestore(target_.name(), e.what());
    } catch (...) {
        logFailedRestore(target_.name(), "an exception of unknown type");
    }
}
