// The receipt a POS program sells, played through every face of the library against the
// register emulator on the real wire: each face on a register of its own, whose journal shows
// what reached it. Every face must leave the same commands there and read the same outputs.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "emulator/control/control_server.hpp"
#include "emulator/emulator.hpp"
#include "emulator/model/register_state.hpp"
#include "tests/endtoend/receipt/face.hpp"

namespace orvanta::endtoend {
namespace {

namespace emu = orvanta::emulator;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAreArray;

struct FaceRow {
    const char* name;
    std::function<std::unique_ptr<Face>()> make;
};

// Every face of the library, one row each.
const std::vector<FaceRow>& faces() {
    static const std::vector<FaceRow> rows = {
        {"cpp", cppFace},
        {"c", cFace},
        {"jsonrpc", jsonFace},
#if ORVANTA_JAVA_FACE
        {"java", javaFace},
#endif
    };
    return rows;
}

enum class Port { Tcp, Pty };
struct Road {
    const char* name;
    emu::Framing framing;
    Port port;
};

// A fresh register of its own for one face: on a free loopback port or a pseudo-terminal.
class Register {
public:
    explicit Register(const Road& road) : emulator_(settings(road.framing)) {
        // The register answers the error-text command and says so, so that a refusal reads
        // the register's own text.
        emulator_.model().with([](emu::RegisterState& s) { s.model.flags |= 1ULL << 36; });
        const auto endpoint = road.port == Port::Pty ? emulator_.openPty() : emulator_.listenTcp();
        // A timeout a loaded machine cannot reach, so that no face resends a command the
        // others sent once.
        uri_ = endpoint.uri + "&timeout=10000";
    }

    const std::string& uri() const { return uri_; }
    void change(const std::function<void(emu::RegisterState&)>& edit) { emulator_.model().with(edit); }
    void control(const std::string& line) { EXPECT_EQ(emu::ControlCommands(emulator_).execute(line), "OK\n") << line; }

    // What reached the register over the face's one connection, unframed (so without the
    // packet framing's sequence numbers).
    std::vector<emu::RequestRecord> requests() const {
        const auto journal = emulator_.waitForJournal(0, 1s);
        return journal ? journal->requests() : std::vector<emu::RequestRecord>{};
    }
    // The requests in hex, with the UTC time of the stamp that connecting writes into the
    // register's tables ("2026-12-28T01:14:37Z") put as "T": the faces run one after another.
    std::vector<std::string> commands() const {
        std::vector<std::string> found;
        for (const auto& r : requests()) found.push_back(text(withoutStampTime(Bytes(r.request.begin(), r.request.end()))));
        return found;
    }

private:
    static Bytes withoutStampTime(Bytes bytes) {
        static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
        const auto matches = [&](std::size_t at) {
            for (std::size_t i = 0; i < shape.size(); ++i) {
                const auto c = static_cast<char>(bytes[at + i]);
                if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i]) return false;
            }
            return true;
        };
        for (std::size_t at = 0; at + shape.size() <= bytes.size(); ++at)
            if (matches(at)) {
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + shape.size()));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 'T');
            }
        return bytes;
    }

    static emu::EmulatorSettings settings(emu::Framing framing) {
        emu::EmulatorSettings s;
        s.framing = framing;
        return s;
    }

    emu::Emulator emulator_;
    std::string uri_;
};

// One face's run: its register, its driver object, and what it read.
struct FaceRun {
    explicit FaceRun(const Road& road, const FaceRow& face) : register_(road), face_(face.make()) {}
    Transcript play(const Script& script) { return face_->play(script); }

    Register register_;
    std::unique_ptr<Face> face_;
};

// The register's clock runs on between the faces' runs: their dates are compared to the day.
Transcript toTheDay(Transcript read) {
    const std::string date = "Date = ";
    for (auto& line : read)
        if (line.rfind(date, 0) == 0) line = date + "day " + std::to_string(std::stoll(line.substr(date.size())) / 86400);
    return read;
}

Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class EveryFace : public ::testing::TestWithParam<Road> {
protected:
    // Plays `script` (after connecting) through every face on a register of its own that
    // `prepare` readied (its faults on commands that connecting does not send); checks that all faces read and sent the same as the first; returns the first
    // face's transcript.
    Transcript playEverywhere(const Script& script,
                              const std::function<void(Register&)>& prepare = {}) {
        Transcript first;
        std::vector<std::string> firstCommands;
        for (const FaceRow& row : faces()) {
            SCOPED_TRACE(row.name);
            FaceRun run(GetParam(), row);
            if (prepare) prepare(run.register_);
            const Transcript read = run.play(connectTo(run.register_.uri()) + script);
            if (&row == &faces().front()) {
                first = toTheDay(read);
                firstCommands = run.register_.commands();
                lastRequests_ = run.register_.requests();
            } else {
                EXPECT_THAT(toTheDay(read), ElementsAreArray(first));
                EXPECT_THAT(run.register_.commands(), ElementsAreArray(firstCommands));
            }
        }
        return first;
    }

    std::vector<emu::RequestRecord> lastRequests_;
};

TEST_P(EveryFace, SellsTheReceipt) {
    const Transcript read = playEverywhere(receipt());
    EXPECT_THAT(read, ElementsAreArray({"Connect -> 0", "Connected = true", "OpenSession -> 0", "Sale -> 0",
                                        "Sale -> 0", "CloseCheck -> 0", "Change = 7470", "GetECRStatus -> 0",
                                        "OpenDocumentNumber = 2", "PrintReportWithCleaning -> 0"}));
    // The item names went out in the register's code page, whatever text type the face took.
    std::vector<std::string> sold;
    for (const auto& r : lastRequests_)
        if (r.code == 0x80) sold.push_back(text(Bytes(r.request.begin(), r.request.end())));
    ASSERT_EQ(sold.size(), 2u);
    const auto names = itemNamesInRegisterCodePage();
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_THAT(sold[i], ::testing::HasSubstr(text(names[i])));
}

TEST_P(EveryFace, ReadsTheStateAlike) {
    const Transcript read = playEverywhere(ecrStatus());
    EXPECT_THAT(read, Contains("GetECRStatus -> 0"));
    EXPECT_THAT(read, Contains("ECRModeDescription = Day closed"));
}

// The failure's code and the driver's text of it, and the register's own text where it gave one.
TEST_P(EveryFace, ReadsAFiscalStorageDocumentNumberAbove2To31AsNonNegative) {
    const Transcript read = playEverywhere({call("FNGetStatus"), get("DocumentNumber")}, [](Register& r) {
        r.change([](emu::RegisterState& s) { s.fs.lastDocumentNumber = 0x80000005; });
    });
    EXPECT_THAT(read, Contains("DocumentNumber = 2147483653"));
}

// One TLV (tag 1008, an e-mail address) added to the shift-opening document between its start
// and its issue: the same bytes reach the register whatever the face's byte type.
TEST_P(EveryFace, SendsTlvDataAsTheSameBytes) {
    const Bytes email = {0xF0, 0x03, 0x07, 0x00, 'a', '@', 'b', '.', 'r', 'u', '!'};
    const Transcript read = playEverywhere({call("FNBeginOpenSession"), set("TLVData", email), call("FNSendTLV"),
                                            get("TLVData"), call("FNOpenSession")});
    EXPECT_THAT(read, Contains("FNSendTLV -> 0"));
    std::vector<std::string> sent;
    for (const auto& r : lastRequests_)
        if (r.code == 0xFF0C) sent.push_back(text(Bytes(r.request.begin(), r.request.end())));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0], ::testing::EndsWith(text(email)));
}

Script failure(Script steps) {
    return steps + Script{get("ResultCode"), get("ResultCodeDescription"), get("ErrorDescription")};
}

TEST_P(EveryFace, ReportsARefusalWithTheRegistersOwnText) {
    const Transcript read = playEverywhere(
        failure(Script{call("OpenSession")} + sell("Хлеб", 100, 1)),
        [](Register& r) {
            r.control("error-text 114 Нет такого товара");
            r.control("fault result code=80 value=114");
        });
    EXPECT_THAT(read, Contains("Sale -> 114"));
    EXPECT_THAT(read, Contains("ResultCodeDescription = Command is not supported in this submode"));
    EXPECT_THAT(read, Contains("ErrorDescription = Нет такого товара"));
}

TEST_P(EveryFace, ReportsAnAnswerToAnotherCommand) {
    const Transcript read = playEverywhere(failure({call("Beep")}),
                                           [](Register& r) { r.control("fault wrong-code code=13"); });
    EXPECT_THAT(read, Contains("Beep -> -11"));
}

// A line that drops mid-answer, as a register losing it: the operation fails with -1 and the
// object says it is no longer connected.
TEST_P(EveryFace, FailsWithMinusOneOnADroppedLinkAndIsDisconnected) {
    const Transcript read = playEverywhere(failure({call("Beep"), get("Connected")}),
                                           [](Register& r) { r.control("fault hang-up-mid-answer code=13 sticky"); });
    EXPECT_THAT(read, Contains("Beep -> -1"));
    EXPECT_THAT(read, Contains("Connected = false"));
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryFace,
                         ::testing::Values(Road{"V2OverTcp", emu::Framing::V2, Port::Tcp},
                                           Road{"V1OverPty", emu::Framing::V1, Port::Pty}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta::endtoend
