// The settings tables a fresh emulated register has.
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
table|2|30|Пароли кассиров и администраторов
field|1|Пароль|number|4|0|99999999|0
field|2|Имя кассира|text|21|Кассир
table|4|14|Текст в чеке
field|1|Строка|text|40|
field|2|Шрифт|number|1|1|7|1
table|6|6|Налоговые ставки
field|1|Ставка|number|2|0|10000|0
field|2|Название налога|text|40|НДС
table|18|1|Fiscal storage
field|1|Заводской номер ККТ|text|16|0000000012345678
field|2|ИНН|text|12|7700000000
field|3|РНМ|text|20|0000000001012345
field|4|Режим работы|number|1|0|255|0
field|5|Адрес расчетов|text|40|
table|19|1|Сервер ОФД
field|1|Сервер|text|40|ofd.example
field|2|Порт|number|2|1|65535|7777
field|3|Таймаут чтения ответа|number|1|0|255|15
)";

}  // namespace orvanta::emulator
