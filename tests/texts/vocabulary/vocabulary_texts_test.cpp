// Texts of the command, mode, submode, device-code and model-parameter lookups: rows copied
// byte for byte, and the defaults of keys without a row.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "texts/text_lookups.hpp"

namespace {

using namespace orvanta;

using Lookup = const char* (*)(std::int32_t, Language);

// One signature lets a single checker drive all the tables; lookups that already take a 32-bit key
// are stored as they are.
const Lookup commandNames = commandName;
// The mode lookup takes a byte, so this adapter narrows the key. Spot keys must stay within 0 to
// 255: 0x118 would silently be looked up as 0x18. The lambda captures nothing, which is what lets
// it convert to a plain function pointer.
const Lookup modeNames = [](std::int32_t key, Language language) {
    return deviceModeName(static_cast<std::uint8_t>(key), language);
};
// Narrows the key in the same way, so key 255 is the highest that reaches the lookup unchanged.
const Lookup submodeNames = [](std::int32_t key, Language language) {
    return deviceSubmodeName(static_cast<std::uint8_t>(key), language);
};
const Lookup deviceCodes = deviceCodeName;
const Lookup modelParams = modelParamDescription;

// One key with its expected text in both languages. The table name takes no part in the lookup; it
// only labels a failure.
struct Spot {
    const char* table;
    Lookup lookup;
    std::int32_t key;
    const char* english;
    const char* russian;
};

// Looks each key up four times: in both languages, then with two language values that are neither.
// The checks don't stop at a mismatch, so one run reports every wrong row, and the trace names the
// table and key it belongs to.
void expectSpots(std::initializer_list<Spot> spots) {
    for (const Spot& spot : spots) {
        SCOPED_TRACE(std::string(spot.table) + " key " + std::to_string(spot.key));
        EXPECT_STREQ(spot.lookup(spot.key, kLanguageEnglish), spot.english);
        EXPECT_STREQ(spot.lookup(spot.key, kLanguageRussian), spot.russian);
        // Any language value but Russian reads as English.
        EXPECT_STREQ(spot.lookup(spot.key, 2), spot.english);
        EXPECT_STREQ(spot.lookup(spot.key, -1), spot.english);
    }
}

// The two expected columns are equal on purpose: the language changes nothing for a command that
// has a row. It matters only for the default, which CodesWithoutARowGiveTheDefault checks.
TEST(CommandNames, RowsAreTheRussianNamesInBothLanguages) {
    expectSpots({
        {"command", commandNames, 0x01, "Запрос дампа", "Запрос дампа"},
        {"command", commandNames, 0x11, "Запрос состояния", "Запрос состояния"},
        {"command", commandNames, 0x42, "Отчёт по секциям", "Отчёт по секциям"},
        {"command", commandNames, 0x85, "Закрытие чека", "Закрытие чека"},
        {"command", commandNames, 0xFE, "Сервисная команда", "Сервисная команда"},
        {"command", commandNames, 0xFE03, "Загрузка символа шрифта", "Загрузка символа шрифта"},
        {"command", commandNames, 0xFF72, "Прочитать блок уведомления", "Прочитать блок уведомления"},
    });
}

// The blanks inside these literals are part of what is compared. Closing up a doubled blank, or
// trimming the one at the end of 0xFF60, in either the table or the test makes the comparison
// fail.
TEST(CommandNames, DoubledAndTrailingBlanksAreKept) {
    expectSpots({
        {"command", commandNames, 0xFF39, "Получить статус информационного  обмена",
         "Получить статус информационного  обмена"},
        {"command", commandNames, 0xFF4E, "Запись блока данных прошивки  ФР на SD карту",
         "Запись блока данных прошивки  ФР на SD карту"},
        {"command", commandNames, 0xFF60, "Запрос параметра фискализации ", "Запрос параметра фискализации "},
        {"command", commandNames, 0xFF61, "Проверка  маркированного товара", "Проверка  маркированного товара"},
        {"command", commandNames, 0xFF71, "Начать выгрузку уведомлений  о реализации маркированных товаров",
         "Начать выгрузку уведомлений  о реализации маркированных товаров"},
    });
}

TEST(CommandNames, CodesWithoutARowGiveTheDefault) {
    // 0x1FF01 has 0xFF01 in its low 16 bits, so a lookup that cut the key short would be asking
    // for another code. The negative codes must also reach the default, not an entry before the
    // start of a table.
    for (std::int32_t code : {0x00, 0x8E, 0xE2, 0xE3, 0xFF00, 0xFF44, 0xFF73, 0xFE01, 0x1FF01, -1, INT_MIN}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(commandName(code, kLanguageEnglish), "Unknown command");
        EXPECT_STREQ(commandName(code, kLanguageRussian), "Неизвестная команда");
    }
}

// The low four bits are the mode and the high four its status, and both choose the text: 0x08 and
// 0x18 are both mode 8, yet one is a sale and the other a buy. Key 0x00 has its own row, which
// only the English text shows, since its Russian text equals the default.
TEST(DeviceModes, RowsAreKeyedByTheWholeModeByte) {
    expectSpots({
        {"mode", modeNames, 0x00, "Unknown mode", "Неизвестный режим"},
        {"mode", modeNames, 0x02, "Day opened, day not exeed 24 hours", "Открытая смена; 24 часа не кончились"},
        {"mode", modeNames, 0x08, "Opened document: sale", "Открытый документ: продажа"},
        {"mode", modeNames, 0x09, "Technological reset enabled", "Режим разрешения тех. обнуления"},
        {"mode", modeNames, 0x18, "Opened document: buy", "Открытый документ: покупка"},
        {"mode", modeNames, 0x4C, "Slip printed", "Печать ПД закончена"},
        {"mode", modeNames, 0x4E, "Document printed", "Печать закончена"},
        {"mode", modeNames, 0x6E, "Waiting slip removal", "Ожидание извлечения ПД"},
    });
}

// The lookup must not fall back on the low four bits: 0x02 has a row, but 0x12, the same mode with
// status 1, gives the default.
TEST(DeviceModes, AStatusWithoutARowIsUnknownNotItsMode) {
    // Statuses that only other modes have: modes 0, 2, 15 and 12 with status 1, mode 8 with
    // status 5, mode 14 with status 7, and the highest byte.
    for (int mode : {0x10, 0x12, 0x1F, 0x1C, 0x58, 0x7E, 0xFF}) {
        SCOPED_TRACE(mode);
        EXPECT_STREQ(deviceModeName(static_cast<std::uint8_t>(mode), kLanguageEnglish), "Unknown device mode");
        EXPECT_STREQ(deviceModeName(static_cast<std::uint8_t>(mode), kLanguageRussian), "Неизвестный режим");
    }
}

// Key 5 still has a row and 6 already gives the default; 255 shows that the default holds up to
// the highest byte.
TEST(DeviceSubmodes, RowsAndDefault) {
    expectSpots({
        {"submode", submodeNames, 0, "Paper present", "Бумага есть"},
        {"submode", submodeNames, 1, "Passive parer absence", "Пассивное отсутствие бумаги"},
        {"submode", submodeNames, 5, "Operation printing stage", "Фаза печати операции"},
        {"submode", submodeNames, 6, "Unknown device advanced mode", "'Неизвестный подрежим устройства"},
        {"submode", submodeNames, 255, "Unknown device advanced mode", "'Неизвестный подрежим устройства"},
    });
}

TEST(DeviceCodes, RowsAndTheDefaultOfOutOfRangeAndNegativeCodes) {
    expectSpots({
        {"device code", deviceCodes, 0, "Stationary FM check", "Стационарная проверка ФП"},
        {"device code", deviceCodes, 10, "Executable file", "Исполняемый файл"},
        {"device code", deviceCodes, 134, "Vantori prg memory", "Память программ Вантори"},
    });
    // 11, 133 and 135 lie right beside the rows 10 and 134. The others catch a key cut to a byte:
    // 256 would turn into 0 and -122 into 134, both of which have rows.
    for (std::int32_t code : {11, 133, 135, 256, -1, -122, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(deviceCodeName(code, kLanguageEnglish), "Unknown device code");
        EXPECT_STREQ(deviceCodeName(code, kLanguageRussian), "'Неизвестный код устройства");
    }
}

// The long texts of parameter 33 are written as adjacent literals that the compiler joins, so the
// blank at the end of a piece is part of the text. Number 50 reads the same as the default below
// 64, so it can't tell a row from a missing one.
TEST(ModelParameters, RowsAreCopiedCharacterForCharacter) {
    expectSpots({
        {"model parameter", modelParams, 0, "Journal tape weight sensor", "Весовой датчик контрольной ленты"},
        {"model parameter", modelParams, 23, "Vantori protocol support", "Поддержка протокола Вантори (vantori)"},
        {"model parameter", modelParams, 30, "String break by font number (codes 1…9) in command 2FH",
         "Поддержка переноса строк номером шрифта (коды 1…9) в команде печати строк 2FH"},
        {"model parameter", modelParams, 33,
         "\"SENIOR CASHIER\" permission (28) for X report, operational registers, by departments, by taxes, "
         "by cashiers, by the hour, by goods",
         "Права \"СТАРШИЙ КАССИР\" (28) на снятие отчетов: X, операционных регистров, по отделам, по налогам, "
         "по кассирам, почасового, по товарам"},
        {"model parameter", modelParams, 50, "Reserved", "Зарезервировано"},
        {"model parameter", modelParams, 64, "Font1 print width", "Ширина печати шрифтом 1"},
        {"model parameter", modelParams, 73, "Bluetooth settings table number",
         "Номер таблицы \"BLUETOOTH БЕСПРОВОДНОЙ МОДУЛЬ\""},
        {"model parameter", modelParams, 76, "width of an arbitrary graphic line in bytes (printing a 1D bar code)",
         "Ширина произвольной графической линии в байтах (печать одномерного штрих-кода)"},
        {"model parameter", modelParams, 83, "FFD version field number", "Номер поля версии ФФД"},
    });
}

// The text holds a backslash followed by the letter n, two characters, hence the doubled backslash
// in the literal. The length of 53 counts both, along with the doubled blank after "support"; a
// real line break would make it 52, and strchr would find it.
TEST(ModelParameters, TheLineBreakOfParameter29IsWrittenOutNotABreak) {
    const char* text = modelParamDescription(29, kLanguageEnglish);
    EXPECT_STREQ(text, "String break by '\\n' support  in commands 12H,17H,2FH");
    EXPECT_EQ(std::strlen(text), 53u);
    EXPECT_EQ(std::strchr(text, '\n'), nullptr);
    EXPECT_NE(std::strstr(modelParamDescription(31, kLanguageRussian), "'\\n' (код 10)"), nullptr);
    // The ellipsis is the one character U+2026.
    EXPECT_NE(std::strstr(modelParamDescription(32, kLanguageEnglish), "80H\xE2\x80\xA6" "87H"), nullptr);
}

TEST(ModelParameters, NumbersWithoutARowAreReservedBelow64AndUnknownFrom64) {
    // 63 is the last number on the "Reserved" side. Negative numbers count as below 64, so they
    // give the same text and not the unknown one.
    for (std::int32_t number : {51, 57, 63, -1, -64, INT_MIN}) {
        SCOPED_TRACE(number);
        EXPECT_STREQ(modelParamDescription(number, kLanguageEnglish), "Reserved");
        EXPECT_STREQ(modelParamDescription(number, kLanguageRussian), "Зарезервировано");
    }
    // 84 comes right after 83, which has a row, so it checks the upper edge of the table.
    for (std::int32_t number : {84, 100, 255, INT_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_STREQ(modelParamDescription(number, kLanguageEnglish), "Unknown property");
        EXPECT_STREQ(modelParamDescription(number, kLanguageRussian), "Неизвестный параметр");
    }
}

}  // namespace
