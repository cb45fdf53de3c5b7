// Where the framings find an answer's secret bytes in what they received: behind the byte
// framing's optional prefix and behind bytes the packet framing stuffed.
#include "device/protocol/answer_secrets.hpp"

#include <gtest/gtest.h>

#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/commands/device_commands.hpp"
#include "device/protocol/commands/fs_commands.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "tests/support/scripted_peer.hpp"

namespace orvanta {
namespace {

using test::hexBytes;

// The tax inspector's password of a 0x69 answer: data bytes 2 to 5.
const ByteStream::SecretRange kPassword[] = {{2, 4}};

std::string dumped(const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
    return ventrix::secretAwareHex(bytes.data() + from, bytes.size() - from);
}

TEST(AnswerSecrets, ByteFramingFindsThePasswordWithAndWithoutThePrefix) {
    struct Case {
        const char* name;
        bool plain;
        const char* received;
        const char* shown;
    } cases[] = {
        {"framed", false, "06 02 08 69 00 11 22 33 44 55 66", "06 02 08 69 00 ** ** ** ** 55 66"},
        {"prefixed", false, "FF 06 02 08 69 00 11 22 33 44 55", "FF 06 02 08 69 00 ** ** ** ** 55"},
        {"plain", true, "08 69 00 11 22 33 44 55 66", "08 69 00 ** ** ** ** 55 66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = hexBytes(c.received);
        buffer.resize(64);
        const auto size = hexBytes(c.received).size();
        {
            const V1AnswerSecrets secrets(buffer.data(), buffer.size(), c.plain, kPassword);
            EXPECT_EQ(ventrix::secretAwareHex(buffer.data(), size), c.shown);
            // A later chunk alone is judged by the frame it belongs to.
            EXPECT_EQ(ventrix::secretAwareHex(buffer.data() + size - 3, 3), std::string(c.shown).substr(3 * (size - 3)));
        }
        EXPECT_EQ(ventrix::secretAwareHex(buffer.data(), size), c.received);
    }
}

TEST(AnswerSecrets, PacketFramingFindsThePasswordBehindStuffedBytes) {
    // 8F, LEN 0B 00, SEQ 9F 83 (0x9F stuffed) 00, code 69, result 00, the password 8F 17 9F 05
    // with both stuffed, then the rest of the data.
    const auto packet = hexBytes("8F 0B 00 9F 83 00 69 00 9F 81 17 9F 83 05 AA BB");
    const char* shown = "8F 0B 00 9F 83 00 69 00 ** ** ** ** ** ** AA BB";
    {
        const V2AnswerSecrets secrets(packet.data(), packet.size(), 0, kPassword);
        EXPECT_EQ(dumped(packet), shown);
        // Asked again, and from a later chunk on: the same places.
        EXPECT_EQ(dumped(packet), shown);
        EXPECT_EQ(dumped(packet, 9), std::string(shown).substr(27));
    }
    // Noise before the start byte is no packet; a packet sent again is one of its own.
    const auto twice = hexBytes("11 22 33 8F 0B 00 01 00 69 00 44 55 66 77 8F 0B 00 02 00 69 00 44 55 66 77");
    const V2AnswerSecrets secrets(twice.data(), twice.size(), 0, kPassword);
    EXPECT_EQ(dumped(twice), "11 22 33 8F 0B 00 01 00 69 00 ** ** ** ** 8F 0B 00 02 00 69 00 ** ** ** **");
}

TEST(AnswerSecrets, PacketFramingGoesOnBehindWhatIsAlreadyUnstuffed) {
    // The header and the code are unstuffed at the front (6 bytes); raw bytes follow.
    auto buffer = hexBytes("8F 0A 00 01 00 69 00 9F 81 22 33 44");
    const V2AnswerSecrets secrets(buffer.data(), buffer.size(), 6, kPassword);
    EXPECT_EQ(dumped(buffer, 6), "00 ** ** ** ** **");
}

TEST(AnswerSecrets, CommandsDeclareTheirSecrets) {
    // Requests: the new passwords and a password written into table 2.
    const auto secretsOf = [](const BaseCommand& command) {
        std::vector<std::uint8_t> bytes;
        ByteStream stream(bytes);
        command.serialize(stream, nullptr);
        std::string out;
        for (const auto& r : stream.secretRanges()) out += std::to_string(r.offset) + "+" + std::to_string(r.size) + " ";
        return out;
    };
    EXPECT_EQ(secretsOf(SetNewSCPasswordCommand(30, 0x11223344)), "1+4 5+4 ");
    EXPECT_EQ(secretsOf(FiscalizationCommand(30, 0x11223344, 1, 2)), "1+4 5+4 ");
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 2, 7, 1, std::uint32_t{1234}, 4)), "1+4 9+4 ");
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 2, 7, 1, std::string("4321"), 4)), "1+4 9+4 ");
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 2, 7, 2, std::string("Cashier"), 21)), "1+4 ");  // a name
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 1, 1, 1, std::uint32_t{1}, 1)), "1+4 ");
    // The service-centre password of table 1, and a field the caller knows by its name.
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 1, 1, 6, std::uint32_t{1234}, 4)), "1+4 9+4 ");
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 9, 1, 4, std::uint32_t{1234}, 4, true)), "1+4 9+4 ");
    EXPECT_EQ(secretsOf(WriteTableCommand(30, 9, 1, 9, std::string("abc"), 10, true)), "1+4 9+10 ");
    // The 16 bytes of authorization data after the extended code and the password.
    EXPECT_EQ(secretsOf(AuthorizeToFnCommand(30, AuthorizeToFnCommand::Block{})), "2+4 6+16 ");

    // Answers: the password read back by 0x69, a password field of table 2 read by 0x1F.
    const auto answerSecrets = [](const BaseCommand& command) {
        std::string out;
        for (const auto& r : command.secretAnswerBytes()) out += std::to_string(r.offset) + "+" + std::to_string(r.size) + " ";
        return out;
    };
    EXPECT_EQ(answerSecrets(ReadFiscalizationParametrsCommand(30, 1)), "2+4 ");
    EXPECT_EQ(answerSecrets(ReadTableCommand(30, 2, 30, 1, 1, 4)), "2+4 ");
    EXPECT_EQ(answerSecrets(ReadTableCommand(30, 2, 30, 2, 0, 21)), "");
    EXPECT_EQ(answerSecrets(ReadTableCommand(30, 4, 1, 1, 0, 40)), "");
    EXPECT_EQ(answerSecrets(ReadTableCommand(30, 1, 1, 6, 1, 4)), "2+4 ");
    EXPECT_EQ(answerSecrets(ReadTableCommand(30, 9, 1, 4, 1, 4, true)), "2+4 ");
    // The default tax-inspector and administrator passwords, model parameters 71 and 72.
    EXPECT_EQ(answerSecrets(GetDeviceModelWideCommand(std::uint8_t{1})), "17+8 ");
}

TEST(AnswerSecrets, AFieldWhoseNameSaysPasswordHoldsOne) {
    struct Case {
        const char* name;
        bool password;
    } cases[] = {
        {"Пароль", true},          {"ПАРОЛЬ АДМИНИСТРАТОРА", true}, {"Новый пароль", true},
        {"Пароль сервисного центра", true}, {"Password", true}, {"ADMIN PASSWORD", true},
        {"Имя кассира", false},    {"Пароли", false},               {"Ставка", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPasswordFieldName(c.name), c.password) << c.name;
}

}  // namespace
}  // namespace orvanta
