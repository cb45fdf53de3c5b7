// The names of the register's mode byte, its submode and the device codes of a data dump.
#include <cstdint>

#include "texts/text_rows.hpp"

namespace orvanta::rows {
namespace {

// Device codes: the memory or component a data dump comes from.
constexpr TextRow<std::int32_t> deviceCodesEnglish[] = {
    {0, "Stationary FM check"},
    {1, "FM1"},
    {2, "FM2"},
    {3, "Clock"},
    {4, "EEPROM"},
    {5, "FM CPU / FM prg memory"},
    {6, "Program memory"},
    {7, "ROM"},
    {8, "OS image"},
    {9, "uLinux image"},
    {10, "Executable file"},
    {134, "Vantori prg memory"},
};

// The Russian device code names are our own wording.
constexpr TextRow<std::int32_t> deviceCodesRussian[] = {
    {0, "Стационарная проверка ФП"},  // [ru-review]
    {1, "ФП1"},  // [ru-review]
    {2, "ФП2"},  // [ru-review]
    {3, "Часы"},  // [ru-review]
    {4, "Энергонезависимая память"},  // [ru-review]
    {5, "Процессор ФП / память программ ФП"},  // [ru-review]
    {6, "Память программ"},  // [ru-review]
    {7, "ПЗУ"},  // [ru-review]
    {8, "Образ ОС"},  // [ru-review]
    {9, "Образ uLinux"},  // [ru-review]
    {10, "Исполняемый файл"},  // [ru-review]
    {134, "Память программ Вантори"},  // [ru-review]
};

// Key: the whole mode byte, the mode in its low four bits and a status within the mode in its
// high four bits. Only the statuses listed have a name of their own; any other status of a
// mode is not the mode's plain name but unknown.
constexpr TextRow<std::uint8_t> modesEnglish[] = {
    {0x00, "Unknown mode"},  // mode 0, status 0
    {0x01, "Dump mode"},  // mode 1, status 0
    {0x02, "Day opened, day not exeed 24 hours"},  // mode 2, status 0
    {0x03, "Day opened, day exeed 24 hours"},  // mode 3, status 0
    {0x04, "Day closed"},  // mode 4, status 0
    {0x05, "Printer locked - invalid tax password used"},  // mode 5, status 0
    {0x06, "Waiting date confirmation"},  // mode 6, status 0
    {0x07, "Decimal point position change enabled"},  // mode 7, status 0
    {0x08, "Opened document: sale"},  // mode 8, status 0
    {0x09, "Technological reset enabled"},  // mode 9, status 0
    {0x0A, "Test print mode"},  // mode 10, status 0
    {0x0B, "Full report mode"},  // mode 11, status 0
    {0x0C, "Printing EJ report"},  // mode 12, status 0
    {0x0D, "Sale slip opened"},  // mode 13, status 0
    {0x0E, "Wait slip load"},  // mode 14, status 0
    {0x0F, "Slip ready"},  // mode 15, status 0
    {0x18, "Opened document: buy"},  // mode 8, status 1
    {0x1D, "Opened slip document: buy"},  // mode 13, status 1
    {0x1E, "Loading and positioning slip"},  // mode 14, status 1
    {0x28, "Opened document: sale return"},  // mode 8, status 2
    {0x2D, "Opened slip document: sale return"},  // mode 13, status 2
    {0x2E, "Positioning slip"},  // mode 14, status 2
    {0x38, "Opened document: buy return"},  // mode 8, status 3
    {0x3D, "Opened slip document: buy return"},  // mode 13, status 3
    {0x3E, "Printing slip"},  // mode 14, status 3
    {0x48, "Opened document: nonfiscal"},  // mode 8, status 4
    {0x4C, "Slip printed"},  // mode 12, status 4
    {0x4E, "Document printed"},  // mode 14, status 4
    {0x5E, "Ejecting slip"},  // mode 14, status 5
    {0x6E, "Waiting slip removal"},  // mode 14, status 6
};

constexpr TextRow<std::uint8_t> modesRussian[] = {
    {0x00, "Неизвестный режим"},
    {0x01, "Выдача данных"},
    {0x02, "Открытая смена; 24 часа не кончились"},
    {0x03, "Открытая смена; 24 часа кончились"},
    {0x04, "Закрытая смена"},
    {0x05, "Блокировка по неправильному паролю налогового инспектора"},
    {0x06, "Ожидание подтверждения ввода даты"},
    {0x07, "Разрешение изменения положения десятичной точки"},
    {0x08, "Открытый документ: продажа"},
    {0x09, "Режим разрешения тех. обнуления"},
    {0x0A, "Тестовый прогон"},
    {0x0B, "Печать полного отчета"},
    {0x0C, "Печать отчета ЭКЛЗ"},
    {0x0D, "Открыт ПД продажи"},
    {0x0E, "Ожидание загрузки ПД"},
    {0x0F, "ПД сформирован"},
    {0x18, "Открытый документ: покупка"},
    {0x1D, "Открыт ПД покупки"},
    {0x1E, "Загрузка и позиционирование ПД"},
    {0x28, "Открытый документ: возврат продажи"},
    {0x2D, "Открыт ПД возврата продажи"},
    {0x2E, "Позиционирование ПД"},
    {0x38, "Открытый документ: возврат покупки"},
    {0x3D, "Открыт ПД возврата покупки"},
    {0x3E, "Печать ПД"},
    {0x48, "Открытый документ: нефискальный"},
    {0x4C, "Печать ПД закончена"},
    {0x4E, "Печать закончена"},
    {0x5E, "Выброс ПД"},
    {0x6E, "Ожидание извлечения ПД"},
};

// Key: the submode (the "advanced mode" of the state answers).
constexpr TextRow<std::uint8_t> submodesEnglish[] = {
    {0, "Paper present"},
    {1, "Passive parer absence"},
    {2, "Active paper absence"},
    {3, "After active paper absence"},
    {4, "Long report printing stage"},
    {5, "Operation printing stage"},
};

// The Russian submode names are our own wording.
constexpr TextRow<std::uint8_t> submodesRussian[] = {
    {0, "Бумага есть"},  // [ru-review]
    {1, "Пассивное отсутствие бумаги"},  // [ru-review]
    {2, "Активное отсутствие бумаги"},  // [ru-review]
    {3, "После активного отсутствия бумаги"},  // [ru-review]
    {4, "Фаза печати длинного отчета"},  // [ru-review]
    {5, "Фаза печати операции"},  // [ru-review]
};

}  // namespace

TextRows<std::int32_t> deviceCodeNamesEnglish() { return deviceCodesEnglish; }
TextRows<std::int32_t> deviceCodeNamesRussian() { return deviceCodesRussian; }
TextRows<std::uint8_t> deviceModeNamesEnglish() { return modesEnglish; }
TextRows<std::uint8_t> deviceModeNamesRussian() { return modesRussian; }
TextRows<std::uint8_t> deviceSubmodeNamesEnglish() { return submodesEnglish; }
TextRows<std::uint8_t> deviceSubmodeNamesRussian() { return submodesRussian; }

}  // namespace orvanta::rows
