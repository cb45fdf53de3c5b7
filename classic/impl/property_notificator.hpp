#pragma once
// Where a property record reports its writes and asks whether its stored value counts.
#include <cstddef>

namespace orvanta {

// Stateless on purpose: a record holds only a pointer to it, and records never delete it
// (hence the protected, non-virtual destructor).
struct PropertyNotificator {
    // A driver write changed the stored value.
    virtual void propertyChanged(const char* name, std::size_t length) = 0;
    // The property was written, changed or not.
    virtual void propertyTouched(const char* name, std::size_t length) = 0;
    // Whether a read gives the stored value (true) or the default (false).
    virtual bool isPropertyTouched(const char* name, std::size_t length) = 0;

protected:
    ~PropertyNotificator() = default;
};

}  // namespace orvanta
