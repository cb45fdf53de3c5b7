#pragma once
// The implementation object of the classic interface: one record per property of the
// catalogue, the notificator that turns their writes into the application's callbacks, and
// the touched set that decides, while tracking is on, whether a read gives the stored value.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/settings.hpp"
#include "classic/classic_interface.h"
#include "classic/impl/property.hpp"

class classic_interface::Impl {
public:
    using PropertyCallback = std::function<void(const std::string& name)>;

    Impl() = default;
    // Every record points at this object's notificator.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // An empty function removes the callback. Replacing or removing a callback from inside a
    // callback is safe: the running call finishes on the function it started with.
    void setPropertyChangedCallback(PropertyCallback callback);
    void setPropertyTouchedCallback(PropertyCallback callback);

    // The end of every operation: while tracking is on the touched set is emptied, so every
    // property reads as its default until it is written again.
    void endMethodCall();

    // Reports of the records, forwarded to the application's callbacks.
    struct classic_notificator final : orvanta::PropertyNotificator {
        explicit classic_notificator(Impl* owner) : owner(owner) {}
        void propertyChanged(const char* name, std::size_t length) override;
        void propertyTouched(const char* name, std::size_t length) override;
        bool isPropertyTouched(const char* name, std::size_t length) override;

        Impl* owner;
    };

    // Looks names up by view, so a read while tracking is on allocates nothing.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };

    // Names written since the last operation ended; grows only while tracking is on.
    std::unordered_set<std::string, NameHash, std::equal_to<>> touchedNames;
    // Held by shared pointer so that a callback replaced while it runs stays alive until it
    // returns.
    std::shared_ptr<const PropertyCallback> propertyChangedCallback;
    std::shared_ptr<const PropertyCallback> propertyTouchedCallback;
    // Touched tracking, switched by the device function "use default property if not set by
    // user".
    bool useDefaultPropertyIfNotSetByUser = false;

    // Built before every record, which keeps its address.
    classic_notificator notificator{this};

#include "catalogue/impl_records.inc"

#include "catalogue/impl_accessors.inc"
};
