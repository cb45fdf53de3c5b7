// The catalogue generator as the build runs it: a small catalogue that is sound gives the same
// bytes every time and leaves unchanged files alone; each kind of fault in it is refused with
// its file, line and reason, and nothing is written.
#include <algorithm>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/subprocess.hpp"

namespace {

using Files = std::map<std::string, std::string>;

// The rows are picked so that each takes a different path: Alpha is a plain property, Beta is
// read-only, Mode is exposed as an enumeration, Host is secret and takes its default from
// settings.tsv through @Host, Gamma is a second name on Alpha's record, and Build is a constant
// with no record. Supported is the irregular operation, with - as its position. Each text ends in
// a newline, because the fault test appends a row directly. Adding or removing a row here shifts
// the places and positions that kFaults expects.
const Files kSound{
    {"properties.tsv",
     "# comment lines and blank lines are skipped\n"
     "\n"
     "Alpha\tself\ti32\tint\t0\trw\tno\tstd\tstd\tno\t1\tget,set\n"
     "Beta\tself\tstr\tstring\t\"b\"\tro\tno\tstd\tnone\tno\t2\tget\n"
     "Mode\tself\ti32\tenum:TMode\t0\trw\tno\tstd\tstd\tno\t3\tget,set\n"
     "Host\tself\tstr\tstring\t@Host\trw\tno\tstd\tstd\tyes\t4\tget,set\n"
     "Gamma\tAlpha\ti32\tint\t0\trw\tno\tstd\tstd\tno\t5\tget,set\n"
     "Build\tnone\tnone\tuint\t@Build\tconst\tno\tstd\tnone\tno\t-\tget\n"},
    {"operations.tsv",
     "Beep\tint\tBeep\t1\tyes\n"
     "BeepAgain\tint\tBeep\t2\tyes\n"
     "Nothing\tint\tnone\t3\tno\n"
     "Supported\tbool\tnone\t-\tyes\n"},
    {"enums.tsv", "TMode\tmode_off\t0\nTMode\tmode_on\t1\n"},
    {"constants.tsv", "XX_Low\t-2147483648\nXX_High\t2147483647\n"},
    {"exports.tsv", "C\tlibrary_version\nC++\tclassic_interface::classic_interface()\n"},
    {"settings.tsv", "Host\tstr\t\"localhost\"\t-\ta host\nBuild\tuint\t@version.tweak\t-\tthe build\n"},
};

// The outcome of one generator run: how the process ended and what its output directory holds
// afterwards.
struct GeneratorRun {
    testsupport::ProcessResult process;
    // Bare file names in the order the directory iterator gives them, which is unspecified, so
    // sort before comparing. It lists what is in the directory after the run, so a second run into
    // the same directory also shows files left by the first.
    std::vector<std::string> written;
};

// GoogleTest builds a new fixture object for each test, so no test sees another's catalogue or
// output. Within a test the usual order is writeCatalogue, then generate, then reading the results
// back from below dir.
class Generator : public ::testing::Test {
protected:
    // The catalogue files lie directly in this directory and the output directories are made below
    // it, so one object gives both the --catalogue and the --out paths.
    testsupport::TempDir dir;

    // Rewrites each named file from scratch, so a second call replaces the earlier text instead of
    // adding to it; a file absent from the map would stay as it was. The stream is a temporary
    // that closes at the end of its statement, so the text is on disk before generate starts the
    // process. Binary mode keeps tabs and newlines exactly as written, which the generator's line
    // counts rely on.
    void writeCatalogue(const Files& files) {
        for (const auto& [name, text] : files) std::ofstream(dir.file(name), std::ios::binary) << text;
    }

    // Runs the generator script as a separate process under the given interpreter and waits for
    // its result, so tests judge it by exit status, stderr and files alone. It asserts nothing
    // itself: callers check the process, since some of them want a failure. The default version
    // matters to the expectations, because its fourth number, 419, comes back as kBuild.
    GeneratorRun generate(const std::string& out, const std::string& version = "1.6.0.419") {
        GeneratorRun run;
        run.process = testsupport::runProcess(ORVANTA_PYTHON, testsupport::ProcessOptions()
                                                                  .arg(ORVANTA_GENERATOR)
                                                                  .arg("--catalogue").arg(dir.path())
                                                                  .arg("--out").arg(out)
                                                                  .arg("--version").arg(version));
        // A refused run may leave no output directory at all, and directory_iterator throws on a
        // missing path. With this check such a run simply gives an empty list.
        if (std::filesystem::exists(out))
            for (const auto& entry : std::filesystem::directory_iterator(out))
                run.written.push_back(entry.path().filename().string());
        return run;
    }
};

TEST_F(Generator, ASoundCatalogueGivesTheSameBytesEveryTime) {
    writeCatalogue(kSound);
    // The two runs go to separate directories, so the second has to produce all its files itself
    // and cannot pass by leaving the first run's files in place.
    const auto first = generate(dir.file("one"));
    ASSERT_TRUE(first.process.exitedWith(0)) << first.process.describe();
    const auto second = generate(dir.file("two"));
    ASSERT_TRUE(second.process.exitedWith(0)) << second.process.describe();
    // Takes the list by value and returns a sorted copy, so the comparison does not depend on
    // directory order and first.written stays unchanged for the loop below.
    auto names = [](std::vector<std::string> files) {
        std::sort(files.begin(), files.end());
        return files;
    };
    // Without this check two empty lists would compare equal, the loop would not run, and the test
    // would pass with nothing generated.
    ASSERT_FALSE(first.written.empty());
    EXPECT_EQ(names(first.written), names(second.written));
    for (const auto& name : first.written)
        EXPECT_EQ(testsupport::readFile(dir.file("one/" + name)), testsupport::readFile(dir.file("two/" + name))) << name;

    const auto records = testsupport::readFile(dir.file("one/impl_records.inc"));
    // The @Host default is not copied into the record as text: the record refers to the constant
    // generated from settings.tsv, so the value is held in one place.
    EXPECT_NE(records.find("Property<std::string> Host{\"Host\", &notificator, std::string(orvanta::settings::kHost)};"), std::string::npos) << records;
    EXPECT_EQ(records.find("Gamma"), std::string::npos) << "a second name has no record";
    const auto accessors = testsupport::readFile(dir.file("one/impl_accessors.cpp"));
    // Gamma keeps an accessor of its own name, but the accessor reads Alpha's record, as its
    // second column says. Build has no record, so its accessor returns the settings constant
    // directly.
    EXPECT_NE(accessors.find("int classic_interface::Impl::Get_Gamma() const { return Alpha.get(); }"), std::string::npos);
    EXPECT_NE(accessors.find("unsigned int classic_interface::Impl::Get_Build() const { return orvanta::settings::kBuild; }"), std::string::npos);
    EXPECT_NE(testsupport::readFile(dir.file("one/settings.hpp")).find("inline constexpr unsigned int kBuild = 419;"), std::string::npos);
}

TEST_F(Generator, AnUnchangedFaceKeepsItsTimeStamp) {
    writeCatalogue(kSound);
    ASSERT_TRUE(generate(dir.file("out")).process.exitedWith(0));
    struct stat before {};
    ASSERT_EQ(stat(dir.file("out/impl_records.inc").c_str(), &before), 0);
    // Moves the stamp an hour back so that a rewrite would be plain to see. Two runs close
    // together could otherwise get equal stamps on a file system with coarse times, and a
    // rewritten file would look untouched.
    std::filesystem::last_write_time(dir.file("out/impl_records.inc"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The stamp is read back instead of keeping the computed time, because the file system may
    // round what it stores and the later comparison is exact.
    const auto stamped = std::filesystem::last_write_time(dir.file("out/impl_records.inc"));
    Files changed = kSound;
    // A new operation alters the operation rows but not the property records, which is what lets
    // impl_records.inc stay the same. Its position has to be 4: the sound rows use 1 to 3,
    // Supported has none, and a gap or a repeat would be refused.
    changed["operations.tsv"] += "Extra\tint\tnone\t4\tyes\n";
    writeCatalogue(changed);
    ASSERT_TRUE(generate(dir.file("out")).process.exitedWith(0));
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("out/impl_records.inc")), stamped);
    // Shows that the second run did take in the changed catalogue; without this, a run that wrote
    // nothing at all would also keep the stamp.
    EXPECT_NE(testsupport::readFile(dir.file("out/operation_rows.inc")).find("ORVANTA_OPERATION(Extra, int, none, 4, true)"), std::string::npos);
}

// The exported class's faces: each member under its own name around the catalogue's body, the
// constants, and the export list with every member and the hand-written rows.
TEST_F(Generator, TheClassFacesFollowTheCatalogue) {
    writeCatalogue(kSound);
    ASSERT_TRUE(generate(dir.file("out")).process.exitedWith(0));
    std::string definitions;
    // The definitions are spread over four sources. Joining them keeps the test independent of
    // which part a member lands in.
    for (int part = 1; part <= 4; ++part)
        definitions += testsupport::readFile(dir.file("out/interface_operations_" + std::to_string(part) + ".cpp"));
    const std::string declarations = testsupport::readFile(dir.file("out/interface_operations.inc"));
    const std::string constants = testsupport::readFile(dir.file("out/interface_constants.inc"));
    const std::string script = testsupport::readFile(dir.file("out/classic_orvanta.map"));
    const std::string expected = testsupport::readFile(dir.file("out/exports.txt"));
    for (const char* text : {"int Beep();", "int BeepAgain();", "int Nothing();", "bool Supported();"})
        EXPECT_NE(declarations.find(text), std::string::npos) << text;
    // The third column of operations.tsv chooses the body. BeepAgain names Beep there, so it runs
    // Impl::Beep but passes its own name, while Nothing has none and goes to runNotSupported.
    for (const char* text : {R"(classic_members::run(*impl, "Beep", &Impl::Beep))",
                             R"(classic_members::run(*impl, "BeepAgain", &Impl::Beep))",
                             R"(classic_members::runNotSupported(*impl, "Nothing"))"})
        EXPECT_NE(definitions.find(text), std::string::npos) << text;
    // An irregular member is written by hand.
    EXPECT_EQ(definitions.find("classic_interface::Supported("), std::string::npos);
    // The sound constants sit on both ends of the int range, so the lowest accepted value is seen
    // to come through unchanged; the fault table tries the values one step beyond each end.
    EXPECT_NE(constants.find("static constexpr int XX_Low = -2147483648;"), std::string::npos) << constants;

    // The property members: a second name on its record's accessors under its own name, a
    // secret row through the secret bodies, texts by reference, a constant without a setter.
    std::string properties;
    for (int part = 1; part <= 4; ++part)
        properties += testsupport::readFile(dir.file("out/interface_properties_" + std::to_string(part) + ".cpp"));
    const std::string propertyDeclarations = testsupport::readFile(dir.file("out/interface_properties.inc"));
    for (const char* text : {"int Get_Gamma() const;", "void Set_Gamma(int value);", "classic_interface::TMode Get_Mode() const;",
                             "void Set_Host(const std::string& value);", "unsigned int Get_Build() const;"})
        EXPECT_NE(propertyDeclarations.find(text), std::string::npos) << text;
    // Build is const and Beta is ro, and both have none as their setter, so a setter must not even
    // be declared for them.
    EXPECT_EQ(propertyDeclarations.find("Set_Build"), std::string::npos);
    EXPECT_EQ(propertyDeclarations.find("Set_Beta"), std::string::npos);
    // Gamma shows the split between name and body: the text passed is Get_Gamma while the member
    // pointer is Get_Alpha. Host has yes in its tenth column, which moves both of its accessors to
    // the secret variants.
    for (const char* text : {R"(return runGetter(*impl, "Get_Gamma", &Impl::Get_Alpha);)",
                             R"(runSetter(*impl, "Set_Gamma", &Impl::Set_Alpha, value);)",
                             R"(return runSecretGetter(*impl, "Get_Host", &Impl::Get_Host);)",
                             R"(runSecretSetter(*impl, "Set_Host", &Impl::Set_Host, value);)",
                             R"(return runGetter(*impl, "Get_Build", &Impl::Get_Build);)"})
        EXPECT_NE(properties.find(text), std::string::npos) << text;

    // In byte order: the C names (Beep to Get_Mode), the Java natives' names (every operation,
    // irregular member, getter, setter and constant, the three callbacks and the three object
    // natives, as JNI spells them), the rest of the C names (Set_Alpha to Supported), then the
    // C++ ones.
    const std::string java = "Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_";
    // JNI writes an underscore inside a Java name as _1, because a plain underscore separates the
    // parts. So Get_Alpha appears as Get_1Alpha, and the ending __SWIG_0 becomes _1_1SWIG_10,
    // where the last 0 is the overload's own digit.
    std::string javaExpected;
    // These names are joined as they stand, without sorting, so the list itself must be kept in
    // byte order: capitals come before small letters, which puts XX_1Low ahead of setLogCallback.
    for (const char* method : {"classic_1interface_1Beep", "classic_1interface_1BeepAgain", "classic_1interface_1Get_1Alpha",
                               "classic_1interface_1Get_1Beta", "classic_1interface_1Get_1Build", "classic_1interface_1Get_1Gamma",
                               "classic_1interface_1Get_1Host", "classic_1interface_1Get_1Mode", "classic_1interface_1Nothing",
                               "classic_1interface_1Set_1Alpha", "classic_1interface_1Set_1Gamma", "classic_1interface_1Set_1Host",
                               "classic_1interface_1Set_1Mode", "classic_1interface_1Supported", "classic_1interface_1TMode_1mode_1off_1get",
                               "classic_1interface_1TMode_1mode_1on_1get", "classic_1interface_1XX_1High_1get",
                               "classic_1interface_1XX_1Low_1get", "classic_1interface_1setLogCallback",
                               "classic_1interface_1setPropertyChangedCallback", "classic_1interface_1setPropertyTouchedCallback",
                               "delete_1classic_1interface", "new_1classic_1interface_1_1SWIG_10", "new_1classic_1interface_1_1SWIG_11"})
        javaExpected += java + method + "\n";
    // The whole file is compared, so an export too many fails as surely as a missing one. The
    // getters of Beta and Host carry [abi:cxx11] because they return std::string and a return type
    // is not otherwise part of such a function's symbol; Set_Host needs no tag, since its
    // parameter type is spelled out. library_version is a C name but closes the list, as l sorts
    // after c.
    EXPECT_EQ(expected, "Beep\nBeepAgain\nGet_Alpha\nGet_Beta\nGet_Build\nGet_Gamma\nGet_Host\nGet_Mode\n" + javaExpected +
              "Set_Alpha\nSet_Gamma\nSet_Host\nSet_Mode\nSupported\n"
              "classic_interface::Beep()\nclassic_interface::BeepAgain()\nclassic_interface::Get_Alpha() const\n"
              "classic_interface::Get_Beta[abi:cxx11]() const\nclassic_interface::Get_Build() const\n"
              "classic_interface::Get_Gamma() const\nclassic_interface::Get_Host[abi:cxx11]() const\n"
              "classic_interface::Get_Mode() const\nclassic_interface::Nothing()\nclassic_interface::Set_Alpha(int)\n"
              "classic_interface::Set_Gamma(int)\n"
              "classic_interface::Set_Host(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)\n"
              "classic_interface::Set_Mode(classic_interface::TMode)\nclassic_interface::Supported()\n"
              "classic_interface::classic_interface()\nlibrary_version\n");
    EXPECT_NE(script.find("global:\n    library_version;\n"), std::string::npos) << script;
    // In a linker version script a quoted C++ name is matched literally. Unquoted, characters such
    // as the brackets in [abi:cxx11] or the * of a pointer would act as a pattern.
    EXPECT_NE(script.find("      \"classic_interface::BeepAgain()\";\n"), std::string::npos) << script;
    // The catch-all under local hides each symbol not listed above it, so a name missing from the
    // script is not exported from the library.
    EXPECT_NE(script.find("local:\n    *;"), std::string::npos) << script;
}

// The C face: a function for each member the C flags name, in the shape of its type, none for
// an operation flagged no; every one declared in the header and defined once.
TEST_F(Generator, TheCFunctionsFollowTheCatalogueFlags) {
    writeCatalogue(kSound);
    ASSERT_TRUE(generate(dir.file("out")).process.exitedWith(0));
    const std::string header = testsupport::readFile(dir.file("out/classic_interface_c_functions.inc"));
    std::string definitions;
    for (int part = 1; part <= 4; ++part)
        definitions += testsupport::readFile(dir.file("out/c_functions_" + std::to_string(part) + ".cpp"));
    // The shapes change at the C boundary: an enumeration such as Mode travels as int, a text
    // getter fills the caller's buffer and returns a size_t, and a text setter takes a pointer
    // with a length.
    for (const char* text : {"ORVANTA_C_API int Beep(void** handle) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API bool Supported(void** handle) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API int Get_Gamma(void** handle) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API int Get_Mode(void** handle) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API void Set_Mode(void** handle, int value) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API unsigned int Get_Build(void** handle) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API size_t Get_Host(void** handle, char* buffer, size_t capacity) ORVANTA_C_NOTHROW;",
                             "ORVANTA_C_API void Set_Host(void** handle, const char* text, int length) ORVANTA_C_NOTHROW;"})
        EXPECT_NE(header.find(text), std::string::npos) << text;
    // Nothing is flagged no in its last column, and neither Beta nor Build lists set. The search
    // is for the bare name, so even a mention in a generated comment would fail the test.
    for (const char* text : {"Nothing", "Set_Beta", "Set_Build"}) {
        EXPECT_EQ(header.find(text), std::string::npos) << text;
        EXPECT_EQ(definitions.find(text), std::string::npos) << text;
    }
    // The C functions go through the public class, not through Impl. BeepAgain therefore points at
    // classic_interface::BeepAgain and not at Beep, since the second name is resolved one layer
    // further down. The bool operation uses query where the int one uses operation.
    for (const char* text : {R"(extern "C" int BeepAgain(void** handle) noexcept { return c_binding::operation(handle, "BeepAgain", &classic_interface::BeepAgain); })",
                             R"(return c_binding::get<int>(handle, "Get_Mode", &classic_interface::Get_Mode);)",
                             R"(c_binding::set(handle, "Set_Mode", &classic_interface::Set_Mode, value);)",
                             R"(return c_binding::getText(handle, "Get_Host", &classic_interface::Get_Host, buffer, capacity);)",
                             R"(c_binding::setText(handle, "Set_Host", &classic_interface::Set_Host, text, length);)",
                             R"(return c_binding::query(handle, "Supported", &classic_interface::Supported);)"})
        EXPECT_NE(definitions.find(text), std::string::npos) << text;
}

// One faulty row and the complaint it must cause. The row is added to an otherwise sound
// catalogue, so the message can only come from that row.
struct Fault {
    // Serves as the trace text and as part of the output directory's name, so keep it unique in
    // the table and free of slashes.
    const char* what;
    // Must be one of the keys of kSound. The test indexes a map with it, so a misspelt name would
    // quietly create a new file instead of spoiling an existing one.
    const char* file;
    std::string append;      // added as the file's next line
    std::string message;     // expected on stderr, "file:line: reason"
};

// Line numbers: properties.tsv has 8 lines, operations.tsv 4, enums.tsv 2, constants.tsv 2,
// exports.tsv 2, settings.tsv 2.
const std::vector<Fault> kFaults{
    {"duplicate", "properties.tsv", "Alpha\tself\ti32\tint\t0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: duplicate name 'Alpha', first at"},
    {"duplicate ignoring case, across files", "operations.tsv", "ALPHA\tint\tnone\t4\tyes",
     "operations.tsv:5: duplicate name 'ALPHA' (differs only in case), first at"},
    {"unknown storage", "properties.tsv", "Delta\tself\ti16\tint\t0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unknown storage 'i16'"},
    {"unknown exposed", "properties.tsv", "Delta\tself\ti32\tshort\t0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unknown exposed 'short'"},
    {"unknown accessor kind", "properties.tsv", "Delta\tself\ti32\tint\t0\trw\tno\tstd\tmagic\tno\t6\tget,set",
     "properties.tsv:9: unknown setter 'magic'"},
    {"unknown shape", "operations.tsv", "Ping\tlong\tnone\t4\tyes", "operations.tsv:5: unknown shape 'long'"},
    {"unknown enumeration", "properties.tsv", "Delta\tself\ti32\tenum:TNope\t0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unknown enumeration 'TNope'"},
    {"unparsable integer default", "properties.tsv", "Delta\tself\ti32\tint\t12abc\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unparsable default '12abc' for storage i32"},
    {"integer default out of range", "properties.tsv", "Delta\tself\ti32\tint\t2147483648\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unparsable default '2147483648' for storage i32"},
    {"unparsable bool default", "properties.tsv", "Delta\tself\tbool\tbool\tyes\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unparsable default 'yes' for storage bool"},
    {"unquoted text default", "properties.tsv", "Delta\tself\tstr\tstring\tCOM0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unparsable default 'COM0' for storage str"},
    {"unknown setting", "properties.tsv", "Delta\tself\ti32\tint\t@Nope\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: unknown setting 'Nope'"},
    {"dangling property alias", "properties.tsv", "Delta\tNope\ti32\tint\t0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: dangling alias: record 'Nope'"},
    {"alias of an alias", "properties.tsv", "Delta\tGamma\ti32\tint\t0\trw\tno\tstd\tstd\tno\t6\tget,set",
     "properties.tsv:9: dangling alias: record 'Gamma'"},
    {"dangling operation alias", "operations.tsv", "Ping\tint\tPong\t4\tyes",
     "operations.tsv:5: dangling alias: body 'Pong'"},
    {"repeated position", "properties.tsv", "Delta\tself\ti32\tint\t0\trw\tno\tstd\tstd\tno\t1\tget,set",
     "properties.tsv:9: JSON-RPC property position 1 repeated, first at"},
    {"missing position", "operations.tsv", "Ping\tint\tnone\t5\tyes", "operations.tsv:0: JSON-RPC method position 4 missing"},
    {"missing column", "properties.tsv", "Delta\tself\ti32\tint\t0\trw\tno\tstd\tstd\tno\t6",
     "properties.tsv:9: 11 columns, expected 12"},
    {"setter on a read-only row", "properties.tsv", "Delta\tself\ti32\tint\t0\tro\tno\tstd\tstd\tno\t6\tget",
     "properties.tsv:9: setter std does not fit access ro"},
    {"duplicate enumerator", "enums.tsv", "TOther\tmode_on\t1", "enums.tsv:3: duplicate enumerator 'mode_on'"},
    {"duplicate constant", "constants.tsv", "XX_Low\t1", "constants.tsv:3: duplicate constant 'XX_Low', first at"},
    {"constant named as an enumerator", "constants.tsv", "mode_on\t1",
     "constants.tsv:3: duplicate constant 'mode_on', first at an enumerator of enums.tsv"},
    {"constant above int range", "constants.tsv", "XX_Big\t2147483648",
     "constants.tsv:3: constant 'XX_Big' = 2147483648 is outside int range"},
    {"constant below int range", "constants.tsv", "XX_Small\t-2147483649",
     "constants.tsv:3: constant 'XX_Small' = -2147483649 is outside int range"},
    {"duplicate export", "exports.tsv", "C\tlibrary_version", "exports.tsv:3: duplicate export 'library_version'"},
    {"unparsable setting", "settings.tsv", "Port\ti32\tlots\t-\tthe port", "settings.tsv:3: unparsable value 'lots' for a i32 setting"},
};

TEST_F(Generator, RefusesEachFaultWithItsPlaceAndWritesNothing) {
    for (const auto& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        // Each round starts from a fresh copy and rewrites all the files, which wipes out the row
        // that the previous round added.
        Files files = kSound;
        files[fault.file] += fault.append + "\n";
        writeCatalogue(files);
        // A separate directory for each fault, so files wrongly written in one round cannot be
        // blamed on another.
        const auto run = generate(dir.file(std::string("out-") + fault.what));
        EXPECT_TRUE(run.process.exitedWith(1)) << run.process.describe();
        // The status alone would not be enough, since Python also exits with 1 on an uncaught
        // exception. The full path, line and reason show that the generator itself recognised the
        // fault.
        EXPECT_NE(run.process.err.find(dir.file(fault.message)), std::string::npos) << run.process.err;
        EXPECT_NE(run.process.err.find("nothing written"), std::string::npos);
        // Holds both when the output directory was never made and when it was made but left empty.
        EXPECT_TRUE(run.written.empty());
    }
}

TEST_F(Generator, RefusesAVersionOfAnotherForm) {
    writeCatalogue(kSound);
    // The catalogue is sound here, so the two-part version is the only thing to refuse. Unlike the
    // catalogue faults, this asks only for a status other than 0.
    const auto run = generate(dir.file("out"), "1.6");
    EXPECT_FALSE(run.process.exitedWith(0));
    EXPECT_NE(run.process.err.find("--version wants four numbers"), std::string::npos) << run.process.err;
}

}  // namespace
