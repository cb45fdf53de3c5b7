// The three members that hand the application's receivers on. They write no trace line: the
// log receiver is installed before any logger exists, and the property callbacks are not
// calls of the driver.
#include "classic/classic_interface.h"
#include "classic/impl/impl.hpp"
#include "tools/log/logger.hpp"

void classic_interface::setLogCallback(void (*callback)(const std::string& line)) { ventrix::installLogCallback(callback); }

void classic_interface::setPropertyChangedCallback(std::function<void(const std::string& name)> callback) {
    impl->setPropertyChangedCallback(std::move(callback));
}

void classic_interface::setPropertyTouchedCallback(std::function<void(const std::string& name)> callback) {
    impl->setPropertyTouchedCallback(std::move(callback));
}
