package orvanta.javatest;

import java.util.Arrays;
import java.util.List;

import zelmor.orvanta.classic_interface.classic_interface;

/** The property callbacks take the address of a native std::function and keep a copy of it. */
public final class CallbackNativesTest {
    static final String NULL_FUNCTION = "Attempt to dereference null std::function< void (std::string const &) >";

    static List<String> recorded(long recorder) {
        return Arrays.asList(TestNatives.recorded(recorder));
    }

    public static void main(String[] args) {
        try (classic_interface ci = new classic_interface()) {
            final long changed = TestNatives.newRecorder();
            final long touched = TestNatives.newRecorder();
            // The notices of one failed operation, each call the same.
            final int[] perCall = {0};
            Check.test("the callbacks count an operation's notices", () -> {
                ci.setPropertyChangedCallback(changed);
                ci.setPropertyTouchedCallback(touched);
                ci.Quorzel();
                perCall[0] = recorded(touched).size();
                Check.equal(List.of("ResultCode", "ResultCodeDescription"), recorded(touched).subList(0, 2), "touched");
                Check.isTrue(recorded(changed).contains("ResultCode"), "changed: " + recorded(changed));
            });
            Check.test("the callbacks count a setter's notices", () -> {
                final int changedBefore = recorded(changed).size(), touchedBefore = recorded(touched).size();
                ci.Set_AccType(7);
                Check.equal(List.of("AccType"), recorded(touched).subList(touchedBefore, recorded(touched).size()), "touched");
                Check.equal(changedBefore, recorded(changed).size(), "a plain setter changes nothing");
                ci.Set_ConnectionType(classic_interface.Tcp);
                Check.isTrue(recorded(changed).subList(changedBefore, recorded(changed).size()).contains("ConnectionType"),
                             "changed: " + recorded(changed));
                Check.isTrue(recorded(touched).contains("ConnectionType"), "touched: " + recorded(touched));
            });
            Check.test("address 0 raises and keeps the earlier callback", () -> {
                Check.raises(NullPointerException.class, NULL_FUNCTION, () -> ci.setPropertyChangedCallback(0));
                Check.raises(NullPointerException.class, NULL_FUNCTION, () -> ci.setPropertyTouchedCallback(0));
                final int before = recorded(touched).size();
                ci.Quorzel();
                Check.equal(before + perCall[0], recorded(touched).size(), "touched after the refused ones");
            });
            Check.test("the object's copy outlives the caller's function object", () -> {
                TestNatives.deleteRecorder(touched);
                final int before = recorded(touched).size();
                ci.Quorzel();
                Check.equal(before + perCall[0], recorded(touched).size(), "touched after the delete");
            });
        }
        Check.finish();
    }
}
