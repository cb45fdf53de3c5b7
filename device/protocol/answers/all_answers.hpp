#pragma once
// Every answer record of the register's and the fiscal storage's commands.
#include "device/protocol/answers/fiscal_memory_answers.hpp"
#include "device/protocol/answers/fs_document_answers.hpp"
#include "device/protocol/answers/fs_status_answers.hpp"
#include "device/protocol/answers/marking_answers.hpp"
#include "device/protocol/answers/model_answers.hpp"
#include "device/protocol/answers/printing_answers.hpp"
#include "device/protocol/answers/register_answers.hpp"
#include "device/protocol/answers/status_answers.hpp"
#include "device/protocol/answers/table_answers.hpp"
#include "device/protocol/service_commands.hpp"
