#pragma once
// The device-side name of the transport factory: the device object makes its transport here
// and its framing from the same URI.
#include <memory>
#include <string>

#include "tools/io/io_layer.hpp"

namespace orvanta {

inline std::unique_ptr<ventrix::IoLayer> createIoLayerFromURI(const std::string& uri) {
    return ventrix::IoLayer::createFromURI(uri);
}

}  // namespace orvanta
