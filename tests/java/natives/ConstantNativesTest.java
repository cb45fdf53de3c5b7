package orvanta.javatest;

import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.TreeSet;

import zelmor.orvanta.classic_interface.classic_interface;
import zelmor.orvanta.classic_interface.classic_orvantaJNI;

/**
 * Every constant native against the catalogue's files, the C++ class and the texts' mode tables.
 * Arguments: the catalogue folder.
 */
public final class ConstantNativesTest {
    /** name of the native's constant -> [value, the C++ member's name] from enums.tsv and constants.tsv. */
    static Map<String, Object[]> catalogue(Path folder) throws Exception {
        final Map<String, Object[]> rows = new LinkedHashMap<>();
        for (String line : Files.readAllLines(folder.resolve("enums.tsv"), StandardCharsets.UTF_8)) {
            if (line.isBlank() || line.startsWith("#")) continue;
            final String[] f = line.split("\t");
            rows.put(f[0] + "_" + f[1], new Object[] {Integer.parseInt(f[2]), f[1]});
        }
        for (String line : Files.readAllLines(folder.resolve("constants.tsv"), StandardCharsets.UTF_8)) {
            if (line.isBlank() || line.startsWith("#")) continue;
            final String[] f = line.split("\t");
            rows.put(f[0], new Object[] {Integer.parseInt(f[1]), f[0]});
        }
        return rows;
    }

    static int nativeValue(String name) throws Exception {
        final Method method = classic_orvantaJNI.class.getMethod("classic_interface_" + name + "_get");
        return (Integer) method.invoke(null);
    }

    static TreeSet<Integer> family(Map<String, Object[]> rows, String prefix) {
        final TreeSet<Integer> values = new TreeSet<>();
        rows.forEach((name, row) -> {
            if (name.startsWith(prefix)) values.add((Integer) row[0]);
        });
        return values;
    }

    static TreeSet<Integer> set(int[] values) {
        final TreeSet<Integer> out = new TreeSet<>();
        for (int v : values) out.add(v);
        return out;
    }

    public static void main(String[] args) throws Exception {
        final Map<String, Object[]> rows = catalogue(Path.of(args[0]));
        Check.test("the catalogue has 109 constants", () -> Check.equal(109, rows.size(), "rows"));
        Check.test("every native equals the catalogue and the holder's field", () -> {
            for (Map.Entry<String, Object[]> row : rows.entrySet()) {
                Check.equal(row.getValue()[0], nativeValue(row.getKey()), row.getKey());
                Check.equal(row.getValue()[0], classic_interface.class.getField((String) row.getValue()[1]).getInt(null),
                            "field " + row.getValue()[1]);
            }
        });
        Check.test("the natives equal the C++ constants", () -> {
            final String[] cpp = TestNatives.cppConstants();
            Check.equal(rows.size(), cpp.length, "C++ constants");
            for (String pair : cpp) {
                final String name = pair.substring(0, pair.indexOf('='));
                Check.equal(Integer.parseInt(pair.substring(name.length() + 1)), nativeValue(name), name);
            }
        });
        Check.test("PM_ and PSM_ are the texts' mode tables", () -> {
            Check.equal(set(TestNatives.modeNumbers(false)), family(rows, "PM_"), "PM_");
            Check.equal(set(TestNatives.modeNumbers(true)), family(rows, "PSM_"), "PSM_");
        });
        Check.test("constants sharing a number each return their own", () -> {
            Check.equal(0, classic_interface.MU_Item, "MU_Item");
            Check.equal(0, classic_interface.TT_Byte, "TT_Byte");
            Check.equal(12, classic_interface.PM_CryptoJournalReportInProgress, "PM_CryptoJournalReportInProgress");
            Check.equal(255, classic_interface.MU_Other, "MU_Other");
        });
        Check.finish();
    }
}
