/*
 * Checks the Json helper layer against tables of expected results. Each conversion (asString,
 * asInt, asUInt, the 64-bit and largest forms, asDouble, asFloat, asBool) gets one Value of each
 * kind, and each row gives either the result or the exact runtime_error text. checkRows runs those
 * tables and labels each row, so a failure names both the conversion and the case. Further tests
 * compare the compact writer with the library's FastWriter, pin the reader's rules on comments,
 * trailing text and bad input, and check that file writing keeps the replaced file's mode and
 * owner and leaves no temporary file behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_util.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

namespace {

using Json::Value;

// One-letter builders keep the tables short. Each wraps its argument in a Value of the matching
// kind; A and O give an empty array and an empty object.
Value I(Json::Int64 v) { return Value(v); }
Value U(Json::UInt64 v) { return Value(v); }
Value R(double v) { return Value(v); }
Value S(const std::string& v) { return Value(v); }
Value B(bool v) { return Value(v); }
Value A() { return Value(Json::arrayValue); }
Value O() { return Value(Json::objectValue); }

// One row of a conversion table: the result, or the text of the runtime_error.
template <typename T>
struct Row {
    // A row whose error is null expects the conversion to return out. Otherwise out is unused and
    // error holds the exact what() text the thrown runtime_error must carry.
    const char* label;
    Value in;
    T out;
    const char* error;
};

// ok builds a row that must convert to out. fails builds one whose out is a default T and whose
// error text must match the exception.
template <typename T>
Row<T> ok(const char* label, Value in, T out) { return {label, std::move(in), out, nullptr}; }
template <typename T>
Row<T> fails(const char* label, Value in, const char* error) { return {label, std::move(in), T(), error}; }

// For each row, SCOPED_TRACE prefixes any failure with a label such as "asInt of real 2^31". An
// error row that converts without throwing fails and prints the value it got. An exception of any
// type other than runtime_error is reported too, so each row pins both the kind and the message of
// the failure.
template <typename T>
void checkRows(const char* conversion, const std::function<T(const Value&)>& convert,
               const std::vector<Row<T>>& rows)
{
    for (const Row<T>& r : rows) {
        SCOPED_TRACE(std::string(conversion) + " of " + r.label);
        if (!r.error) {
            EXPECT_EQ(convert(r.in), r.out);
            continue;
        }
        try {
            T got = convert(r.in);
            ADD_FAILURE() << "no exception, got " << got;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), r.error);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a runtime_error: " << e.what();
        }
    }
}

// 2^63 and 2^64 are exactly representable as doubles, so these are the first reals just past the
// Int64 and UInt64 ranges.
const double kTwo63 = 9223372036854775808.0;
const double kTwo64 = 18446744073709551616.0;
const Json::Int64 kInt64Min = std::numeric_limits<Json::Int64>::min();
const Json::Int64 kInt64Max = std::numeric_limits<Json::Int64>::max();
const Json::UInt64 kUInt64Max = std::numeric_limits<Json::UInt64>::max();

// Builds a string with an inner zero byte. For example, withZero("ab", "cd") is the five bytes a b
// \0 c d; the length-aware string constructor keeps the part after the zero.
std::string withZero(const char* a, const char* b)
{
    return std::string(a) + std::string(1, '\0') + b;
}

}  // namespace

TEST(JsonConvert, AsString)
{
    // Reals are written with six significant digits. 1234567 becomes 1.23457e+06 while 123456
    // stays plain, and 0.00001 switches to an exponent while 0.0001 does not. A string is cut at
    // its first zero byte, so withZero("ab", "cd") gives "ab".
    checkRows<std::string>("asString", Json::asString, {
        ok<std::string>("null", Value(), ""),
        ok<std::string>("int", I(-12), "-12"),
        ok<std::string>("uint max", U(kUInt64Max), "18446744073709551615"),
        ok<std::string>("real 0.1", R(0.1), "0.1"),
        ok<std::string>("real 1234567", R(1234567.0), "1.23457e+06"),
        ok<std::string>("real 123456", R(123456.0), "123456"),
        ok<std::string>("real 100", R(100.0), "100"),
        ok<std::string>("real 1e-05", R(0.00001), "1e-05"),
        ok<std::string>("real 1e-04", R(0.0001), "0.0001"),
        ok<std::string>("real -2.5", R(-2.5), "-2.5"),
        ok<std::string>("string", S(" a=b "), " a=b "),
        ok<std::string>("string up to its zero byte", S(withZero("ab", "cd")), "ab"),
        ok<std::string>("true", B(true), "true"),
        ok<std::string>("false", B(false), "false"),
        fails<std::string>("array", A(), "Type is not convertible to string"),
        fails<std::string>("object", O(), "Type is not convertible to string"),
    });
}

TEST(JsonConvert, AsInt)
{
    const char* outOfInt = "unsigned integer out of signed int range";
    const char* content = "Content is out of int range";
    // Integers outside the 32-bit range fail with the same message whether they are signed or
    // unsigned. Reals are truncated toward zero (-3.9 gives -3), and nan counts as out of range.
    // Strings are read like a C number parser: leading blanks and a sign are accepted, and reading
    // stops at the first character that does not fit, so "12.7" gives 12. Text with no digits, and
    // 3000000000, fail.
    checkRows<Json::Int>("asInt", Json::asInt, {
        ok<Json::Int>("null", Value(), 0),
        ok<Json::Int>("int min", I(-2147483648LL), -2147483647 - 1),
        ok<Json::Int>("int max", I(2147483647), 2147483647),
        fails<Json::Int>("int 2^31", I(2147483648LL), outOfInt),
        fails<Json::Int>("int below min", I(-2147483649LL), outOfInt),
        ok<Json::Int>("uint 2^31-1", U(2147483647u), 2147483647),
        fails<Json::Int>("uint 2^31", U(2147483648u), outOfInt),
        ok<Json::Int>("real -3.9", R(-3.9), -3),
        ok<Json::Int>("real 3.9", R(3.9), 3),
        ok<Json::Int>("real lower bound", R(-2147483648.0), -2147483647 - 1),
        ok<Json::Int>("real upper bound", R(2147483647.0), 2147483647),
        fails<Json::Int>("real 2^31", R(2147483648.0), "Real out of signed integer range"),
        fails<Json::Int>("real below range", R(-2147483649.0), "Real out of signed integer range"),
        fails<Json::Int>("real nan", R(std::nan("")), "Real out of signed integer range"),
        ok<Json::Int>("string blanks, -17, letters", S("  -17abc"), -17),
        ok<Json::Int>("string 42 then letters", S("42xyz"), 42),
        ok<Json::Int>("string with plus", S("+8"), 8),
        ok<Json::Int>("string real text", S("12.7"), 12),
        ok<Json::Int>("string cut at zero byte", S(withZero("5", "9")), 5),
        fails<Json::Int>("empty string", S(""), content),
        fails<Json::Int>("string 3000000000", S("3000000000"), content),
        fails<Json::Int>("string of letters", S("abc"), content),
        fails<Json::Int>("string of blanks", S("   "), content),
        ok<Json::Int>("true", B(true), 1),
        ok<Json::Int>("false", B(false), 0),
        fails<Json::Int>("array", A(), "Type is not convertible to int"),
        fails<Json::Int>("object", O(), "Type is not convertible to int"),
    });
}

TEST(JsonConvert, AsUInt)
{
    const char* content = "Content is out of UInt range";
    // Negative integers get their own message. Reals are truncated, so 3.99 gives 3, yet -0.5 is
    // refused even though it would truncate to zero. A string with a minus sign fails rather than
    // wrapping to 4294967295.
    checkRows<Json::UInt>("asUInt", Json::asUInt, {
        ok<Json::UInt>("null", Value(), 0),
        ok<Json::UInt>("int 0", I(0), 0),
        ok<Json::UInt>("int 2^32-1", I(4294967295LL), 4294967295u),
        fails<Json::UInt>("int -1", I(-1), "Negative integer can not be converted to unsigned integer"),
        fails<Json::UInt>("int 2^32", I(4294967296LL), "signed integer out of UInt range"),
        ok<Json::UInt>("uint 2^32-1", U(4294967295u), 4294967295u),
        fails<Json::UInt>("uint 2^32", U(4294967296ULL), "unsigned integer out of UInt range"),
        ok<Json::UInt>("real 3.99", R(3.99), 3),
        ok<Json::UInt>("real upper bound", R(4294967295.0), 4294967295u),
        fails<Json::UInt>("real 2^32", R(4294967296.0), "Real out of unsigned integer range"),
        fails<Json::UInt>("real -0.5", R(-0.5), "Real out of unsigned integer range"),
        ok<Json::UInt>("string max", S("4294967295"), 4294967295u),
        ok<Json::UInt>("string 7 then text", S(" 7 days"), 7),
        fails<Json::UInt>("string 2^32", S("4294967296"), content),
        fails<Json::UInt>("string -1 is refused, not wrapped", S("-1"), content),
        fails<Json::UInt>("empty string", S(""), content),
        ok<Json::UInt>("true", B(true), 1),
        fails<Json::UInt>("array", A(), "Type is not convertible to uint"),
        fails<Json::UInt>("object", O(), "Type is not convertible to uint"),
    });
}

TEST(JsonConvert, AsInt64AndLargestInt)
{
    const char* content = "Content is out of Int64 range";
    // One table serves both names, so asLargestInt must behave exactly like asInt64. The real 2^63
    // is accepted and gives the largest value, though Int64 cannot hold it. 2^64, -1e19 and
    // infinity fail, while -2^63 is exact and gives the minimum.
    std::vector<Row<Json::Int64>> rows = {
        ok<Json::Int64>("null", Value(), 0),
        ok<Json::Int64>("int min", I(kInt64Min), kInt64Min),
        ok<Json::Int64>("uint 2^63-1", U(kInt64Max), kInt64Max),
        fails<Json::Int64>("uint 2^63", U(9223372036854775808ULL), "unsigned integer out of Int64 range"),
        ok<Json::Int64>("real -3.9", R(-3.9), -3),
        ok<Json::Int64>("real 2^40", R(1099511627776.0), 1099511627776LL),
        ok<Json::Int64>("real -2^63", R(-kTwo63), kInt64Min),
        ok<Json::Int64>("real 2^63 gives the largest value", R(kTwo63), kInt64Max),
        fails<Json::Int64>("real 2^64", R(kTwo64), "Real out of Int64 range"),
        fails<Json::Int64>("real -1e19", R(-1e19), "Real out of Int64 range"),
        fails<Json::Int64>("real infinity", R(HUGE_VAL), "Real out of Int64 range"),
        ok<Json::Int64>("string min", S("-9223372036854775808"), kInt64Min),
        ok<Json::Int64>("string in a sentence", S("\t5000000000 bytes"), 5000000000LL),
        fails<Json::Int64>("string 2^63", S("9223372036854775808"), content),
        fails<Json::Int64>("string of letters", S("x1"), content),
        ok<Json::Int64>("true", B(true), 1),
        fails<Json::Int64>("array", A(), "Type is not convertible to Int64"),
        fails<Json::Int64>("object", O(), "Type is not convertible to Int64"),
    };
    checkRows<Json::Int64>("asInt64", Json::asInt64, rows);
    checkRows<Json::Int64>("asLargestInt", Json::asLargestInt, rows);
}

TEST(JsonConvert, AsUInt64AndLargestUInt)
{
    const char* content = "Content is out of UInt64 range";
    // The real 2^64 gives UInt64 max, but the next double above it fails. -1 fails on both the
    // integer and the real path, and the real 2^63 converts exactly.
    std::vector<Row<Json::UInt64>> rows = {
        ok<Json::UInt64>("null", Value(), 0),
        ok<Json::UInt64>("int max", I(kInt64Max), static_cast<Json::UInt64>(kInt64Max)),
        fails<Json::UInt64>("int -1", I(-1), "Negative integer can not be converted to UInt64"),
        ok<Json::UInt64>("uint max", U(kUInt64Max), kUInt64Max),
        ok<Json::UInt64>("real 2^63", R(kTwo63), 9223372036854775808ULL),
        ok<Json::UInt64>("real 2^64 gives the largest value", R(kTwo64), kUInt64Max),
        fails<Json::UInt64>("real above 2^64", R(std::nextafter(kTwo64, HUGE_VAL)), "Real out of UInt64 range"),
        fails<Json::UInt64>("real -1", R(-1.0), "Real out of UInt64 range"),
        ok<Json::UInt64>("string max", S("18446744073709551615"), kUInt64Max),
        fails<Json::UInt64>("string 2^64", S("18446744073709551616"), content),
        fails<Json::UInt64>("string -5 is refused, not wrapped", S("  -5"), content),
        fails<Json::UInt64>("empty string", S(""), content),
        ok<Json::UInt64>("false", B(false), 0),
        fails<Json::UInt64>("array", A(), "Type is not convertible to UInt64"),
        fails<Json::UInt64>("object", O(), "Type is not convertible to UInt64"),
    };
    checkRows<Json::UInt64>("asUInt64", Json::asUInt64, rows);
    checkRows<Json::UInt64>("asLargestUInt", Json::asLargestUInt, rows);
}

TEST(JsonConvert, AsDouble)
{
    const char* content = "Content is out of double range";
    // UInt64 max becomes 2^64 because that is the nearest double to 18446744073709551615. Strings
    // may have leading blanks and trailing junk ("  2.5e3xyz" gives 2500), but a value beyond
    // double range, such as 1e400, fails.
    checkRows<double>("asDouble", Json::asDouble, {
        ok<double>("null", Value(), 0.0),
        ok<double>("int", I(-5), -5.0),
        ok<double>("uint max", U(kUInt64Max), kTwo64),
        ok<double>("real", R(0.1), 0.1),
        ok<double>("string with exponent and tail", S("  2.5e3xyz"), 2500.0),
        ok<double>("string fraction", S("-.5"), -0.5),
        ok<double>("string 0.1", S("0.1"), 0.1),
        fails<double>("string beyond double", S("1e400"), content),
        fails<double>("empty string", S(""), content),
        fails<double>("string of letters", S("pi"), content),
        ok<double>("true", B(true), 1.0),
        fails<double>("array", A(), "Type is not convertible to double"),
        fails<double>("object", O(), "Type is not convertible to double"),
    });
}

TEST(JsonConvert, AsFloat)
{
    const char* content = "Content is out of float range";
    // 16777217 is 2^24+1, which a float's 24-bit significand cannot hold, so it rounds to
    // 16777216. 1e39 is beyond the float range and fails.
    checkRows<float>("asFloat", Json::asFloat, {
        ok<float>("null", Value(), 0.0f),
        ok<float>("int 2^24+1 rounds", I(16777217), 16777216.0f),
        ok<float>("uint", U(3u), 3.0f),
        ok<float>("real 0.1", R(0.1), 0.1f),
        ok<float>("string 3.5", S("3.5"), 3.5f),
        ok<float>("string 0.1", S("0.1"), 0.1f),
        fails<float>("string beyond float", S("1e39"), content),
        fails<float>("empty string", S(""), content),
        ok<float>("true", B(true), 1.0f),
        ok<float>("false", B(false), 0.0f),
        fails<float>("array", A(), "Type is not convertible to float"),
        fails<float>("object", O(), "Type is not convertible to float"),
    });
}

TEST(JsonConvert, AsBoolKeepsTheOldRules)
{
    // asBool works as truthiness: null, zero numbers, empty strings and empty containers are
    // false. Text is not parsed, so "0" is true, but a string whose first byte is zero is false.
    // The two containers built here are non-empty so they can show the true case.
    Value withMember = O();
    withMember["a"] = 1;
    Value withElement = A();
    withElement.append(Value());
    checkRows<bool>("asBool", Json::asBool, {
        ok("null", Value(), false),        ok("int 0", I(0), false),
        ok("int -1", I(-1), true),         ok("uint 0", U(0u), false),
        ok("real 0.0", R(0.0), false),     ok("real 0.5", R(0.5), true),
        ok("empty string", S(""), false),  ok("string 0", S("0"), true),
        ok("string of a zero byte", S(withZero("", "x")), false),
        ok("false", B(false), false),      ok("true", B(true), true),
        ok("empty array", A(), false),     ok("array", withElement, true),
        ok("empty object", O(), false),    ok("object", withMember, true),
    });
}

TEST(JsonConvert, IsConvertibleToTable)
{
    // Columns: null, int, uint, real, string, boolean, array, object.
    Value arrayOfOne = A();
    arrayOfOne.append(1);
    Value objectOfOne = O();
    objectOfOne["a"] = 1;
    struct Case { const char* label; Value in; const char* answers; };
    // Each answers string has one y or n per column, in the order of kinds below. For example, int
    // -1 gives nynyyynn: convertible to int, real, string and boolean, but not to null or uint.
    // Zero-like values (0, -0.0, empty string, false) are also convertible to null. An empty
    // container converts to null and to its own kind, a filled one only to its own kind. uint 2^31
    // fails int because it is above the signed range.
    const Case cases[] = {
        {"null", Value(), "yyyyyyyy"},
        {"int 0", I(0), "yyyyyynn"},
        {"int 5", I(5), "nyyyyynn"},
        {"int -1", I(-1), "nynyyynn"},
        {"uint 0", U(0u), "yyyyyynn"},
        {"uint 2^31-1", U(2147483647u), "nyyyyynn"},
        {"uint 2^31", U(2147483648u), "nnyyyynn"},
        {"real 0.0", R(0.0), "yyyyyynn"},
        {"real -0.0", R(-0.0), "yyyyyynn"},
        {"real 1.5", R(1.5), "nyyyyynn"},
        {"real -1.5", R(-1.5), "nynyyynn"},
        {"real 2^31", R(2147483648.0), "nnyyyynn"},
        {"real 2^32", R(4294967296.0), "nnnyyynn"},
        {"real below int", R(-2147483649.0), "nnnyyynn"},
        {"empty string", S(""), "yyyyyynn"},
        {"string of letters", S("abc"), "nyyyyynn"},
        {"false", B(false), "yyyyyynn"},
        {"true", B(true), "nyyyyynn"},
        {"empty array", A(), "ynnnnnyn"},
        {"array", arrayOfOne, "nnnnnnyn"},
        {"empty object", O(), "ynnnnnny"},
        {"object", objectOfOne, "nnnnnnny"},
    };
    const Json::ValueType kinds[] = {Json::nullValue,   Json::intValue,     Json::uintValue,
                                     Json::realValue,   Json::stringValue,  Json::booleanValue,
                                     Json::arrayValue,  Json::objectValue};
    for (const Case& c : cases) {
        std::string got;
        // Builds the row string for one case, one character per kind, so a mismatch prints as a
        // whole row.
        for (Json::ValueType k : kinds) {
            got += Json::isConvertibleTo(c.in, k) ? 'y' : 'n';
        }
        EXPECT_EQ(got, c.answers) << c.label;
    }
}

TEST(JsonText, CompactTextAndArraySearch)
{
    Value v;
    // Keys come out sorted, so "a" comes before "b" even though it was set later, and the text has
    // no spaces.
    v["b"] = 1;
    v["a"].append(true);
    v["a"].append(Value());
    EXPECT_EQ(Json::toString(v), "{\"a\":[true,null],\"b\":1}");
    EXPECT_EQ(Json::toString(Value()), "null");
    EXPECT_EQ(Json::toString(S("x")), "\"x\"");

    Value arr = A();
    for (int n : {3, 1, 3}) {
        arr.append(n);
    }
    // For the value 3, which sits at indexes 0 and 2, the expected answer is 2. A missing value,
    // an empty array and a non-array such as the object v all give -1.
    EXPECT_EQ(Json::searchArrayIndex(arr, Value(3)), 2);
    EXPECT_EQ(Json::searchArrayIndex(arr, Value(1)), 1);
    EXPECT_EQ(Json::searchArrayIndex(arr, Value(4)), -1);
    EXPECT_EQ(Json::searchArrayIndex(v, Value(1)), -1);
    EXPECT_EQ(Json::searchArrayIndex(A(), Value()), -1);
}

TEST(JsonText, CompactTextIsTheLibrarysFastTextWithoutLineEnd)
{
    Value v;
    v["z"] = 0.1;
    v["r"] = 1.0;
    v["big"] = U(kUInt64Max);
    v["neg"] = I(kInt64Min);
    // The string mixes escapes, a control byte, a UTF-8 é and DEL; together with the key holding a
    // zero byte, this compares the escaping of each kind of character.
    v["s"] = "tab\t quote\" back\\ slash/ ctl\x01 caf\xc3\xa9 del\x7f";
    v["e"] = O();
    v["ea"] = A();
    for (int i = 0; i < 40; ++i) {
        v["long"].append(i);  // long arrays go multi-line in the styled writers
    }
    v["nest"]["x"].append(O());
    v["nest"]["x"][0]["k"] = Value();
    v[std::string("key\0zero", 8)] = 1;
    // The expected text is the library FastWriter's output with its trailing newline removed.
    Json::FastWriter fast;
    std::string expected = fast.write(v);
    ASSERT_EQ(expected.back(), '\n');
    expected.pop_back();
    // FastWriter escapes non-ASCII; we keep the bytes, so compare with that one mapped back.
    std::string::size_type at = expected.find("caf\\u00e9");
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, 9, "caf\xc3\xa9");
    EXPECT_EQ(Json::toString(v), expected);
}

TEST(JsonText, BytesThatAreNotUtf8SurviveARoundTrip)
{
    // These bytes are not valid UTF-8. toString must write them unchanged, and fromString must
    // read them back byte for byte.
    const std::string latin1 = "Gr\xfc\xdf" "e \xff\xfe";
    Value v;
    v["name"] = latin1;
    std::string text = Json::toString(v);
    EXPECT_EQ(text, "{\"name\":\"" + latin1 + "\"}");
    Value back;
    ASSERT_TRUE(Json::fromString(back, text));
    EXPECT_EQ(Json::asString(back["name"]), latin1);
}

TEST(JsonText, ParsingRules)
{
    struct Case { const char* text; bool ok; const char* compact; };
    // Comments are accepted and dropped, and text after the first value is ignored. Trailing
    // commas, non-string keys, single quotes, NaN, a UTF-8 byte order mark, and empty or blank
    // input fail. compact is read only for rows that must parse.
    const Case cases[] = {
        {"// line comment\n[1]", true, "[1]"},
        {"/* block */ {\"a\" : 2}", true, "{\"a\":2}"},
        {"5", true, "5"},
        {"\"s\"", true, "\"s\""},
        {"[1] trailing", true, "[1]"},
        {"[1,]", false, nullptr},
        {"{\"a\":1,}", false, nullptr},
        {"{1:2}", false, nullptr},
        {"'a'", false, nullptr},
        {"[NaN]", false, nullptr},
        {"\xef\xbb\xbf[1]", false, nullptr},
        {"", false, nullptr},
        {"   ", false, nullptr},
    };
    for (const Case& c : cases) {
        Value v;
        EXPECT_EQ(Json::fromString(v, c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(Json::toString(v), c.compact) << c.text;
        }
    }
    // Nesting beyond the reader's limit is bad input, not an exception.
    Value deep;
    EXPECT_NO_THROW(EXPECT_FALSE(Json::fromString(deep, std::string(100000, '['))));
}

namespace {

// Returns the permission, setuid, setgid and sticky bits of path, or 0 when stat fails, so a
// missing file reads as mode 0.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(JsonFile, FromFile)
{
    TestSupport::TempDir dir;
    Value v;
    // An empty path, a missing file and a cut-off document give false; a file that starts with a
    // comment loads.
    EXPECT_FALSE(Json::fromFile(v, ""));
    EXPECT_FALSE(Json::fromFile(v, dir.path() + "/missing"));
    std::ofstream(dir.path() + "/c.json") << "// note\n[1]\n";
    ASSERT_TRUE(Json::fromFile(v, dir.path() + "/c.json"));
    EXPECT_EQ(Json::toString(v), "[1]");
    std::ofstream(dir.path() + "/bad.json") << "{\"a\":";
    EXPECT_FALSE(Json::fromFile(v, dir.path() + "/bad.json"));
}

TEST(JsonFile, ToFileReplacesAtomicallyAndKeepsMode)
{
    TestSupport::TempDir dir;
    Value v;
    v["k"] = "v";

    std::string existing = dir.path() + "/old.json";
    std::ofstream(existing) << "previous";
    ASSERT_EQ(chmod(existing.c_str(), 0644), 0);
    // Writing over an existing file replaces its content with compact text and keeps its 0644
    // mode.
    ASSERT_TRUE(Json::toFile(v, existing));
    EXPECT_EQ(TestSupport::readFileBytes(existing), "{\"k\":\"v\"}");
    EXPECT_EQ(modeOf(existing), 0644u);

    std::string fresh = dir.path() + "/new.json";
    // With the third argument true, the file holds StyledWriter text, and a file that did not
    // exist is created with mode 0600.
    ASSERT_TRUE(Json::toFile(v, fresh, true));
    Json::StyledWriter styled;
    EXPECT_EQ(TestSupport::readFileBytes(fresh), styled.write(v));
    EXPECT_EQ(modeOf(fresh), 0600u);

    // Only old.json and new.json may remain; any other entry would be a leftover from a write.
    EXPECT_EQ(TestSupport::listFolder(dir.path()).size(), 2u) << "no temporary file stays behind";
}

TEST(JsonFile, ToFileKeepsTheOwnerOfTheReplacedFile)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "handing a file to another owner needs root";
    }
    TestSupport::TempDir dir;
    std::string path = dir.path() + "/owned.json";
    std::ofstream(path) << "x";
    // The file is first given a non-root owner and group and mode 0640, which needs root. The
    // rewrite must keep all three.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Json::toFile(Value(1), path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(TestSupport::readFileBytes(path), "1");
}

TEST(JsonFile, FailedToFileLeavesNothingBehind)
{
    TestSupport::TempDir dir;
    EXPECT_FALSE(Json::toFile(Value(1), ""));

    // The rename onto a non-empty folder fails: the folder stays, the temporary file goes.
    std::string folder = dir.path() + "/taken";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + "/inside") << "keep";
    EXPECT_FALSE(Json::toFile(Value(1), folder));
    EXPECT_EQ(TestSupport::readFileBytes(folder + "/inside"), "keep");
    EXPECT_EQ(TestSupport::listFolder(dir.path()), std::vector<std::string>{"taken"});

    // A path under folders that do not exist fails too and adds nothing to the temporary folder.
    EXPECT_FALSE(Json::toFile(Value(1), dir.path() + "/no/such/folder/x.json"));
    EXPECT_EQ(TestSupport::listFolder(dir.path()), std::vector<std::string>{"taken"});
}
