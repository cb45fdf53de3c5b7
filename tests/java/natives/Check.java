package orvanta.javatest;

import java.util.Objects;

/** The assertions of the Java tests: each failure prints a line; finish() sets the exit code. */
final class Check {
    private static int failures;
    private static String current = "";

    private Check() {
    }

    interface Body {
        void run() throws Throwable;
    }

    static void test(String name, Body body) {
        current = name;
        try {
            body.run();
        } catch (Throwable t) {
            fail("unexpected " + t);
            t.printStackTrace(System.out);
        }
    }

    static void fail(String what) {
        ++failures;
        System.out.println("FAILED " + current + ": " + what);
    }

    static void equal(Object expected, Object actual, String what) {
        if (!Objects.deepEquals(expected, actual)) fail(what + ": expected <" + show(expected) + "> but was <" + show(actual) + ">");
    }

    static void isTrue(boolean condition, String what) {
        if (!condition) fail(what);
    }

    /** Runs `body` and checks that it raises `type` with `message` (any message when null). */
    static void raises(Class<? extends Throwable> type, String message, Body body) {
        try {
            body.run();
            fail("no " + type.getName() + " raised");
        } catch (Throwable t) {
            if (t.getClass() != type) {
                fail("expected " + type.getName() + " but got " + t);
            } else if (message != null && !message.equals(t.getMessage())) {
                fail("message: expected <" + message + "> but was <" + t.getMessage() + ">");
            }
        }
    }

    static void finish() {
        System.out.println(failures == 0 ? "all passed" : failures + " failure(s)");
        System.exit(failures == 0 ? 0 : 1);
    }

    private static String show(Object value) {
        if (value instanceof Object[]) return java.util.Arrays.deepToString((Object[]) value);
        if (value instanceof byte[]) return java.util.Arrays.toString((byte[]) value);
        if (value instanceof int[]) return java.util.Arrays.toString((int[]) value);
        return String.valueOf(value);
    }
}
