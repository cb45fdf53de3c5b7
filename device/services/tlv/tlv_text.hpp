#pragma once
// Parsed documents as text for people and as JSON for programs. Every text is UTF-8.
#include <cstdint>
#include <string>

#include <boost/json/value.hpp>

#include "device/services/tlv/tlv_values.hpp"

namespace orvanta::tlv {

// One requisite and everything below it, a line each: "name:value", or "tag,name:value" with
// `withTags`; an STLV's line holds its name alone and its children follow, each indented by
// one blank less than its level. A value of level 0 loses its last line feed.
std::string dumpTLV(const AbstractTLV& tlv, bool withTags);

// The dumps of a list, one after the other, without a line feed at the very end; a list of
// one is that requisite's dump unchanged.
std::string tlvToText(const TlvList& list, bool withTags);

// {"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"5"}; an STLV's "value" is the array of its
// children's objects.
boost::json::value tlvToJson(const AbstractTLV& tlv);

// Compact JSON text: a list of one is its object, any other list an array of them.
std::string tlvListToJson(const TlvList& list);
std::string documentToJson(const AbstractTLV& tlv);

}  // namespace orvanta::tlv

namespace orvanta {

// "hh:mm:ss" of the register's three time bytes.
std::string formatTimeOfDay(const std::uint8_t time[3]);

}  // namespace orvanta
