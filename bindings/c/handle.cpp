// The handle: a cell from the C heap that holds the address of one classic_interface object.
#include <cstdlib>
#include <new>
#include <string>

#include "bindings/c/c_functions.hpp"

extern "C" void** c_classic_init(const char* name) noexcept {
    auto** cell = static_cast<void**>(std::malloc(sizeof(void*)));
    if (cell == nullptr) return nullptr;
    try {
        *cell = name == nullptr ? new classic_interface() : new classic_interface(std::string(name));
        return cell;
    } catch (const std::exception& e) {
        c_binding::reportFailure("c_classic_init", e.what());
    } catch (...) {
        c_binding::reportFailure("c_classic_init", "unknown exception");
    }
    std::free(cell);
    return nullptr;
}

extern "C" void c_classic_deinit(void** handle) noexcept {
    if (handle == nullptr) return;
    // The destructor stops the OFD sender and closes the connection; none of it throws out.
    delete c_binding::objectOf(handle);
    std::free(handle);
}
