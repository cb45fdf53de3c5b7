/*
 * Gives the two abstract receipt bases their out-of-line virtual destructors.
 */
#include "device/services/receipt/receipt_model.hpp"

namespace orvanta::receipt {

item::Abstract::~Abstract() = default;
IRenderer::~IRenderer() = default;

}  // namespace orvanta::receipt
