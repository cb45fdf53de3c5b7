// The C++ face: the properties and operations a script names, reached through the members of
// `classic_interface` that the public header declares.
#include <functional>
#include <map>
#include <type_traits>

#include "classic_interface.h"
#include "tests/endtoend/receipt/face.hpp"
#include "tests/endtoend/receipt/values.hpp"

namespace orvanta::endtoend {
namespace {

struct Property {
    // The getter takes a const object, so only const members can stand behind it.
    std::function<Value(const classic_interface&)> get;
    std::function<void(classic_interface&, const Value&)> set;
};

// The member pointer is a template argument, so the lambda captures nothing. The setter stays
// empty, and a script that sets such a property gets std::bad_function_call.
template <auto Getter>
Property readOnly() {
    return {[](const classic_interface& ci) { return toValue((ci.*Getter)()); }, {}};
}

// T is the getter's return type without reference and const: a getter returning const std::string&
// makes the setter receive a std::string built from the script's value.
template <auto Getter, auto Setter>
Property readWrite() {
    using T = std::decay_t<std::invoke_result_t<decltype(Getter), const classic_interface&>>;
    return {[](const classic_interface& ci) { return toValue((ci.*Getter)()); },
            [](classic_interface& ci, const Value& v) { (ci.*Setter)(as<T>(v)); }};
}

#define ORVANTA_RO(Name) {#Name, readOnly<&classic_interface::Get_##Name>()},
#define ORVANTA_RW(Name) {#Name, readWrite<&classic_interface::Get_##Name, &classic_interface::Set_##Name>()},
#define ORVANTA_OPERATION(Name)
// The table is built on the first call and shared by later ones; it holds no driver, which is
// passed in on each access.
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
#define ORVANTA_OPERATION(Name) {#Name, &classic_interface::Name},
const std::map<std::string, int (classic_interface::*)()>& operations() {
    static const std::map<std::string, int (classic_interface::*)()> table = {
#include "tests/endtoend/receipt/face_members.inc"
    };
    return table;
}
#undef ORVANTA_RO
#undef ORVANTA_RW
#undef ORVANTA_OPERATION

class CppFace : public Face {
public:
    Transcript play(const Script& script) override {
        // An operation is stored as a bare member pointer, so it has to be bound to driver_ before
        // it can be called.
        return playThrough({[&](const std::string& name, const Value& v) { properties().at(name).set(driver_, v); },
                            [&](const std::string& name) { return properties().at(name).get(driver_); },
                            [&](const std::string& name) { return (driver_.*operations().at(name))(); }},
                           script);
    }

private:
    // One driver lasts as long as the face, so all steps act on the same object and a test wanting
    // a fresh one makes a new face.
    classic_interface driver_{"endtoend"};
};

}  // namespace

std::unique_ptr<Face> cppFace() { return std::make_unique<CppFace>(); }

}  // namespace orvanta::endtoend
