// Non-fiscal text output: single lines in the plain, bold or numbered font, long texts cut into
// lines of the font's width, and the small document operations around them. Every print
// command carries the print-destination byte and names the operator in its answer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

using Impl = classic_interface::Impl;

constexpr std::uint32_t kPlainFont = 1;
constexpr std::uint32_t kBoldFont = 2;
// Registers of this kind take a line of up to this many bytes whatever the font.
constexpr std::uint8_t kWideLineKind = 1;
constexpr std::size_t kWideLineWidth = 255;

// The bytes of one printed line in `font`. The register's own font table says it; a font the
// table lacks is a caller's mistake the envelope reports as the generic failure. A width of 0
// could never advance through the text, so it is refused as a font that cannot print.
std::size_t wrapWidth(const orvanta::DeviceProperties& properties, std::uint32_t font, const Impl& impl) {
    if (properties.getModelKind() == kWideLineKind) return kWideLineWidth;
    const auto& fonts = properties.getFonts();
    if (font == 0 || font > fonts.size()) throw std::out_of_range("invalid vector<T> subscript");
    const auto width = static_cast<std::uint8_t>(orvanta::DeviceProperties::charsPerLine(fonts[font - 1]));
    if (width == 0) orvanta::throwInvalidProperty(impl.FontType.name());
    return width;
}

}  // namespace

// The text is converted once, so the cut counts the register's single-byte characters and
// never splits one; each piece goes out as it is.
void classic_interface::Impl::doPrintStringWithWrap(std::uint32_t font) {
    auto& printer = device->nativePrinter();
    const std::string text = orvanta::toDeviceText(StringForPrinting.get());
    const std::size_t width = wrapWidth(device->getDeviceProperties(), font, *this);
    logger->debug("{} max width for font {} is {}", "doPrintStringWithWrap", font, width);
    const std::uint8_t flags = printFlags();
    for (std::size_t at = 0; at < text.size(); at += width)
        updateOperatorNumber(printer->printBasicLineWithFontRaw(flags, static_cast<std::uint8_t>(font),
                                                                 text.substr(at, width)));
}

void classic_interface::Impl::PrintString() {
    if (WrapStrings.get()) return doPrintStringWithWrap(kPlainFont);
    const std::uint8_t flags = printFlags();
    updateOperatorNumber(device->nativePrinter()->printBasicLine(flags, StringForPrinting.get()));
}

void classic_interface::Impl::PrintWideString() {
    if (WrapStrings.get()) return doPrintStringWithWrap(kBoldFont);
    const std::uint8_t flags = printFlags();
    updateOperatorNumber(device->nativePrinter()->printBoldLine(flags, StringForPrinting.get()));
}

void classic_interface::Impl::PrintStringWithFont() {
    if (WrapStrings.get()) return doPrintStringWithWrap(orvanta::checkedByteProperty(FontType, FontType.name()));
    const std::uint8_t flags = printFlags();
    const std::uint8_t font = orvanta::checkedByteProperty(FontType, FontType.name());
    updateOperatorNumber(device->nativePrinter()->printBasicLineWithFont(flags, font, StringForPrinting.get()));
}

void classic_interface::Impl::PrintStringWithWrap() { doPrintStringWithWrap(kPlainFont); }

// The number travels in 16 bits: a negative one compares as a large unsigned value and fails
// with the rest, rather than being cut into a different number.
void classic_interface::Impl::PrintDocumentTitle() {
    const auto number = static_cast<std::uint32_t>(DocumentNumber.get());
    if (number > 0xFFFF) orvanta::throwInvalidProperty(DocumentNumber.name());
    const auto answer =
        device->nativePrinter()->printDocumentHeader(DocumentName.get(), static_cast<std::uint16_t>(number));
    updateOperatorNumber(answer);
    OpenDocumentNumber.set(answer.documentNumber);
}

void classic_interface::Impl::PrintCliche() { updateOperatorNumber(device->nativePrinter()->printCliche()); }
void classic_interface::Impl::PrintTrailer() { updateOperatorNumber(device->nativePrinter()->printTrailer()); }
void classic_interface::Impl::BeginDocument() { updateOperatorNumber(device->nativePrinter()->beginDocument()); }
void classic_interface::Impl::EndDocument() { updateOperatorNumber(device->nativePrinter()->endDocument()); }
void classic_interface::Impl::RepeatDocument() { updateOperatorNumber(device->nativePrinter()->repeatDocument()); }
void classic_interface::Impl::ContinuePrint() { updateOperatorNumber(device->nativePrinter()->continuePrint()); }

// The mode has no range of its own: the register takes its low byte.
void classic_interface::Impl::FinishDocument() {
    const auto mode = static_cast<std::uint8_t>(FinishDocumentMode.get());
    updateOperatorNumber(device->nativePrinter()->finishDocument(mode));
}

void classic_interface::Impl::FeedDocument() {
    const std::uint8_t flags = printFlags();
    const std::uint8_t lines = orvanta::checkedByteProperty(StringQuantity, StringQuantity.name());
    updateOperatorNumber(device->nativePrinter()->feedDocument(flags, lines));
}

void classic_interface::Impl::OpenDrawer() {
    const std::uint8_t drawer = orvanta::checkedByteProperty(DrawerNumber, DrawerNumber.name());
    updateOperatorNumber(device->nativePrinter()->openCashDrawer(drawer));
}
