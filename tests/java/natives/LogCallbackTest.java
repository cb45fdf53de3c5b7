package orvanta.javatest;

import java.util.Arrays;

import zelmor.orvanta.classic_interface.classic_interface;

/** In a fresh JVM: the first log registration receives every line, a second changes nothing. */
public final class LogCallbackTest {
    static long count(String[] lines, String logger, String message) {
        return Arrays.stream(lines).filter(l -> l.contains("[" + logger) && l.endsWith("] " + message + "\r\n")).count();
    }

    public static void main(String[] args) {
        classic_interface.setLogCallback(TestNatives.logFunction(0));
        classic_interface.setLogCallback(TestNatives.logFunction(1));
        try (classic_interface ci = new classic_interface("jvm")) {
            ci.Quorzel();
        }
        final String[] first = TestNatives.loggedLines(0);
        Check.test("the first registration receives the lines", () -> {
            Check.equal(1L, count(first, "ci_jvm", "classic_interface()"), "constructor line in " + Arrays.toString(first));
            Check.isTrue(Arrays.stream(first).anyMatch(l -> l.contains("Quorzel")), "the operation's trace");
        });
        Check.test("try-with-resources destroys the object", () ->
                Check.equal(1L, count(first, "ci_jvm", "~classic_interface()"), "destructor line"));
        Check.test("the second registration changed nothing", () ->
                Check.equal(0, TestNatives.loggedLines(1).length, "lines of the second"));
        Check.finish();
    }
}
