#pragma once
// The receipt model: printable items and the renderers that turn them into device commands.
//
// An item knows only what it is; a renderer knows how the register prints it. The item hands
// itself to the renderer's operation for its kind (double dispatch), so a new renderer needs
// no change to the items and the device object runs whatever commands a renderer prepared.
#include <memory>
#include <vector>

#include "device/protocol/base_command.hpp"

namespace orvanta {

class DeviceContext;

namespace barcodes {
class Barcode1D;
}

namespace receipt {

class IRenderer;

namespace item {

class Abstract {
public:
    virtual void renderWith(IRenderer& renderer) = 0;
    virtual ~Abstract();

protected:
    Abstract() = default;
    Abstract(const Abstract&) = default;
    Abstract& operator=(const Abstract&) = default;
};

}  // namespace item

// One render operation per kind of item.
class IRenderer {
public:
    virtual void render(barcodes::Barcode1D& item) = 0;
    virtual ~IRenderer();
};

// A renderer that prepares commands for one device object, to be sent in order afterwards.
class InContextRenderer : public IRenderer {
public:
    using Commands = std::vector<std::unique_ptr<BaseCommand>>;

    explicit InContextRenderer(DeviceContext* context) : context_(context) {}
    const Commands& commands() const noexcept { return commands_; }

protected:
    DeviceContext& context() const { return *context_; }
    void append(std::unique_ptr<BaseCommand> command) { commands_.push_back(std::move(command)); }

private:
    Commands commands_;
    DeviceContext* context_;  // not owned
};

}  // namespace receipt
}  // namespace orvanta
