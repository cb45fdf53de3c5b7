#pragma once
// Turns a one-dimensional barcode into the register's commands: the optional text lines and
// one graphics line, placed in the register's line width and repeated for the bar height.
#include <memory>

#include <spdlog/logger.h>

#include "device/services/barcodes/barcode_1d.hpp"
#include "device/services/receipt/receipt_model.hpp"

namespace orvanta::barcodes {

class BarcodeRenderer final : public receipt::InContextRenderer {
public:
    explicit BarcodeRenderer(DeviceContext* context);

    // Appends the item's commands, or fails before appending any: a type without a
    // symbology, zint's refusal, scale 0, an alignment outside 0 to 2, a repeat count that
    // the command cannot carry, bars wider than the line, an unknown text font.
    void render(Barcode1D& item) override;

private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace orvanta::barcodes
