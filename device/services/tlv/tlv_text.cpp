/*
 * Renders value trees as an indented text dump or as JSON. appendDump and jsonOf each walk a tree
 * recursively, recognise an STLV by its class and take names from the tag table, so one tag
 * missing there fails the whole call. The public functions around them trim line feeds or choose
 * where the JSON is allocated.
 */
#include "device/services/tlv/tlv_text.hpp"

#include <boost/json/array.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include "device/services/tlv/tag_info.hpp"

namespace orvanta::tlv {

namespace {

void appendDump(std::string& text, const AbstractTLV& tlv, bool withTags) {
    const char* name = getTagInfo(tlv.tag()).printName;
    // Level 1 gets no blank and level 3 gets two; the test also keeps level 0 from wrapping the
    // unsigned subtraction.
    if (tlv.level() >= 2) text.append(tlv.level() - 1, ' ');
    if (const auto* stlv = dynamic_cast<const Stlv*>(&tlv)) {
        // An STLV of level 0 prints its name without the tag even when tags are asked for.
        if (withTags && tlv.level() >= 1) {
            fmt::format_to(std::back_inserter(text), "{},{}\n", tlv.tag(), name);
        } else {
            text += name;
            text += '\n';
        }
        for (const auto& child : stlv->children()) appendDump(text, *child, withTags);
    } else if (withTags) {
        fmt::format_to(std::back_inserter(text), "{},{}:{}\n", tlv.tag(), name, tlv.formattedValue());
    } else {
        fmt::format_to(std::back_inserter(text), "{}:{}\n", name, tlv.formattedValue());
    }
}

}  // namespace

std::string dumpTLV(const AbstractTLV& tlv, bool withTags) {
    std::string text;
    appendDump(text, tlv, withTags);
    // Children of a value made in code are dumped by their own (0) level, so only the
    // outermost line feed of such a value goes.
    if (tlv.level() == 0 && !text.empty()) text.pop_back();
    return text;
}

std::string tlvToText(const TlvList& list, bool withTags) {
    if (list.size() == 1) return dumpTLV(*list.front(), withTags);
    std::string text;
    for (const auto& tlv : list) {
        text += dumpTLV(*tlv, withTags);
        // Parsed values end in a line feed and level 0 values do not; adding it only where missing
        // avoids blank lines.
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

namespace {

// The object of one requisite, its members and children allocated from `storage`.
boost::json::value jsonOf(const AbstractTLV& tlv, const boost::json::storage_ptr& storage) {
    boost::json::object object(storage);
    object.reserve(3);
    object.emplace("tag", tlv.tag());
    object.emplace("desc", getTagInfo(tlv.tag()).printName);
    if (const auto* stlv = dynamic_cast<const Stlv*>(&tlv)) {
        boost::json::array children(storage);
        children.reserve(stlv->children().size());
        // Children share the parent's storage, because Boost.JSON copies instead of moving between
        // different resources.
        for (const auto& child : stlv->children()) children.push_back(jsonOf(*child, storage));
        object.emplace("value", std::move(children));
    } else {
        object.emplace("value", tlv.formattedValue());
    }
    return object;
}

}  // namespace

// The empty storage pointer selects the default heap resource, since the result outlives this
// call.
boost::json::value tlvToJson(const AbstractTLV& tlv) { return jsonOf(tlv, {}); }

// A text that is serialised at once builds its values in one arena, released as a whole.
std::string tlvListToJson(const TlvList& list) {
    if (list.size() == 1) return documentToJson(*list.front());
    boost::json::monotonic_resource arena;
    // Must be declared after the arena, so that it is destroyed first.
    boost::json::array array(&arena);
    array.reserve(list.size());
    for (const auto& tlv : list) array.push_back(jsonOf(*tlv, &arena));
    return boost::json::serialize(array);
}

std::string documentToJson(const AbstractTLV& tlv) {
    boost::json::monotonic_resource arena;
    // The temporary value dies with this expression, before the arena does.
    return boost::json::serialize(jsonOf(tlv, &arena));
}

}  // namespace orvanta::tlv

namespace orvanta {

std::string formatTimeOfDay(const std::uint8_t time[3]) {
    // fmt prints a uint8_t as a number, so 9, 5, 0 gives "09:05:00".
    return fmt::format("{:02d}:{:02d}:{:02d}", time[0], time[1], time[2]);
}

}  // namespace orvanta
