/* A C11 program that sees the public C header and links libclassic_orvanta.so alone. Each mode
   is one ctest process, since the log's destination is chosen once per process:

     basics            handles, a not-supported operation, the irregular members, null handles
     log-before PATH   a log receiver given before the first object; no file at PATH
     log-after PATH    a log receiver given after it: never called, the lines go to PATH
     property-changed  two handles, each its own receiver, replaced and removed
     swap              one thread logs while another swaps the log receiver (run under tsan) */
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "classic_interface_c.h"

static int failures;
#define CHECK(condition)                                                                   \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);        \
            ++failures;                                                                    \
        }                                                                                  \
    } while (0)

/* Every line a receiver got, one after another, each with its own length. */
struct received {
    char text[1 << 16];
    size_t used;
    size_t lines;
};
static struct received byF, byG;

static void keep(struct received* into, const char* line, size_t length) {
    if (into->used + length < sizeof into->text) {
        memcpy(into->text + into->used, line, length);
        into->used += length;
    }
    ++into->lines;
}
static void receiveF(const char* line, size_t length) { keep(&byF, line, length); }
static void receiveG(const char* line, size_t length) { keep(&byG, line, length); }

/* Whether `text` occurs among the received bytes (which hold no NUL of their own here). */
static int holds(const struct received* in, const char* text) {
    const size_t n = strlen(text);
    for (size_t i = 0; i + n <= in->used; ++i)
        if (memcmp(in->text + i, text, n) == 0) return 1;
    return 0;
}

static void forget(struct received* in) {
    in->used = 0;
    in->lines = 0;
}

static int fileExists(const char* path) { return access(path, F_OK) == 0; }

static void basics(void) {
    setLogCallback(receiveF);
    void** unnamed = c_classic_init(NULL);
    void** empty = c_classic_init("");
    void** first = c_classic_init("till");
    void** second = c_classic_init("till");
    void** cyrillic = c_classic_init("\xD0\xBA\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0");
    CHECK(unnamed != NULL && empty != NULL && first != NULL && second != NULL && cyrillic != NULL);
    CHECK(first != second);
    /* Logger names as the lines carry them, padded to 32 columns. */
    CHECK(holds(&byF, "[ci_0x"));
    CHECK(holds(&byF, "[ci_                             ] [I] classic_interface()"));
    CHECK(holds(&byF, "[ci_till                         ] [I] classic_interface()"));
    CHECK(holds(&byF, "[ci_\xD0\xBA\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0                        ] [I]"));

    CHECK(AboutBox(first) == -12);
    CHECK(Get_ResultCode(first) == -12);
    char text[128];
    memset(text, '#', sizeof text);
    const size_t length = Get_ResultCodeDescription(first, text, sizeof text);
    CHECK(length > 0 && length < sizeof text && strlen(text) == length);
    /* The other object with the same name is its own. */
    CHECK(Get_ResultCode(second) == 0);

    /* The irregular members fail inside; the failure stays in the library as an error line. */
    forget(&byF);
    CHECK(MethodSupported(first) == false);
    CHECK(PropertySupported(first) == false);
    SetFieldMaxValue(first, -7);
    SetFieldMinValue(first, 7);
    CHECK(holds(&byF, "[E] MethodSupported: "));
    CHECK(holds(&byF, "[E] PropertySupported: "));
    CHECK(holds(&byF, "[E] SetFieldMaxValue: "));
    CHECK(holds(&byF, "[E] SetFieldMinValue: "));
    CHECK(Get_ResultCode(first) == -12);

    /* A null handle calls nothing and fails: an operation with -1, every other shape with its
       zero, each with its error line; only c_classic_deinit takes it silently. */
    forget(&byF);
    CHECK(Beep(NULL) == -1);
    CHECK(Get_ResultCode(NULL) == 0);
    CHECK(Get_ResultCodeDescription(NULL, text, sizeof text) == 0);
    CHECK(MethodSupported(NULL) == false);
    Set_Password(NULL, 30);
    setPropertyChangedCallback(NULL, NULL);
    CHECK(holds(&byF, "[E] Beep: null handle"));
    CHECK(holds(&byF, "[E] Get_ResultCodeDescription: null handle"));
    CHECK(holds(&byF, "[E] Set_Password: null handle"));
    CHECK(holds(&byF, "[E] setPropertyChangedCallback: null handle"));
    forget(&byF);
    c_classic_deinit(NULL);
    CHECK(!holds(&byF, "c_classic_deinit"));

    c_classic_deinit(unnamed);
    c_classic_deinit(empty);
    c_classic_deinit(first);
    c_classic_deinit(second);
    c_classic_deinit(cyrillic);
}

static void logBefore(const char* path) {
    remove(path);
    setLogCallback(receiveF);
    void** handle = c_classic_init("before");
    CHECK(holds(&byF, "log start!"));
    CHECK(holds(&byF, "[ci_before                       ] [I] classic_interface()\r\n"));

    /* A new receiver takes the following lines. */
    setLogCallback(receiveG);
    forget(&byF);
    CHECK(MethodSupported(handle) == false);
    CHECK(byF.lines == 0);
    CHECK(holds(&byG, "MethodSupported: "));

    /* Null drops them; they go nowhere else. */
    setLogCallback(NULL);
    forget(&byG);
    CHECK(PropertySupported(handle) == false);
    CHECK(byF.lines == 0 && byG.lines == 0);

    setLogCallback(receiveF);
    CHECK(PropertySupported(handle) == false);
    CHECK(holds(&byF, "PropertySupported: "));
    c_classic_deinit(handle);
    CHECK(!fileExists(path));
}

/* The file is read once the process that wrote it has ended, and so has flushed it. */
static void logAfter(const char* path) {
    remove(path);
    const pid_t child = fork();
    if (child == 0) {
        void** handle = c_classic_init("after");
        setLogCallback(receiveF);
        CHECK(MethodSupported(handle) == false);
        c_classic_deinit(handle);
        CHECK(byF.lines == 0);
        exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    CHECK(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    FILE* file = fopen(path, "rb");
    CHECK(file != NULL);
    if (file != NULL) {
        byG.used = fread(byG.text, 1, sizeof byG.text - 1, file);
        fclose(file);
        CHECK(holds(&byG, "[ci_after                        ] [I] classic_interface()"));
        CHECK(holds(&byG, "[E] MethodSupported: "));
    }
}

/* Each notice: which receiver, the handle it brought, the name. */
struct notice {
    int receiver;
    void** handle;
    char name[64];
};
static struct notice notices[64];
static size_t noticeCount;

static void note(int receiver, void** handle, const char* name, size_t length) {
    if (noticeCount < sizeof notices / sizeof notices[0] && length < sizeof notices[0].name) {
        notices[noticeCount].receiver = receiver;
        notices[noticeCount].handle = handle;
        memcpy(notices[noticeCount].name, name, length);
        notices[noticeCount].name[length] = '\0';
        ++noticeCount;
    }
}
static void changed1(void** handle, const char* name, size_t length) { note(1, handle, name, length); }
static void changed2(void** handle, const char* name, size_t length) { note(2, handle, name, length); }
static void changed3(void** handle, const char* name, size_t length) { note(3, handle, name, length); }

/* Whether exactly the receiver `receiver` was told of ConnectionType, with `handle`. */
static int toldOnlyBy(int receiver, void** handle) {
    int told = 0;
    for (size_t i = 0; i < noticeCount; ++i) {
        if (notices[i].receiver != receiver || notices[i].handle != handle) return 0;
        if (strcmp(notices[i].name, "ConnectionType") == 0) told = 1;
    }
    return told;
}

static void propertyChanged(void) {
    void** one = c_classic_init("one");
    void** two = c_classic_init("two");
    setPropertyChangedCallback(one, changed1);
    setPropertyChangedCallback(two, changed2);

    Set_ConnectionType(one, 6);
    CHECK(toldOnlyBy(1, one));
    noticeCount = 0;
    Set_ConnectionType(two, 6);
    CHECK(toldOnlyBy(2, two));

    /* A second registration replaces the first. */
    setPropertyChangedCallback(one, changed3);
    noticeCount = 0;
    Set_ConnectionType(one, 0);
    CHECK(toldOnlyBy(3, one));

    /* Null removes it. */
    setPropertyChangedCallback(one, NULL);
    noticeCount = 0;
    Set_ConnectionType(one, 6);
    CHECK(noticeCount == 0);
    CHECK(Get_ConnectionType(one) == 6);

    c_classic_deinit(one);
    c_classic_deinit(two);
}

static atomic_size_t swapF, swapG;
static void countF(const char* line, size_t length) {
    (void)line;
    (void)length;
    atomic_fetch_add(&swapF, 1);
}
static void countG(const char* line, size_t length) {
    (void)line;
    (void)length;
    atomic_fetch_add(&swapG, 1);
}
enum { kLoggedLines = 2000 };
static atomic_int logging = 1;

static void* logLines(void* handle) {
    for (int i = 0; i < kLoggedLines; ++i) (void)MethodSupported((void**)handle);
    atomic_store(&logging, 0);
    return NULL;
}

static void swap(void) {
    setLogCallback(countF);
    void** handle = c_classic_init("swap");
    pthread_t logger;
    CHECK(pthread_create(&logger, NULL, logLines, handle) == 0);
    const classic_log_callback receivers[] = {countF, countG, NULL};
    for (unsigned i = 0; atomic_load(&logging); ++i) setLogCallback(receivers[i % 3]);
    pthread_join(logger, NULL);
    setLogCallback(countF);
    c_classic_deinit(handle);
    /* Each line went to one receiver at most (each call logs three). */
    CHECK(atomic_load(&swapF) > 0);
    CHECK(atomic_load(&swapF) + atomic_load(&swapG) <= 3 * kLoggedLines + 100);
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const char* path = argc > 2 ? argv[2] : "";
    if (strcmp(mode, "basics") == 0) basics();
    else if (strcmp(mode, "log-before") == 0) logBefore(path);
    else if (strcmp(mode, "log-after") == 0) logAfter(path);
    else if (strcmp(mode, "property-changed") == 0) propertyChanged();
    else if (strcmp(mode, "swap") == 0) swap();
    else {
        fprintf(stderr, "unknown mode '%s'\n", mode);
        return 2;
    }
    if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
