#pragma once
// One typed property of the classic model: its name, stored value and default, and the
// notificator its writes are reported to.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classic/impl/property_notificator.hpp"

template <typename T>
class Property {
public:
    // `name` is static text and is not copied. Without a notificator the record is a plain
    // value holder: reads give the stored value and writes report nothing.
    Property(const char* name, orvanta::PropertyNotificator* notificator, T defaultValue)
        : name_(name),
          nameLength_(std::char_traits<char>::length(name)),
          notificator_(notificator),
          value_(defaultValue),
          defaultValue_(std::move(defaultValue)) {}

    // A full copy (name, notificator, value, default), as a scoped override keeps one.
    Property(const Property&) = default;

    // A driver write of the other record's stored value; name, notificator and default stay.
    Property& operator=(const Property& other) {
        if (this != &other) set(other.value_);
        return *this;
    }

    // The effective value: the stored one while the notificator counts it as touched, else
    // the default.
    const T& get() const {
        if (notificator_ == nullptr || notificator_->isPropertyTouched(name_, nameLength_)) return value_;
        return defaultValue_;
    }

    std::string_view name() const { return {name_, nameLength_}; }
    const T& storedValue() const { return value_; }
    const T& defaultValue() const { return defaultValue_; }

    // The driver's write: a change is reported, and every write touches.
    Property& set(const T& value) {
        if (differs(value)) {
            value_ = value;
            changed();
        }
        touched();
        return *this;
    }
    Property& set(T&& value) {
        if (differs(value)) {
            value_ = std::move(value);
            changed();
        }
        touched();
        return *this;
    }

    // The application's write: stored when different, touched always, never reported as a
    // change.
    void store(const T& value) {
        if (differs(value)) value_ = value;
        touched();
    }
    void store(T&& value) {
        if (differs(value)) value_ = std::move(value);
        touched();
    }

    bool operator==(const T& value) const { return get() == value; }

private:
    // Against the stored value, not the effective one; a NaN differs from everything, so it is
    // always stored.
    bool differs(const T& value) const { return !(value_ == value); }
    void changed() {
        if (notificator_ != nullptr) notificator_->propertyChanged(name_, nameLength_);
    }
    void touched() {
        if (notificator_ != nullptr) notificator_->propertyTouched(name_, nameLength_);
    }

    const char* name_;
    std::size_t nameLength_;
    orvanta::PropertyNotificator* notificator_;
    T value_;
    T defaultValue_;
};

// Log lines and the connection URI show the stored value, whatever a read would give.
template <typename T>
std::ostream& operator<<(std::ostream& out, const Property<T>& property) {
    return out << property.storedValue();
}
// Bytes as spaced upper-case hexadecimal text ("01 AB FF").
std::ostream& operator<<(std::ostream& out, const Property<std::vector<std::uint8_t>>& property);
