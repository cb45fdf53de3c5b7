#pragma once
// The text of result code 0 in the process's language ("No errors", "Ошибок нет"), looked
// up once: every successful operation stores it.
//
// The same pointer for the life of the process; concurrent first calls wait for the first.
const char* noErrorText();
