/*
 * Scope guards that save one field of the implementation object on construction and write it back
 * on destruction, so the object must outlive them.
 */
#include "classic/binding_access.hpp"

#include <utility>

classic_interface::BindingAccess::TouchedCallbackKept::TouchedCallbackKept(classic_interface& object) noexcept
    : impl(*object.impl), kept(impl.propertyTouchedCallback) {}

classic_interface::BindingAccess::TouchedCallbackKept::~TouchedCallbackKept() {
    impl.propertyTouchedCallback = std::move(kept);
}

classic_interface::BindingAccess::TrackingHeldOff::TrackingHeldOff(classic_interface& object) noexcept
    : impl(*object.impl), tracking(impl.useDefaultPropertyIfNotSetByUser) {
    // Cleared only after the initializer has saved the old setting.
    impl.useDefaultPropertyIfNotSetByUser = false;
}

classic_interface::BindingAccess::TrackingHeldOff::~TrackingHeldOff() {
    impl.useDefaultPropertyIfNotSetByUser = tracking;
}
