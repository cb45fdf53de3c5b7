// The C++ face: the properties and operations a script names, reached through the members of
// `classic_interface` that the public header declares.
#include <functional>
#include <map>
#include <stdexcept>
#include <type_traits>

#include "classic_interface.h"
#include "tests/endtoend/receipt/face.hpp"

namespace orvanta::endtoend {
namespace {

// A script's value in the type of the member it goes to.
template <typename T>
T as(const Value& value) {
    return std::visit(
        [](const auto& v) -> T {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<V>)
                return static_cast<T>(v);
            else if constexpr (std::is_convertible_v<V, T>)
                return v;
            else
                throw std::invalid_argument("a script value of another type than the property's");
        },
        value);
}

// A member's value as the script reads it: every integer as a long long, so that an unsigned
// number above 2^31 stays non-negative.
template <typename T>
Value toValue(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Bytes>)
        return v;
    else
        return static_cast<long long>(v);
}

struct Property {
    std::function<Value(const classic_interface&)> get;
    std::function<void(classic_interface&, const Value&)> set;
};

template <auto Getter>
Property readOnly() {
    return {[](const classic_interface& ci) { return toValue((ci.*Getter)()); }, {}};
}

template <auto Getter, auto Setter>
Property readWrite() {
    using T = std::decay_t<std::invoke_result_t<decltype(Getter), const classic_interface&>>;
    return {[](const classic_interface& ci) { return toValue((ci.*Getter)()); },
            [](classic_interface& ci, const Value& v) { (ci.*Setter)(as<T>(v)); }};
}

#define ORVANTA_RO(Name) {#Name, readOnly<&classic_interface::Get_##Name>()}
#define ORVANTA_RW(Name) {#Name, readWrite<&classic_interface::Get_##Name, &classic_interface::Set_##Name>()}

const std::map<std::string, Property>& properties() {
    static const std::map<std::string, Property> table = {
        ORVANTA_RW(ConnectionURI), ORVANTA_RW(Password),   ORVANTA_RW(StringForPrinting), ORVANTA_RW(Quantity),
        ORVANTA_RW(Price),         ORVANTA_RW(Department), ORVANTA_RW(Tax1),              ORVANTA_RW(Summ1),
        ORVANTA_RO(Change),        ORVANTA_RO(OpenDocumentNumber), ORVANTA_RO(ECRMode),   ORVANTA_RO(ECRModeDescription),
        ORVANTA_RO(UDescription),  ORVANTA_RW(Date),       ORVANTA_RO(ResultCode),        ORVANTA_RO(ResultCodeDescription), ORVANTA_RO(ErrorDescription),
        ORVANTA_RW(Connected),     ORVANTA_RW(TLVData),    ORVANTA_RW(DocumentNumber),
    };
    return table;
}

#undef ORVANTA_RO
#undef ORVANTA_RW

const std::map<std::string, int (classic_interface::*)()>& operations() {
    static const std::map<std::string, int (classic_interface::*)()> table = {
        {"Connect", &classic_interface::Connect},
        {"Disconnect", &classic_interface::Disconnect},
        {"OpenSession", &classic_interface::OpenSession},
        {"Sale", &classic_interface::Sale},
        {"CloseCheck", &classic_interface::CloseCheck},
        {"GetECRStatus", &classic_interface::GetECRStatus},
        {"PrintReportWithCleaning", &classic_interface::PrintReportWithCleaning},
        {"FNSendTLV", &classic_interface::FNSendTLV},
        {"FNFindDocument", &classic_interface::FNFindDocument},
        {"FNGetStatus", &classic_interface::FNGetStatus},
    };
    return table;
}

class CppFace : public Face {
public:
    Transcript play(const Script& script) override {
        Transcript out;
        for (const Step& step : script) {
            switch (step.kind) {
            case Step::Kind::Set: properties().at(step.name).set(driver_, step.value); break;
            case Step::Kind::Get: out.push_back(readLine(step.name, properties().at(step.name).get(driver_))); break;
            case Step::Kind::Call: out.push_back(callLine(step.name, (driver_.*operations().at(step.name))())); break;
            }
        }
        return out;
    }

private:
    classic_interface driver_{"endtoend"};
};

}  // namespace

std::unique_ptr<Face> cppFace() { return std::make_unique<CppFace>(); }

}  // namespace orvanta::endtoend
