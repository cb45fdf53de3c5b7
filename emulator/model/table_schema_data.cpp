// The settings tables a fresh emulated register has: tables 1 to 25 without a gap, so that a
// walk over the tables ends at the first number the register does not know (26), and the
// fields of each table without a gap either. The printing switch is where each model family
// keeps it: table 17, field 7, and for kind-1 registers table 3, field 18. Whether requisites
// sent to the storage are printed too: kind-1 registers in table 1, field 50 (0 prints), the
// others in table 17, field 12 (one bit per requisite, clear prints). Table 25 keeps the
// stamp of the driver that last opened the day.
#include "emulator/model/table_schema.hpp"

namespace orvanta::emulator {

const std::string_view BUILT_IN_TABLES = R"(
table|1|1|Тип и режим кассы
field|1|Автообнуление денежной наличности|number|1|0|1|1
field|2|Открывать денежный ящик|number|1|0|1|1
field|3|Отрезка чека|number|1|0|2|1
field|4|Номер в зале|number|1|1|99|1
field|5|Максимальная сумма чека|number|6|0|281474976710655|9999999999
field|6|Пароль сервисного центра|number|4|0|99999999|0
fields|7-49|Параметр|number|1|0|255|0
field|50|Печать реквизитов|number|1|0|255|0
table|2|30|Пароли кассиров и администраторов
field|1|Пароль|number|4|0|99999999|0
field|2|Имя кассира|text|21|Кассир
table|3|1|Транспортный уровень
field|1|Протокол|number|1|0|2|0
fields|2-17|Параметр|number|1|0|255|0
field|18|Отключение печати|number|1|0|2|0
table|4|14|Текст в чеке
field|1|Строка|text|40|
field|2|Шрифт|number|1|1|7|1
table|5|16|Наименования типов оплаты
field|1|Наименование|text|40|Наличными
table|6|6|Налоговые ставки
field|1|Ставка|number|2|0|10000|0
field|2|Название налога|text|40|НДС
table|7|16|Наименования отделов
field|1|Наименование|text|40|Отдел
table|8|1|Настройка шрифтов
field|1|Шрифт по умолчанию|number|1|1|7|1
table|9|2|Счётчики разной ширины
field|1|Один байт|number|1|0|255|1
field|2|Два байта|number|2|0|65535|2
field|3|Три байта|number|3|0|16777215|3
field|4|Четыре байта|number|4|0|4294967295|4
field|5|Пять байт|number|5|0|1099511627775|5
field|6|Шесть байт|number|6|0|281474976710655|6
field|7|Семь байт|number|7|0|72057594037927935|7
field|8|Восемь байт|number|8|0|18446744073709551615|8
field|9|Текст|text|10|00123
table|10|1|Таблица 10
field|1|Значение|number|1|0|255|0
table|11|1|Таблица 11
field|1|Значение|number|1|0|255|0
table|12|1|Таблица 12
field|1|Значение|number|1|0|255|0
table|13|1|Таблица 13
field|1|Значение|number|1|0|255|0
table|14|1|Таблица 14
field|1|Значение|number|1|0|255|0
table|15|1|Таблица 15
field|1|Значение|number|1|0|255|0
table|16|1|Таблица 16
field|1|Значение|number|1|0|255|0
table|17|1|Региональные настройки
field|1|Язык|number|1|0|1|1
fields|2-6|Параметр|number|1|0|255|0
field|7|Отключение печати|number|1|0|2|0
fields|8-11|Параметр|number|1|0|255|0
field|12|Печать реквизитов|number|1|0|255|0
table|18|1|Fiscal storage
field|1|Заводской номер ККТ|text|16|0000000012345678
field|2|ИНН|text|12|7700000000
field|3|РНМ|text|20|0000000001012345
field|4|Режим работы|number|1|0|255|0
field|5|Адрес расчетов|text|40|
table|19|1|Сервер ОФД
field|1|Сервер|text|40|ofd.example
field|2|Порт|number|2|1|65535|7777
field|3|Таймаут чтения ответа|number|2|0|65535|15
table|20|1|Статус обмена
field|1|Статус|number|1|0|255|0
table|21|1|Сетевые интерфейсы
field|1|Адрес|text|15|192.168.0.2
table|22|1|Таблица 22
field|1|Значение|number|1|0|255|0
table|23|1|Встраиваемая и интернет техника
field|1|Режим|number|1|0|255|0
fields|2-10|Поле|number|1|0|255|0
field|11|УИН|text|20|0010000000000001
table|24|1|Таблица 24
field|1|Значение|number|1|0|255|0
table|25|1|Информация о драйвере
field|1|Драйвер|text|40|
)";

}  // namespace orvanta::emulator
