#ifndef CLASSIC_INTERFACE_C_H
#define CLASSIC_INTERFACE_C_H
/* The classic driver interface for C: set properties, run an operation, read its result code
   and the properties it filled in, on an object reached through a handle.

       void** ecr = c_classic_init("front");
       Set_ConnectionURI(ecr, "tcp://192.168.137.111:7778?protocol=v1", -1);
       if (Connect(ecr) != 0) {
           char text[256];
           Get_ResultCodeDescription(ecr, text, sizeof text);
       }
       c_classic_deinit(ecr);

   Every function but c_classic_init and setLogCallback takes the handle first and bears the
   name of the classic_interface member that it calls. No function lets a failure out: an
   operation reports it by its result code (also in ResultCode, its text in
   ResultCodeDescription); a getter, setter or irregular member that fails writes one error
   line on the log ("Get_Name: text"), stores nothing and returns zero, false or length 0.
   A NULL handle, or a handle whose cell holds no object, is such a failure too: an operation
   then returns -1, any other function its zero, false or length 0 (writing nothing to the
   buffer), and each writes one error line ("Beep: null handle", "Beep: the handle holds no
   object"). Only c_classic_deinit takes NULL silently. A handle after c_classic_deinit is
   freed memory, which no function can tell from a live one: never pass it.

   Types: bool is one byte; dates are long long seconds since 1970 (UTC); an enumeration
   crosses as int, the number of its enumerator.
   Texts: a getter copies at most capacity - 1 bytes and a NUL into the buffer (nothing when
   the capacity is 0; a null buffer counts as capacity 0) and returns the value's whole
   length, which may hold NUL bytes: ask with capacity 0, then give length + 1 bytes. A setter
   takes the exact number of bytes, or -1 for a text that ends at its first NUL; a length of 0
   reads nothing, and a length below -1, or a null text with a length other than 0, sets
   nothing. Byte arrays: the same without the terminator (the getter writes at most capacity
   bytes; the setter refuses null data with a length other than 0).

   Valid as C11 and as C++. The library is built for Linux x86_64 (64-bit size_t and
   pointers). */
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#define ORVANTA_C_API __attribute__((visibility("default")))
#ifdef __cplusplus
#define ORVANTA_C_NOTHROW noexcept
extern "C" {
#else
#define ORVANTA_C_NOTHROW
#endif

/* Receives one log line of the library: its bytes (CR LF included) and their number. The text
   is valid until the function returns. It runs on the thread that logs, one line at a time,
   and must not call into the library (a line that it causes is dropped). */
typedef void (*classic_log_callback)(const char* line, size_t length);

/* Receives, on the thread of the call that made the change, the name of a property whose value
   the object changed, with the handle that the callback was registered with. */
typedef void (*classic_property_changed_callback)(void** handle, const char* name, size_t length);

/* A new object, logging as "ci_" followed by the name (NUL-terminated, taken as its bytes; the
   empty name is a name too); without a name (NULL) it logs as "ci_" followed by its own
   address. NULL when it cannot be made. */
ORVANTA_C_API void** c_classic_init(const char* name) ORVANTA_C_NOTHROW;
/* Ends the object (stops its OFD exchange thread, closes its connection) and frees the handle,
   which must then not be used again. NULL does nothing. */
ORVANTA_C_API void c_classic_deinit(void** handle) ORVANTA_C_NOTHROW;

/* The receiver of every log line of the process, for every handle. Call it before the first
   c_classic_init: the log is directed to it then, once for the process, and no log file is
   written. Later calls replace the receiver, from the next line on; NULL drops the lines. A
   call after the first c_classic_init changes nothing visible. */
ORVANTA_C_API void setLogCallback(classic_log_callback callback) ORVANTA_C_NOTHROW;
/* Replaces the object's property-changed receiver; NULL removes it. */
ORVANTA_C_API void setPropertyChangedCallback(void** handle, classic_property_changed_callback callback) ORVANTA_C_NOTHROW;

#include "classic_interface_c_functions.inc"

#ifdef __cplusplus
}
#endif

#endif
