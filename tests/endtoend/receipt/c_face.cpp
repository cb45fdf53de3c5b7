// The C face: the properties and operations a script names, reached through the functions of
// the public C header on a handle, texts and bytes through caller buffers.
#include <functional>
#include <map>

#include "classic_interface_c.h"
#include "tests/endtoend/receipt/face.hpp"
#include "tests/endtoend/receipt/values.hpp"

namespace orvanta::endtoend {
namespace {

// A text or byte getter asked twice, as a C program asks: the length first, then the value.
template <typename Byte>
std::basic_string<Byte> fetch(void** handle, size_t (*getter)(void**, Byte*, size_t) noexcept) {
    // The first call passes no buffer and is used only for its count. The extra element leaves
    // room for a terminator, so a count of 4 gives a buffer of 5.
    std::basic_string<Byte> buffer(getter(handle, nullptr, 0) + 1, Byte{});
    // Cutting back to the count of the second call drops the spare element, which would otherwise
    // end up in the transcript.
    buffer.resize(getter(handle, buffer.data(), buffer.size()));
    return buffer;
}

Value read(void** handle, size_t (*getter)(void**, char*, size_t) noexcept) { return fetch(handle, getter); }
// The getter's signature selects this overload. Its result has to be held as Bytes, because text()
// prints those as hex and a std::string as it stands.
Value read(void** handle, size_t (*getter)(void**, uint8_t*, size_t) noexcept) {
    const auto bytes = fetch(handle, getter);
    return Bytes(bytes.begin(), bytes.end());
}
template <typename T>
Value read(void** handle, T (*getter)(void**) noexcept) {
    return toValue(getter(handle));
}

// The length goes along explicitly, taken from the string itself and narrowed to the int this kind
// of setter declares.
void write(void** handle, void (*setter)(void**, const char*, int) noexcept, const Value& value) {
    const auto text = as<std::string>(value);
    setter(handle, text.data(), static_cast<int>(text.size()));
}
void write(void** handle, void (*setter)(void**, const uint8_t*, size_t) noexcept, const Value& value) {
    const auto bytes = as<Bytes>(value);
    setter(handle, bytes.data(), bytes.size());
}
// T is deduced from the setter's own parameter, so a script's value is handed over in the type the
// C header declares for that property.
template <typename T>
void write(void** handle, void (*setter)(void**, T) noexcept, const Value& value) {
    setter(handle, as<T>(value));
}

struct Property {
    std::function<Value(void**)> get;
    // Empty for a read-only property; calling it then throws std::bad_function_call.
    std::function<void(void**, const Value&)> set;
};

#define ORVANTA_RO(Name) {#Name, {[](void** h) { return read(h, &::Get_##Name); }, {}}},
#define ORVANTA_RW(Name) \
    {#Name, {[](void** h) { return read(h, &::Get_##Name); }, [](void** h, const Value& v) { write(h, &::Set_##Name, v); }}},
// The included list names operations as well, and expanding them to nothing keeps them out of this
// table.
#define ORVANTA_OPERATION(Name)
const std::map<std::string, Property>& properties() {
    static const std::map<std::string, Property> table = {
#include "tests/endtoend/receipt/face_members.inc"
    };
    return table;
}
#undef ORVANTA_RO
#undef ORVANTA_RW
#undef ORVANTA_OPERATION

#define ORVANTA_RO(Name)
#define ORVANTA_RW(Name)
// Here only the operations become entries; the two property macros above expand to nothing.
#define ORVANTA_OPERATION(Name) {#Name, &::Name},
const std::map<std::string, int (*)(void**) noexcept>& operations() {
    static const std::map<std::string, int (*)(void**) noexcept> table = {
#include "tests/endtoend/receipt/face_members.inc"
    };
    return table;
}
#undef ORVANTA_RO
#undef ORVANTA_RW
#undef ORVANTA_OPERATION

class CFace : public Face {
public:
    CFace() : handle_(c_classic_init("endtoend")) {}
    ~CFace() override { c_classic_deinit(handle_); }
    // A copy would hold the same handle, and both destructors would then release it.
    CFace(const CFace&) = delete;
    CFace& operator=(const CFace&) = delete;

    Transcript play(const Script& script) override {
        // The lookups use at(), so a name absent from the member list throws std::out_of_range and
        // ends the play.
        return playThrough({[&](const std::string& name, const Value& v) { properties().at(name).set(handle_, v); },
                            [&](const std::string& name) { return properties().at(name).get(handle_); },
                            [&](const std::string& name) { return operations().at(name)(handle_); }},
                           script);
    }

private:
    void** handle_;
};

}  // namespace

std::unique_ptr<Face> cFace() { return std::make_unique<CFace>(); }

}  // namespace orvanta::endtoend
