package orvanta.javatest;

import java.lang.reflect.Method;
import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Date;
import java.util.Map;

import zelmor.orvanta.classic_interface.classic_interface;

/**
 * Every property with the standard getter and setter, set and read back through the jar's
 * classic_interface class with a value of its Java type. Arguments: properties.tsv.
 */
public final class PropertyRoundTripTest {
    static final Map<Class<?>, Object> SAMPLES = Map.of(
        int.class, 123456, long.class, 4000000000L, boolean.class, true, double.class, -2.75,
        String.class, "Чек \u2116 7 \uD83D\uDE00", byte[].class, new byte[] {0, -1, 127, -128},
        Date.class, new Date(1700000000000L), BigInteger.class, BigInteger.ONE.shiftLeft(64).subtract(BigInteger.ONE));

    public static void main(String[] args) throws Exception {
        int checked = 0;
        try (classic_interface ci = new classic_interface()) {
            for (String line : Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8)) {
                if (line.isBlank() || line.startsWith("#")) continue;
                final String[] f = line.split("\t");
                // name record storage exposed default access stored_only getter setter ...
                if (!f[5].equals("rw") || !f[7].equals("std") || !f[8].equals("std")) continue;
                final Method getter = classic_interface.class.getMethod("Get_" + f[0]);
                final Class<?> type = getter.getReturnType();
                final Method setter = classic_interface.class.getMethod("Set_" + f[0], type);
                // An int kept as a flag reads back 0 or 1.
                final Object value = f[2].equals("bool") && type == int.class ? (Object) 1 : SAMPLES.get(type);
                final String name = f[0];
                Check.test(name, () -> {
                    setter.invoke(ci, value);
                    Check.equal(value, getter.invoke(ci), name);
                });
                ++checked;
            }
        }
        final int count = checked;
        Check.test("every kind was reached", () -> Check.isTrue(count > 500, "properties checked: " + count));
        Check.finish();
    }
}
