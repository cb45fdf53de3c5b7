// The two receivers a C caller gives: the process's log lines and an object's changed
// properties.
#include <atomic>
#include <functional>
#include <string>

#include "bindings/c/c_functions.hpp"

namespace {

// Read once per log line, on whichever thread logs, while another thread may replace it.
std::atomic<classic_log_callback> cLogCallback{nullptr};

// What the exported class holds as its one log receiver: it passes each line on to the C
// receiver of the moment, so that a C caller can replace or silence it at any time.
void logCallbackTrampoline(const std::string& line) {
    const classic_log_callback callback = cLogCallback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(line.data(), line.size());
}

// The property-changed receiver of one object: the C function and the handle as the caller gave
// it, handed back with every notice.
struct propertyChangedAdapter {
    void** handle;
    classic_property_changed_callback callback;

    void operator()(const std::string& name) const { callback(handle, name.data(), name.size()); }
};

}  // namespace

extern "C" void setLogCallback(classic_log_callback callback) noexcept {
    cLogCallback.store(callback, std::memory_order_release);
    // Only the process's first registration counts; every later one is the same function.
    classic_interface::setLogCallback(&logCallbackTrampoline);
}

extern "C" void setPropertyChangedCallback(void** handle, classic_property_changed_callback callback) noexcept {
    c_binding::guarded<bool>(handle, "setPropertyChangedCallback", [&](classic_interface& object) {
        // An empty function removes the object's receiver.
        object.setPropertyChangedCallback(callback == nullptr ? std::function<void(const std::string&)>()
                                                              : propertyChangedAdapter{handle, callback});
        return true;
    });
}
