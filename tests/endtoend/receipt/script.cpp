/*
 * Builds the scripts the tests play and turns their steps and results into lines of text.
 * playThrough walks a script in order, hands each step to the functions a face supplies, and
 * collects lines through readLine and callLine. Faces are compared by these lines, so the formats
 * here must stay equal to what the Java player prints. scriptLine writes a step for that player.
 */
#include "tests/endtoend/receipt/script.hpp"

#include "tests/endtoend/receipt/face.hpp"

#include <cstdio>

namespace orvanta::endtoend {

std::string callLine(const std::string& operation, int result) { return operation + " -> " + std::to_string(result); }

std::string readLine(const std::string& property, const Value& value) { return property + " = " + text(value); }

// One visitor overload per type a Value can hold, so a new alternative does not compile until it
// has a format here.
std::string text(const Value& value) {
    struct Show {
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char buffer[32];
            // Six significant digits without trailing zeros: 1.0 prints as "1" and 0.25 as "0.25".
            std::snprintf(buffer, sizeof buffer, "%.6g", v);
            return buffer;
        }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Bytes& v) const {
            static constexpr char digits[] = "0123456789ABCDEF";
            std::string hex;
            // The high half of the byte comes first: 0xF0 gives "F0".
            for (const auto b : v) hex += {digits[b >> 4], digits[b & 15]};
            return hex;
        }
    };
    return std::visit(Show{}, value);
}

// The fields are joined by tabs and the value goes last, unescaped. A text must therefore hold no
// line break, since the script file has one step per line.
std::string scriptLine(const Step& step) {
    // Indexed by the position of the held type in Value, so the order here must follow the order
    // of its alternatives.
    static const char* const types[] = {"bool", "int", "double", "text", "bytes"};
    switch (step.kind) {
    case Step::Kind::Set: return "set\t" + step.name + "\t" + types[step.value.index()] + "\t" + text(step.value);
    case Step::Kind::Call: return "call\t" + step.name;
    case Step::Kind::Get: return "get\t" + step.name;
    }
    return {};
}

Transcript playThrough(const NamedMembers& members, const Script& script) {
    Transcript out;
    for (const Step& step : script) {
        switch (step.kind) {
        // Setting leaves no line in the transcript; only reads and calls do.
        case Step::Kind::Set: members.set(step.name, step.value); break;
        case Step::Kind::Get: out.push_back(readLine(step.name, members.get(step.name))); break;
        case Step::Kind::Call: out.push_back(callLine(step.name, members.call(step.name))); break;
        }
    }
    return out;
}

Script connectTo(const std::string& uri) {
    // The system administrator's password, which a fresh register has.
    return {set("ConnectionURI", uri), set("Password", 30LL), call("Connect"), get("Connected")};
}

Script sell(const std::string& name, long long price, double quantity) {
    return {set("StringForPrinting", name), set("Quantity", quantity), set("Price", price), set("Department", 1LL),
            set("Tax1", 1LL), call("Sale")};
}

Script receipt() {
    Script s = {call("OpenSession")};
    struct Item {
        const char* name;
        long long price;
        double quantity;
    };
    // The sum is 4550 + 2 * 8990 = 22530, so the 30000 paid below gives the Change of 7470 that
    // the test expects.
    for (const Item& item : {Item{"Хлеб ржаной", 4550, 1}, Item{"Молоко 3,2%", 8990, 2}}) {
        const Script sale = sell(item.name, item.price, item.quantity);
        s.insert(s.end(), sale.begin(), sale.end());
    }
    // Tax1 and StringForPrinting were last set for a sale, so both are set anew before the check
    // is closed.
    s.insert(s.end(), {set("Summ1", 30000LL), set("Tax1", 0LL), set("StringForPrinting", std::string("Спасибо!")),
                       call("CloseCheck"), get("Change"), call("GetECRStatus"), get("OpenDocumentNumber"),
                       call("PrintReportWithCleaning")});
    return s;
}

Script ecrStatus() {
    return {call("GetECRStatus"), get("ECRMode"), get("ECRModeDescription"), get("UDescription"), get("Date")};
}

// The order and spelling must follow the items in receipt(), because the test looks for entry i in
// the i-th sale request.
std::vector<Bytes> itemNamesInRegisterCodePage() {
    return {{0xD5, 0xEB, 0xE5, 0xE1, 0x20, 0xF0, 0xE6, 0xE0, 0xED, 0xEE, 0xE9},
            {0xCC, 0xEE, 0xEB, 0xEE, 0xEA, 0xEE, 0x20, 0x33, 0x2C, 0x32, 0x25}};
}

}  // namespace orvanta::endtoend
