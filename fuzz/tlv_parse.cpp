// Fiscal-document TLV bytes of any kind: the parser builds values or fails with the driver's
// own exception; whatever it built dumps and converts to JSON as valid UTF-8, the JSON reads
// back, and the values encode to bytes that parse to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_text.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/utf8_check.hpp"

namespace {

using namespace orvanta::tlv;

bool parses(const std::uint8_t* data, std::size_t size, TlvList& list) {
    try {
        list = parseTLV(data, size, 1, getTagInfo);
        return true;
    } catch (const orvanta::OutOfRangeException& e) {
        FUZZ_CHECK(e.code() == -9);
    } catch (const orvanta::LogicException& e) {
        FUZZ_CHECK(e.code() == 11);
    }
    return false;
}

// The wire form of the whole list, or nothing when a value grew past 65535 bytes in it (an
// empty number value is encoded at its full width).
bool encodes(const TlvList& list, Bytes& bytes) {
    try {
        for (const auto& tlv : list) {
            const Bytes one = toBytes(*tlv);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        return true;
    } catch (const orvanta::OutOfRangeException&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TlvList list;
    if (!parses(data, size, list)) return 0;

    const std::string text = tlvToText(list, true);
    FUZZ_CHECK(isValidUtf8(text));
    FUZZ_CHECK(isValidUtf8(tlvToText(list, false)));
    const std::string json = tlvListToJson(list);
    FUZZ_CHECK(isValidUtf8(json));
    FUZZ_CHECK(boost::json::serialize(boost::json::parse(json)) == json);

    Bytes again;
    if (!encodes(list, again)) return 0;
    TlvList reparsed;
    FUZZ_CHECK(parses(again.data(), again.size(), reparsed));
    FUZZ_CHECK(tlvToText(reparsed, true) == text);
    Bytes thirdTime;
    FUZZ_CHECK(encodes(reparsed, thirdTime) && thirdTime == again);
    return 0;
}
