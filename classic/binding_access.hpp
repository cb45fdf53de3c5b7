#pragma once
// The bindings' way past the exported class's public face, inside the library only.
//
// The JSON-RPC binding replaces the property-touched callback while an operation with named
// parameters runs, and gives the host's callback back afterwards; it reads that operation's
// outputs as stored, while property tracking would answer defaults for them.
#include <memory>

#include "classic/classic_interface.h"
#include "classic/impl/impl.hpp"

class classic_interface::BindingAccess {
public:
    using HeldCallback = std::shared_ptr<const Impl::PropertyCallback>;

    // Keeps the touched callback the object holds (none included) and puts it back when it
    // goes, whatever was installed in between. Neither end allocates or throws.
    class TouchedCallbackKept {
    public:
        explicit TouchedCallbackKept(classic_interface& object) noexcept;
        ~TouchedCallbackKept();
        TouchedCallbackKept(const TouchedCallbackKept&) = delete;
        TouchedCallbackKept& operator=(const TouchedCallbackKept&) = delete;

    private:
        Impl& impl;
        HeldCallback kept;
    };

    // Property tracking off for its lifetime, so reads give the stored values; the setting
    // found is put back.
    class TrackingHeldOff {
    public:
        explicit TrackingHeldOff(classic_interface& object) noexcept;
        ~TrackingHeldOff();
        TrackingHeldOff(const TrackingHeldOff&) = delete;
        TrackingHeldOff& operator=(const TrackingHeldOff&) = delete;

    private:
        Impl& impl;
        bool tracking;
    };
};
