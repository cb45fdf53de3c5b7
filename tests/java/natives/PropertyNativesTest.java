package orvanta.javatest;

import java.math.BigInteger;
import java.util.Arrays;
import java.util.Date;

import zelmor.orvanta.classic_interface.classic_interface;
import zelmor.orvanta.classic_interface.classic_orvantaJNI;

/** The property natives by Java type: conversions, null values and hostile subclasses. */
public final class PropertyNativesTest {
    static final BigInteger TWO_64 = BigInteger.ONE.shiftLeft(64);

    /** A BigInteger whose toByteArray answers null or throws. */
    static final class HostileNumber extends BigInteger {
        private final boolean throwing;

        HostileNumber(boolean throwing) {
            super("7");
            this.throwing = throwing;
        }

        @Override
        public byte[] toByteArray() {
            if (throwing) throw new IllegalStateException("toByteArray refused");
            return null;
        }
    }

    static final class HostileDate extends Date {
        @Override
        public long getTime() {
            throw new IllegalStateException("getTime refused");
        }
    }

    static long traceLines(String member) {
        return Arrays.stream(TestNatives.loggedLines(0)).filter(l -> l.contains(member)).count();
    }

    public static void main(String[] args) {
        classic_interface.setLogCallback(TestNatives.logFunction(0));
        try (classic_interface ci = new classic_interface()) {
            Check.test("unsigned int setters keep the low 32 bits, getters zero-extend", () -> {
                final long[][] rows = {{0, 0}, {4294967295L, 4294967295L}, {4294967296L, 0}, {4294967297L, 1},
                                       {-1, 4294967295L}, {-4294967296L, 0}, {Long.MAX_VALUE, 4294967295L}};
                for (long[] row : rows) {
                    ci.Set_Password(row[0]);
                    Check.equal(row[1], ci.Get_Password(), "Password " + row[0]);
                    ci.Set_DocumentNumber(row[0]);
                    Check.equal(row[1], ci.Get_DocumentNumber(), "DocumentNumber " + row[0]);
                }
                Check.equal(419L, ci.Get_DriverBuild(), "DriverBuild");
            });
            Check.test("int, long, boolean and double pass unchanged", () -> {
                for (int value : new int[] {Integer.MIN_VALUE, -1, 0, Integer.MAX_VALUE}) {
                    ci.Set_AccType(value);
                    Check.equal(value, ci.Get_AccType(), "AccType " + value);
                }
                for (long value : new long[] {Long.MIN_VALUE, -1, Long.MAX_VALUE}) {
                    ci.Set_Price(value);
                    Check.equal(value, ci.Get_Price(), "Price " + value);
                }
                ci.Set_CutType(true);
                Check.equal(true, ci.Get_CutType(), "CutType true");
                ci.Set_CutType(false);
                Check.equal(false, ci.Get_CutType(), "CutType false");
                for (double value : new double[] {Double.NaN, -0.0, Double.NEGATIVE_INFINITY, 2.5}) {
                    ci.Set_Quantity(value);
                    Check.equal(Double.doubleToRawLongBits(value), Double.doubleToRawLongBits(ci.Get_Quantity()), "Quantity " + value);
                }
            });
            Check.test("an enumeration takes a number that names no enumerator", () -> {
                ci.Set_CodePage(99);
                Check.equal(99, ci.Get_CodePage(), "CodePage");
                ci.Set_CodePage(classic_interface.CODE_PAGE_RUSSIAN);
                Check.equal(1, ci.Get_CodePage(), "CodePage RUSSIAN");
            });
            Check.test("dates: seconds to milliseconds and back, truncating toward zero", () -> {
                final long[][] rows = {{0, 0}, {1000, 1000}, {-1000, -1000}, {1999, 1000}, {-1, 0}, {-999, 0},
                                       {-1500, -1000}, {1700000000123L, 1700000000000L}};
                for (long[] row : rows) {
                    ci.Set_Date(new Date(row[0]));
                    Check.equal(row[1], ci.Get_Date().getTime(), "Date " + row[0] + " ms");
                }
                Check.isTrue(ci.Get_Date() != ci.Get_Date(), "a new Date each call");
            });
            Check.test("seconds beyond a long of milliseconds saturate", () -> {
                final long handle = TestNatives.newObject();
                final long[][] rows = {{Long.MAX_VALUE / 1000, Long.MAX_VALUE / 1000 * 1000}, {Long.MAX_VALUE / 1000 + 1, Long.MAX_VALUE},
                                       {Long.MAX_VALUE, Long.MAX_VALUE}, {Long.MIN_VALUE / 1000, Long.MIN_VALUE / 1000 * 1000},
                                       {Long.MIN_VALUE / 1000 - 1, Long.MIN_VALUE}, {Long.MIN_VALUE, Long.MIN_VALUE}};
                for (long[] row : rows) {
                    TestNatives.setDateSeconds(handle, row[0]);
                    Check.equal(row[1], classic_orvantaJNI.classic_interface_Get_Date(handle, null).getTime(), "seconds " + row[0]);
                }
                TestNatives.deleteObject(handle);
            });
            Check.test("big integers: the getter is never negative, the setter keeps the low 64 bits", () -> {
                final BigInteger[][] rows = {
                    {BigInteger.ZERO, BigInteger.ZERO}, {BigInteger.ONE, BigInteger.ONE},
                    {BigInteger.valueOf(255), BigInteger.valueOf(255)},
                    {BigInteger.ONE.shiftLeft(63), BigInteger.ONE.shiftLeft(63)},
                    {TWO_64.subtract(BigInteger.ONE), TWO_64.subtract(BigInteger.ONE)}, {TWO_64, BigInteger.ZERO},
                    {TWO_64.add(BigInteger.valueOf(5)), BigInteger.valueOf(5)},
                    {BigInteger.valueOf(-1), TWO_64.subtract(BigInteger.ONE)},
                    {BigInteger.valueOf(-256), TWO_64.subtract(BigInteger.valueOf(256))},
                };
                for (BigInteger[] row : rows) {
                    ci.Set_CheckSum(row[0]);
                    Check.equal(row[1], ci.Get_CheckSum(), "CheckSum " + row[0]);
                }
            });
            Check.test("null values raise NullPointerException and leave the property", () -> {
                ci.Set_Date(new Date(5000));
                Check.raises(NullPointerException.class, "null std::time_t", () -> ci.Set_Date(null));
                Check.equal(5000L, ci.Get_Date().getTime(), "Date kept");
                ci.Set_CheckSum(BigInteger.TEN);
                Check.raises(NullPointerException.class, "BigInteger null", () -> ci.Set_CheckSum(null));
                Check.equal(BigInteger.TEN, ci.Get_CheckSum(), "CheckSum kept");
            });
            Check.test("hostile subclasses raise and leave the property", () -> {
                ci.Set_CheckSum(BigInteger.TEN);
                Check.raises(NullPointerException.class, null, () -> ci.Set_CheckSum(new HostileNumber(false)));
                Check.raises(IllegalStateException.class, "toByteArray refused", () -> ci.Set_CheckSum(new HostileNumber(true)));
                Check.equal(BigInteger.TEN, ci.Get_CheckSum(), "CheckSum kept");
                ci.Set_Date(new Date(5000));
                Check.raises(IllegalStateException.class, "getTime refused", () -> ci.Set_Date(new HostileDate()));
                Check.equal(5000L, ci.Get_Date().getTime(), "Date kept");
                Check.equal(-12, ci.Quorzel(), "the JVM goes on");
            });
            Check.test("byte arrays", () -> {
                final byte[] all = new byte[256];
                for (int i = 0; i < 256; ++i) all[i] = (byte) i;
                final byte[] given = all.clone();
                ci.Set_BlockData(given);
                Check.equal(all, ci.Get_BlockData(), "all 256 values");
                Check.equal(all, given, "the caller's array after the set");
                Check.isTrue(ci.Get_BlockData() != ci.Get_BlockData(), "a new array each call");
                Check.raises(NullPointerException.class, "null std::vector<uint8_t> &", () -> ci.Set_BlockData(null));
                Check.equal(all, ci.Get_BlockData(), "kept after null");
                ci.Set_BlockData(new byte[0]);
                Check.equal(0, ci.Get_BlockData().length, "empty, not null");
            });
            Check.test("strings round-trip as UTF-8", () -> {
                for (String text : new String[] {"ABC", "Кассовый чек №1", "", "price 5 \u20ac"}) {
                    ci.Set_AttributeValue(text);
                    Check.equal(text, ci.Get_AttributeValue(), "text " + text);
                }
                ci.Set_AttributeValue("ABC");
                Check.equal("414243", TestNatives.attributeValueHex(handleOf(ci)), "ABC bytes");
            });
            Check.test("a character outside the Basic Multilingual Plane is 4 bytes", () -> {
                ci.Set_AttributeValue("\uD83D\uDE00");
                Check.equal("\uD83D\uDE00", ci.Get_AttributeValue(), "emoji");
                Check.equal("F09F9880", TestNatives.attributeValueHex(handleOf(ci)), "emoji bytes");
                ci.Set_AttributeValue("a\uD800b");
                Check.equal("61EFBFBD62", TestNatives.attributeValueHex(handleOf(ci)), "a lone surrogate");
            });
            Check.test("U+0000 cuts the text", () -> {
                ci.Set_AttributeValue("ab\u0000cd");
                Check.equal("6162", TestNatives.attributeValueHex(handleOf(ci)), "bytes");
                Check.equal("ab", ci.Get_AttributeValue(), "text");
            });
            Check.test("bytes that are no UTF-8 read as U+FFFD", () -> {
                ci.Set_LineDataHex("FFFE");
                Check.equal("\uFFFD\uFFFD", ci.Get_LineData(), "FF FE");
                ci.Set_LineDataHex("41E282");
                Check.equal("A\uFFFD", ci.Get_LineData(), "a sequence broken off");
            });
            Check.test("a null String raises and the member writes no trace line", () -> {
                ci.Set_AttributeValue("kept");
                final long before = traceLines("Set_AttributeValue");
                Check.raises(NullPointerException.class, "null string", () -> ci.Set_AttributeValue(null));
                Check.equal(before, traceLines("Set_AttributeValue"), "trace lines");
                Check.equal("kept", ci.Get_AttributeValue(), "kept");
            });
        }
        Check.test("the constructor's name is UTF-8 too", () -> {
            try (classic_interface named = new classic_interface("касса")) {
                final String logger = new String("ci_касса".getBytes(java.nio.charset.StandardCharsets.UTF_8),
                                                 java.nio.charset.StandardCharsets.ISO_8859_1);
                Check.isTrue(Arrays.stream(TestNatives.loggedLines(0)).anyMatch(l -> l.contains("[" + logger)), "logger " + logger);
            }
        });
        Check.finish();
    }

    /** The holder's handle, for the test library's view of the same object. */
    static long handleOf(classic_interface ci) throws Exception {
        final java.lang.reflect.Field field = classic_interface.class.getDeclaredField("handle");
        field.setAccessible(true);
        return field.getLong(ci);
    }
}
