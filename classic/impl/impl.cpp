#include "classic/impl/impl.hpp"

#include <utility>

namespace {

std::shared_ptr<const classic_interface::Impl::PropertyCallback> held(classic_interface::Impl::PropertyCallback callback) {
    if (!callback) return nullptr;
    return std::make_shared<const classic_interface::Impl::PropertyCallback>(std::move(callback));
}

}  // namespace

void classic_interface::Impl::setPropertyChangedCallback(PropertyCallback callback) {
    propertyChangedCallback = held(std::move(callback));
}

void classic_interface::Impl::setPropertyTouchedCallback(PropertyCallback callback) {
    propertyTouchedCallback = held(std::move(callback));
}

void classic_interface::Impl::endMethodCall() {
    if (useDefaultPropertyIfNotSetByUser) touchedNames.clear();
}

void classic_interface::Impl::classic_notificator::propertyChanged(const char* name, std::size_t length) {
    // A copy of the pointer: the callback may replace itself while it runs.
    const auto callback = owner->propertyChangedCallback;
    if (callback) (*callback)(std::string(name, length));
}

void classic_interface::Impl::classic_notificator::propertyTouched(const char* name, std::size_t length) {
    const auto callback = owner->propertyTouchedCallback;
    if (callback) (*callback)(std::string(name, length));
    if (!owner->useDefaultPropertyIfNotSetByUser) return;
    const std::string_view key(name, length);
    if (!owner->touchedNames.contains(key)) owner->touchedNames.emplace(key);
}

bool classic_interface::Impl::classic_notificator::isPropertyTouched(const char* name, std::size_t length) {
    return !owner->useDefaultPropertyIfNotSetByUser || owner->touchedNames.contains(std::string_view(name, length));
}
