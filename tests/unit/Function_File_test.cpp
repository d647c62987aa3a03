// The file family of built-ins on the three folders of File_Test.h: its registration order,
// INI documents, numbered binary and text files, the legacy file, files and folders, the
// search, file names, programs, the command line and the registry store.
#include "Builtin_Call.h"
#include "File_Test.h"
#include "Files/Base/Folder_Listing.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_File.h"
#include "Files/Platform/Function_FileM.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Fixture for the file built-ins. It adds a trace log at base/trace.txt on top of the folder
// setup, and its TearDown closes every kind of open file.
class FileBuiltins : public FileFoldersT<BuiltinTest> {
  protected:
    void SetUp() override {
        FileFoldersT<BuiltinTest>::SetUp();
        // Only the second log target is set. It is the file that Trace() reads back, so each test
        // can search the lines printed there.
        Console_SetLogFiles(nullptr, (base / "trace.txt").c_str());
    }
    void TearDown() override {
        // TearDown closes the INI document and frees what Ini_Close returns. It then closes all
        // binary files, text ids 1 to 31 and the legacy file. The log is detached last, before the
        // folders are torn down, so no later line lands in trace.txt.
        MemoryManager_Free(Ini_Close());
        File_CloseAllBinaryFiles();
        // The loop stops before 32, which is the id the text test closes to get the "unexisting
        // text file" report.
        for (int id = 1; id < 32; ++id) Call(F_FileTextClose, {id});
        Call(F_FileClose, {});
        Console_SetLogFiles(nullptr, nullptr);
        FileFoldersT<BuiltinTest>::TearDown();
    }
    // The trace lines printed so far.
    std::string Trace() const { return Read(base / "trace.txt"); }
};

// Takes BuiltinFunctionCount before registering, so the check starts at the family's first slot
// even if other families registered earlier. It then walks the table pair by pair against the
// "name count" words.
TEST(FileRegistration, TheFamilyRegistersInItsOrderWithItsCounts) {
    // Each name is followed by its argument count. For example, "file_close 0" takes none and
    // "ini_read_string 3" takes section, key and default.
    const char* order =
        "file_bin_open 2 file_bin_rewrite 1 file_bin_close 1 file_bin_position 1 file_bin_size 1 file_bin_seek 2 "
        "file_bin_read_byte 1 file_bin_write_byte 2 file_text_open_from_string 1 file_text_open_read 1 "
        "file_text_open_write 1 file_text_open_append 1 file_text_close 1 file_text_read_string 1 "
        "file_text_read_real 1 file_text_readln 1 file_text_eof 1 file_text_eoln 1 file_text_write_string 2 "
        "file_text_write_real 2 file_text_writeln 1 file_open_read 1 file_open_write 1 file_open_append 1 "
        "file_close 0 file_read_string 0 file_read_real 0 file_readln 0 file_eof 0 file_write_string 1 "
        "file_write_real 1 file_writeln 0 file_exists 1 file_delete 1 file_rename 2 file_copy 2 "
        "directory_exists 1 directory_create 1 file_find_first 2 file_find_next 0 file_find_close 0 "
        "file_attributes 2 filename_name 1 filename_path 1 filename_dir 1 filename_drive 1 filename_ext 1 "
        "filename_change_ext 2 execute_program 3 execute_shell 2 parameter_count 0 parameter_string 1 "
        "environment_get_variable 1 registry_write_string 2 registry_write_real 2 registry_read_string 1 "
        "registry_read_real 1 registry_exists 1 registry_write_string_ext 3 registry_write_real_ext 3 "
        "registry_read_string_ext 2 registry_read_real_ext 2 registry_exists_ext 2 registry_set_root 1 "
        "ini_open_from_string 1 ini_open 1 ini_close 0 ini_read_string 3 ini_read_real 3 ini_write_string 3 "
        "ini_write_real 3 ini_key_exists 2 ini_section_exists 1 ini_key_delete 2 ini_section_delete 1 "
        "http_post_string 2 http_get 1 json_encode 1 json_decode 1";
    int32_t first = BuiltinFunctionCount;
    File_RegisterFunctions();
    std::istringstream words(order);
    std::string name;
    int32_t count, at = first;
    while (words >> name >> count) {
        // Stops the test before reading past the table if fewer entries were registered than are
        // listed.
        ASSERT_LT(at, BuiltinFunctionCount);
        EXPECT_EQ(std::string(BuiltinFunctions[at].name), name);
        EXPECT_EQ(BuiltinFunctions[at].argumentCount, count) << name;
        ++at;
    }
    // The string holds 79 pairs. Together with the next check, this proves the family added
    // exactly these entries and nothing after them.
    EXPECT_EQ(at - first, 79);
    EXPECT_EQ(BuiltinFunctionCount, at);
}

// With no document open, every INI built-in reports the missing document, whatever its arguments
// are. Only after one is opened do the per-function type errors appear. Reads and deletes use
// different texts.
TEST_F(FileBuiltins, IniBuiltinsCheckTheDocumentFirstAndTheirArgumentsSecond) {
    EXPECT_EQ(Call(F_IniClose, {}).Text(), "");
    struct Case {
        MathBuiltin* f;
        std::vector<const char*> args;
        const char* error;
    } none[] = {
        {F_IniReadString, {"s", "k", "d"}, "Trying to read from undefined INI file"},
        {F_IniReadReal, {"s", "k", "d"}, "Trying to read from undefined INI file"},
        {F_IniWriteString, {"s", "k", "v"}, "Trying to read from undefined INI file"},
        {F_IniKeyExists, {"s", "k"}, "Trying to read from undefined INI file"},
        {F_IniSectionExists, {"s"}, "Trying to read from undefined INI file"},
        {F_IniKeyDelete, {"s", "k"}, "Trying to change undefined INI file"},
        {F_IniSectionDelete, {"s"}, "Trying to change undefined INI file"},
    };
    for (const Case& c : none) {
        // The string arguments are copied into ScriptValues for a direct call with null self and
        // other. Each copy is freed afterwards so the loop does not leak.
        std::vector<ScriptValue> a(c.args.size());
        for (size_t i = 0; i < a.size(); ++i) Code_SetStringCopy(&a[i], c.args[i]);
        Value r;
        c.f(&r.v, nullptr, nullptr, int32_t(a.size()), a.data());
        for (ScriptValue& v : a) Code_FreeValue(&v);
        EXPECT_TRUE(Reported(c.error)) << c.error;
    }
    // ini_write_real with no document returns 0 and reports the same read text as the other
    // lookups, not a change text.
    EXPECT_EQ(Call(F_IniWriteReal, {"s", "k", 1.0}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to read from undefined INI file"));

    // The document has section s with k=abc and n=2.5e1x. The trailing x tests how much of a
    // number is taken.
    Call(F_IniOpenFromString, {"[s]\nk=abc\nn=2.5e1x\n"});
    // A real default for ini_read_string is refused with a report and an empty result. It is not
    // converted.
    EXPECT_EQ(Call(F_IniReadString, {"s", "k", 3.0}).Text(), "");
    EXPECT_TRUE(Reported("ini_read_string wrong type of arguments"));
    EXPECT_EQ(Call(F_IniReadString, {"s", "k", "d"}).Text(), "abc");
    EXPECT_EQ(Call(F_IniReadString, {"s", "none", "d"}).Text(), "d");
    Call(F_IniReadReal, {"s", 1.0, 0.0});
    EXPECT_TRUE(Reported("ini_read_real wrong type of arguments"));
    EXPECT_EQ(Call(F_IniReadReal, {"s", "k", 7.0}).Real(), 0);     // stored abc
    // 2.5e1 is read as 25 and the trailing x is dropped.
    EXPECT_EQ(Call(F_IniReadReal, {"s", "n", 7.0}).Real(), 25);    // longest decimal prefix
    EXPECT_EQ(Call(F_IniReadReal, {"s", "none", 7.0}).Real(), 7);
    // A text default is parsed the same way. The leading space is skipped and " 2.5x" gives 2.5.
    EXPECT_EQ(Call(F_IniReadReal, {"s", "none", " 2.5x"}).Real(), 2.5); // a text default
    Call(F_IniWriteString, {"s", "k", 1.0});
    EXPECT_TRUE(Reported("Wrong argument types for ini_write_string"));
    Call(F_IniWriteReal, {"s", "k", "1"});
    EXPECT_TRUE(Reported("Wrong argument types for ini_write_real"));
    // A real is stored in six-decimal form, so 0.8 is read back as the text "0.800000".
    Call(F_IniWriteReal, {"s", "r", 0.8});
    EXPECT_EQ(Call(F_IniReadString, {"s", "r", ""}).Text(), "0.800000");
    EXPECT_EQ(Call(F_IniKeyExists, {"s", "r"}).Real(), 1);
    // A real key counts as absent here rather than as a type error. The quiet check below confirms
    // that nothing was reported.
    EXPECT_EQ(Call(F_IniKeyExists, {"s", 1.0}).Real(), 0);
    EXPECT_EQ(Call(F_IniSectionExists, {"s"}).Real(), 1);
    Call(F_IniKeyDelete, {"s", "r"});
    EXPECT_EQ(Call(F_IniKeyExists, {"s", "r"}).Real(), 0);
    Call(F_IniSectionDelete, {"s"});
    EXPECT_EQ(Call(F_IniSectionExists, {"s"}).Real(), 0);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Call(F_IniClose, {}).Text(), ""); // from a string: never written

    // ini_open replaces the open document after writing its changes.
    Call(F_IniOpen, {"a.ini"});
    // A change to a.ini only reaches the disk when another document replaces it. The section and
    // key lines are written with CRLF ends into the save folder.
    Call(F_IniWriteString, {"x", "k", "1"});
    Call(F_IniOpen, {"b.ini"});
    EXPECT_EQ(Read(save / "a.ini"), "[x]\r\nk=1\r\n");
}

// Ids 1 to 31 are handed out in order, and a 32nd open fails with -1. Closing 5 makes it the
// lowest free id, so the next open gets 5 back.
TEST_F(FileBuiltins, BinaryFilesTakeTheLowestFreeSlotUpToThirtyOne) {
    Put(save / "data.bin", "abc");
    for (int id = 1; id <= 31; ++id) EXPECT_EQ(Call(F_FileBinOpen, {"data.bin", 0.0}).Real(), id);
    EXPECT_EQ(Call(F_FileBinOpen, {"data.bin", 0.0}).Real(), -1);
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded)."));
    Call(F_FileBinClose, {5});
    EXPECT_EQ(Call(F_FileBinOpen, {"data.bin", 0.0}).Real(), 5);
    // 40 is past the last slot, and 0 is below the first. Each call names a different report.
    Call(F_FileBinClose, {40});
    EXPECT_TRUE(Reported("Trying to close unopened file."));
    Call(F_FileBinRewrite, {0});
    EXPECT_TRUE(Reported("Trying to rewrite unopened file."));
    Call(F_FileBinPosition, {0});
    EXPECT_TRUE(Reported("File is not opened."));
    // Freeing slot 5 first means the missing file fails because the file is absent, not because
    // the maximum is reached. The trace line shows this.
    Call(F_FileBinClose, {5});
    EXPECT_EQ(Call(F_FileBinOpen, {"missing.bin", 0.0}).Real(), -1);
    EXPECT_NE(Trace().find("Error opening binary file missing.bin\n"), std::string::npos);
}

TEST_F(FileBuiltins, BinaryReadsWritesAndTheProgramFolderStaysUntouched) {
    // The bytes are 0x01 and 0xFF. read_byte gives the unsigned value 255, not -1.
    Put(save / "data.bin", std::string("\x01\xFF", 2));
    double id = Call(F_FileBinOpen, {"data.bin", 0.0}).Real();
    EXPECT_EQ(Call(F_FileBinReadByte, {id}).Real(), 1);
    EXPECT_EQ(Call(F_FileBinSize, {id}).Real(), 2);
    EXPECT_EQ(Call(F_FileBinPosition, {id}).Real(), 1); // size leaves the position
    EXPECT_EQ(Call(F_FileBinReadByte, {id}).Real(), 255);
    // Reading past the end gives 0 and a report.
    EXPECT_EQ(Call(F_FileBinReadByte, {id}).Real(), 0);
    EXPECT_TRUE(Reported("Error reading byte."));
    // Seeking back to offset 1 makes the second byte readable again.
    Call(F_FileBinSeek, {id, 1.0});
    EXPECT_EQ(Call(F_FileBinReadByte, {id}).Real(), 255);

    // Mode 1 writes. The missing folders new/deep are made in the save area.
    double w = Call(F_FileBinOpen, {"new/deep/out.bin", 1.0}).Real();
    ASSERT_GT(w, 0);
    Call(F_FileBinWriteByte, {w, 65.0});
    // Only the low byte is kept: 322 = 256 + 66, and 66 is 'B'.
    Call(F_FileBinWriteByte, {w, 322.0}); // the low 8 bits: 'B'
    // A handle opened only for writing cannot read, so the read gives 0 and a report.
    EXPECT_EQ(Call(F_FileBinReadByte, {w}).Real(), 0);
    EXPECT_TRUE(Reported("Error reading byte."));
    Call(F_FileBinClose, {w});
    EXPECT_EQ(Read(save / "new/deep/out.bin"), "AB");

    // A file shipped in the program folder is changed as a copy in the save area.
    Put(program / "shipped.bin", "xyz");
    // Mode 2 reads the shipped bytes from the program folder. It writes into a copy in the save
    // area, so the original stays "xyz" and the copy becomes "xQz".
    double rw = Call(F_FileBinOpen, {"shipped.bin", 2.0}).Real();
    EXPECT_EQ(Call(F_FileBinReadByte, {rw}).Real(), 'x');
    Call(F_FileBinWriteByte, {rw, double('Q')});
    Call(F_FileBinClose, {rw});
    EXPECT_EQ(Read(program / "shipped.bin"), "xyz");
    EXPECT_EQ(Read(save / "shipped.bin"), "xQz");
    Put(program / "other.bin", "old");
    double re = Call(F_FileBinOpen, {"other.bin", 0.0}).Real();
    // Rewriting a file opened for reading from the program folder empties only the save-area copy.
    // One written byte gives a size of 1.
    Call(F_FileBinRewrite, {re});
    Call(F_FileBinWriteByte, {re, double('N')});
    EXPECT_EQ(Call(F_FileBinSize, {re}).Real(), 1);
    Call(F_FileBinClose, {re});
    EXPECT_EQ(Read(program / "other.bin"), "old");
    EXPECT_EQ(Read(save / "other.bin"), "N");
    // A name climbing above the save area is refused with -1, and nothing appears at base.
    EXPECT_EQ(Call(F_FileBinOpen, {"../../escape.bin", 1.0}).Real(), -1);
    EXPECT_FALSE(fs::exists(base / "escape.bin"));
}

TEST_F(FileBuiltins, TextFilesReadLinesNumbersAndTheByteOrderMark) {
    // A UTF-8 byte order mark precedes "A\r\nB". The first read must skip it to give "A".
    Put(save / "t.txt", "\xEF\xBB\xBF" "A\r\nB");
    double id = Call(F_FileTextOpenRead, {"t.txt"}).Real();
    ASSERT_EQ(id, 1);
    // read_string stops at the line end. A second read there gives "" and eoln is 1, until readln
    // takes the rest of the line, CRLF included.
    EXPECT_EQ(Call(F_FileTextReadString, {id}).Text(), "A");
    EXPECT_EQ(Call(F_FileTextReadString, {id}).Text(), "");
    EXPECT_EQ(Call(F_FileTextEoln, {id}).Real(), 1);
    EXPECT_EQ(Call(F_FileTextReadln, {id}).Text(), "\r\n");
    EXPECT_EQ(Call(F_FileTextEof, {id}).Real(), 0);
    EXPECT_EQ(Call(F_FileTextReadString, {id}).Text(), "B");
    // "B" has no line end after it, so eof is reached right after reading it.
    EXPECT_EQ(Call(F_FileTextEof, {id}).Real(), 1);
    Call(F_FileTextWriteString, {id, "x"});
    EXPECT_TRUE(Reported("File not opened for writing."));
    Call(F_FileTextClose, {id});
    Call(F_FileTextClose, {32});
    EXPECT_TRUE(Reported("Trying to close unexisting text file."));
    // Once an id is closed, it answers as not opened for reading.
    Call(F_FileTextReadln, {id});
    EXPECT_TRUE(Reported("File is not opened for reading."));

    // A text file can also read from a string. read_real skips the leading space and takes 3.5,
    // leaving "\n" for readln.
    double s = Call(F_FileTextOpenFromString, {" 3.5\nnext"}).Real();
    EXPECT_EQ(Call(F_FileTextReadReal, {s}).Real(), 3.5);
    EXPECT_EQ(Call(F_FileTextReadln, {s}).Text(), "\n");
    EXPECT_EQ(Call(F_FileTextReadString, {s}).Text(), "next");
    // A real given as the name fails with -1, and a missing file also fails with -1. Each writes
    // its own trace line.
    EXPECT_EQ(Call(F_FileTextOpenRead, {1.0}).Real(), -1);
    EXPECT_EQ(Call(F_FileTextOpenRead, {"none.txt"}).Real(), -1);
    std::string trace = Trace();
    EXPECT_NE(trace.find("ERROR!!! :: wrong type for filename\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ERROR!!! :: Failed to open file: none.txt\n"), std::string::npos) << trace;
}

TEST_F(FileBuiltins, TextWritesEndLinesWithCrLf) {
    double id = Call(F_FileTextOpenWrite, {"out/w.txt"}).Real();
    ASSERT_GT(id, 0);
    // A "\n" inside written text becomes CRLF, and writeln adds a CRLF too. write_real writes 0.5
    // followed by a space, which gives "a\r\nb\r\n0.5 ".
    Call(F_FileTextWriteString, {id, "a\nb"});
    Call(F_FileTextWriteln, {id});
    Call(F_FileTextWriteReal, {id, 0.5});
    // A handle opened for writing refuses reads.
    Call(F_FileTextReadString, {id});
    EXPECT_TRUE(Reported("File is not opened for reading."));
    Call(F_FileTextClose, {id});
    EXPECT_EQ(Read(save / "out/w.txt"), "a\r\nb\r\n0.5 ");
    // Opening for writing traces the full save-area path of the output file.
    EXPECT_NE(Trace().find("Output file is " + (save / "out/w.txt").string() + "\n"), std::string::npos);
    // Append keeps the earlier contents and adds "!" after the trailing space.
    id = Call(F_FileTextOpenAppend, {"out/w.txt"}).Real();
    Call(F_FileTextWriteString, {id, "!"});
    Call(F_FileTextClose, {id});
    EXPECT_EQ(Read(save / "out/w.txt"), "a\r\nb\r\n0.5 !");
}

TEST_F(FileBuiltins, TheLegacyFileReadsAsTextModeAndStaysInTheSandbox) {
    Call(F_FileOpenWrite, {"legacy.txt"});
    // The legacy file writes a real right-aligned in ten characters with four decimals. 0.5
    // becomes four spaces then "0.5000".
    Call(F_FileWriteReal, {0.5});
    Call(F_FileWriteln, {});
    Call(F_FileWriteString, {"second"});
    Call(F_FileReadString, {});
    EXPECT_TRUE(Reported("File not opened for reading."));
    Call(F_FileClose, {});
    EXPECT_EQ(Read(save / "legacy.txt"), "    0.5000\r\nsecond");

    Call(F_FileOpenRead, {"legacy.txt"});
    // Reading back skips the padding to give 0.5. readln then returns "\n" rather than the CRLF
    // that was written.
    EXPECT_EQ(Call(F_FileReadReal, {}).Real(), 0.5);
    EXPECT_EQ(Call(F_FileReadln, {}).Text(), "\n");
    EXPECT_EQ(Call(F_FileEof, {}).Real(), 0);
    EXPECT_EQ(Call(F_FileReadString, {}).Text(), "second");
    EXPECT_EQ(Call(F_FileEof, {}).Real(), 1);
    Call(F_FileWriteString, {"x"});
    EXPECT_TRUE(Reported("File not opened for writing."));
    Call(F_FileClose, {});
    // After file_close, eof reports that no file is open for reading.
    Call(F_FileEof, {});
    EXPECT_TRUE(Reported("File is not opened for reading."));

    // An absolute path outside the sandbox opens nothing. The next write reports the file is not
    // open, and no file appears at base.
    Call(F_FileOpenWrite, {(base / "outside.txt").c_str()});
    Call(F_FileWriteString, {"x"});
    EXPECT_TRUE(Reported("File not opened for writing."));
    EXPECT_FALSE(fs::exists(base / "outside.txt"));
}

TEST_F(FileBuiltins, FilesAndFoldersAcrossBothPlaces) {
    Put(program / "shipped.txt", "s");
    Put(save / "mine.txt", "m");
    fs::create_directories(save / "folder");
    EXPECT_EQ(Call(F_FileExists, {"shipped.txt"}).Real(), 1);
    // file_exists is 0 for a folder, and directory_exists is 0 for a file.
    EXPECT_EQ(Call(F_FileExists, {"folder"}).Real(), 0);
    EXPECT_EQ(Call(F_DirectoryExists, {"folder"}).Real(), 1);
    EXPECT_EQ(Call(F_DirectoryExists, {"mine.txt"}).Real(), 0);
    // Deleting a name found only in the program folder leaves the shipped file in place.
    Call(F_FileDelete, {"shipped.txt"});
    EXPECT_TRUE(fs::exists(program / "shipped.txt"));
    // The copy reads the shipped file and writes into the save area, returning 0. A missing source
    // returns -1 and writes a trace line.
    EXPECT_EQ(Call(F_FileCopy, {"shipped.txt", "copy.txt"}).Real(), 0);
    EXPECT_EQ(Read(save / "copy.txt"), "s");
    EXPECT_EQ(Call(F_FileCopy, {"none.txt", "copy2.txt"}).Real(), -1);
    EXPECT_NE(Trace().find("Unable to open source file none.txt\n"), std::string::npos);
    Call(F_FileRename, {"copy.txt", "renamed.txt"});
    EXPECT_EQ(Read(save / "renamed.txt"), "s");
    Call(F_FileDelete, {"renamed.txt"});
    EXPECT_FALSE(fs::exists(save / "renamed.txt"));
    Call(F_DirectoryCreate, {"made/in/one"});
    EXPECT_TRUE(fs::is_directory(save / "made/in/one"));
    // A rename whose target climbs out of the save area is refused, and the source stays.
    Call(F_FileRename, {"mine.txt", "../../../out.txt"});
    EXPECT_TRUE(fs::exists(save / "mine.txt"));
}

TEST_F(FileBuiltins, TheSearchListsSaveAreaFirstEachNameOnceSortedIgnoringCase) {
    Put(save / "levels/b.dat", "");
    Put(save / "levels/A.dat", "");
    Put(save / "levels/skip.txt", "");
    Put(program / "levels/a.dat", "");
    Put(program / "levels/B.dat", "");
    Put(program / "levels/c.DAT", "");
    fs::create_directories(save / "levels/sub.dat");
    // Lists one search by calling find_first, then find_next until an empty name, then closing it.
    auto list = [](double bits) {
        std::vector<std::string> names;
        for (std::string n = Call(F_FileFindFirst, {"levels/*.dat", bits}).Text(); !n.empty();
             n = Call(F_FileFindNext, {}).Text())
            names.push_back(n);
        Call(F_FileFindClose, {});
        return names;
    };
    // With attribute 0, the save area's A.dat and b.dat come first, sorted ignoring case. The
    // program folder's names follow. The match on .dat ignores case, so c.DAT is included and
    // skip.txt is not. A.dat and a.dat both appear, so a name is dropped only when the same
    // spelling is already listed.
    EXPECT_EQ(list(0), (std::vector<std::string>{"A.dat", "b.dat", "a.dat", "B.dat", "c.DAT"}));
    // Attribute 16 adds the folder sub.dat in its sorted place among the save-area names.
    EXPECT_EQ(list(16), (std::vector<std::string>{"A.dat", "b.dat", "sub.dat", "a.dat", "B.dat", "c.DAT"}));
    // A pattern matching nothing gives "", and find_next after it also gives "".
    EXPECT_EQ(Call(F_FileFindFirst, {"levels/*.none", 0.0}).Text(), "");
    EXPECT_EQ(Call(F_FileFindNext, {}).Text(), "");
    EXPECT_EQ(Call(F_FileAttributes, {"levels/b.dat", 0.0}).Real(), 0);
}

// Thousands of names: the save area's sorted ignoring case, then those of the program folder's
// that the save area lacks, each once and in order. A search of a folder that has not changed
// gives the same list again (its stamp stands); a change shows in the next search.
TEST_F(FileBuiltins, ALargeSearchKeepsItsOrderAndFollowsItsFolder) {
    std::vector<std::string> expected, extra;
    // Save names alternate l/L and are 3000 in number. Every third name (i % 3 == 0) also sits in
    // the program folder and must not repeat. The i % 3 == 1 cases add 1000 p-names that exist
    // only in the program folder, listed after all the save names.
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, i % 2 ? "L%04d.dat" : "l%04d.dat", i);
        Put(save / "levels" / name, "");
        expected.push_back(name);
        if (i % 3 == 0) Put(program / "levels" / name, ""); // the same name in both folders
        std::snprintf(name, sizeof name, "p%04d.dat", i);
        if (i % 3 == 1) {
            Put(program / "levels" / name, "");
            extra.push_back(name);
        }
    }
    expected.insert(expected.end(), extra.begin(), extra.end());
    auto list = [](uint64_t* stamp) {
        std::vector<std::string> names;
        // The stamp is read right after find_first, while the search just made is still current.
        std::string n = Call(F_FileFindFirst, {"levels/*.dat", 0.0}).Text();
        *stamp = File_FindStamp();
        for (; !n.empty(); n = Call(F_FileFindNext, {}).Text()) names.push_back(n);
        Call(F_FileFindClose, {});
        return names;
    };
    uint64_t first = 0, again = 0, changed = 0;
    EXPECT_EQ(list(&first), expected);
    // Folders as a player's are, not changed just now.
    for (const fs::path& folder : {save / "levels", program / "levels"})
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    // This search, after the folders were back-dated, gives the stamp that the repeat is compared
    // with.
    list(&first);
    EXPECT_EQ(list(&again), expected);
    EXPECT_EQ(again, first);
    EXPECT_NE(first, 0u);

    // Removing L0001 shifts the save names down by one, leaving 2999 of them. m.dat sorts after
    // every l-name, at index 2999, just before the 1000 program names.
    fs::remove(save / "levels" / "L0001.dat");
    Put(save / "levels" / "m.dat", "");
    expected.erase(expected.begin() + 1);
    expected.insert(expected.begin() + 2999, "m.dat");
    EXPECT_EQ(list(&changed), expected);
    EXPECT_NE(changed, first);
}

// A name missing as given is looked up ignoring letter case in the folder's kept listing, the
// one the search lists from: misses in an unchanged folder, and searches of it, read it once. A
// file renamed or added is seen at the next look.
TEST_F(FileBuiltins, NamesMissingAsGivenAndTheSearchShareTheFoldersKeptListing) {
    // There are 200 plain names plus one mixed-case name, so a case-ignoring look-up must search a
    // listing of some size.
    for (int i = 0; i < 200; ++i) Put(save / "levels" / ("l" + std::to_string(i) + ".dat"), "");
    Put(save / "levels/Cave-1.dat", "shared");
    // Folders as a player's are, not changed just now.
    for (const fs::path& folder : {save / "levels", program})
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    const std::string s = save.string();
    // The first look reads each folder: the save area's levels and the program folder (which
    // has no "levels" in any case).
    auto look = [&](int i) {
        // Given the spelling CAVE-1, the look-up finds the stored Cave-1. A name absent in any
        // case, such as new.dat, keeps the spelling it was given.
        EXPECT_EQ(SaveMap("levels/CAVE-1.dat"), s + "/levels/Cave-1.dat");
        EXPECT_EQ(SaveMap("levels/L" + std::to_string(i) + ".dat"), s + "/levels/l" + std::to_string(i) + ".dat");
        EXPECT_EQ(SaveMap("levels/new.dat"), s + "/levels/new.dat");
        // The search reads the same kept listing, matching c* against Cave-1 ignoring case.
        EXPECT_EQ(Call(F_FileFindFirst, {"levels/c*.dat", 0.0}).Text(), "Cave-1.dat");
        Call(F_FileFindClose, {});
    };
    look(0);
    // The count of folder readings after the first look is the baseline. 99 more looks must not
    // raise it.
    const uint64_t readings = Folder_Readings();
    for (int i = 1; i < 100; ++i) look(i);
    EXPECT_EQ(Folder_Readings(), readings) << "an unchanged folder is not read again";

    // The rename and the new file change the folder. Afterwards cave-1 misses and keeps its given
    // spelling, while cave-2 and new.dat resolve to the stored Cave-2 and NEW.dat.
    fs::rename(save / "levels/Cave-1.dat", save / "levels/Cave-2.dat");
    Put(save / "levels/NEW.dat", "");
    EXPECT_EQ(SaveMap("levels/cave-1.dat"), s + "/levels/cave-1.dat");
    EXPECT_EQ(SaveMap("levels/cave-2.dat"), s + "/levels/Cave-2.dat");
    EXPECT_EQ(SaveMap("levels/new.dat"), s + "/levels/NEW.dat");
}

// file_rename puts a file in another's place as the crash-safe writer does: not in the place of
// a file the player cannot write, and the file put there takes the mode of the one it replaces.
// The renames run as an unprivileged user (Unprivileged.h): root writes any file.
TEST_F(FileBuiltins, ARenameReplacesOnlyAFileThePlayerMayWriteAndKeepsItsMode) {
    // Each case is a target name, the mode of a file already there, whether the rename should
    // happen, and the target's mode afterwards. Note that 0640 stays 0640 rather than taking the
    // source's 0604. Only when no file is replaced does the source's 0604 remain.
    const struct {
        const char* target;
        int mode; // of the file in the target's place; -1 for none
        bool renamed;
        int after;
    } cases[] = {{"read-only.ini", 0444, false, 0444}, {"group.ini", 0640, true, 0640}, {"new.ini", -1, true, 0604}};
    // own collects the save folder and each file made, and is handed to Unprivileged_Run with the
    // rename.
    std::vector<fs::path> own = {save};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Put(save / "from.ini", "from");
        fs::permissions(save / "from.ini", fs::perms(0604));
        own.push_back(save / "from.ini");
        if (c.mode >= 0) {
            Put(save / c.target, "old");
            fs::permissions(save / c.target, fs::perms(c.mode));
            own.push_back(save / c.target);
        }
        EXPECT_EQ(Unprivileged_Run(own, [&] { return Call(F_FileRename, {"from.ini", c.target}).Real() == 0 ? 0 : 1; }),
                  0);
        EXPECT_EQ(Read(save / c.target), c.renamed ? "from" : "old");
        EXPECT_EQ(fs::exists(save / "from.ini"), !c.renamed);
        EXPECT_EQ(int(fs::status(save / c.target).permissions() & fs::perms::mask), c.after);
        // In the refused case from.ini still exists. It is removed so the next case starts from a
        // fresh source.
        fs::remove(save / "from.ini");
    }
}

TEST_F(FileBuiltins, FileNamesByTheWindowsRules) {
    struct Case {
        MathBuiltin* f;
        const char* path;
        const char* expected;
    } cases[] = {
        {F_FilenameName, "C:\\a/b\\c.txt", "c.txt"},   {F_FilenameName, "C:\\a\\b/c.txt", "b/c.txt"},
        {F_FilenameName, "c.txt", "c.txt"},            {F_FilenamePath, "C:\\a\\b.txt", "C:\\a"},
        {F_FilenameDir, "C:\\a\\b.txt", "C:\\a"},      {F_FilenamePath, "b.txt", ""},
        {F_FilenameDir, "b.txt", ""},                  {F_FilenamePath, "C:\\a\\\\b.txt", "C:\\a\\"},
        {F_FilenameDir, "C:\\a\\\\b.txt", "C:\\a"},    {F_FilenameExt, "C:\\x.y\\file", ""},
        {F_FilenameExt, "a.tar.gz", ".gz"},            {F_FilenameDrive, "C:\\a", "C:"},
        {F_FilenameDrive, "/home/a", ""},              {F_FilenamePath, "/home/a.txt", "/home"},
    };
    // Only a backslash ends filename_name, so "C:\a\b/c.txt" gives "b/c.txt". filename_path drops
    // one separator, giving "C:\a\" for a doubled one, while filename_dir gives "C:\a". A dot
    // before the last separator is no extension, and only the last dot counts, as ".gz" shows.
    for (const Case& c : cases) EXPECT_EQ(Call(c.f, {c.path}).Text(), c.expected) << c.path;
    struct Change {
        const char *path, *ext, *expected;
    } changes[] = {{"a.bmp", ".png", "a.png"}, {"a", ".png", "a..png"}, {"a.bmp", "png", "apng"},
                   {"C:\\my.dir\\file", ".txt", "C:\\my.txt"}};
    for (const Change& c : changes) EXPECT_EQ(Call(F_FilenameChangeExt, {c.path, c.ext}).Text(), c.expected);
}

TEST_F(FileBuiltins, TheRegistryStoreIgnoresLetterCase) {
    // A real is stored as "2.000000", and any spelling of the key finds it.
    Call(F_RegistryWriteReal, {"Score", 2.0});
    EXPECT_EQ(Call(F_RegistryReadString, {"sCORE"}).Text(), "2.000000");
    EXPECT_EQ(Call(F_RegistryReadReal, {"score"}).Real(), 2);
    EXPECT_EQ(Call(F_RegistryExists, {"SCORE"}).Real(), 1);
    // Overwriting with text under another spelling replaces the same key. Read as a real, "x"
    // gives 0, the same as a missing key.
    Call(F_RegistryWriteString, {"score", "x"});
    EXPECT_EQ(Call(F_RegistryReadReal, {"Score"}).Real(), 0);
    EXPECT_EQ(Call(F_RegistryReadReal, {"missing"}).Real(), 0);
    EXPECT_EQ(Call(F_RegistryReadString, {"missing"}).Text(), "");
    // The _ext forms under key "k" do not see the store's Score.
    EXPECT_EQ(Call(F_RegistryExistsExt, {"k", "Score"}).Real(), 0);
    EXPECT_EQ(Call(F_RegistryReadStringExt, {"k", "Score"}).Text(), "");
}

TEST_F(FileBuiltins, ProgramsRunWithoutAShellAndTheCommandLineIsThisProcesss) {
    // The argument text is split into words; nothing in it is interpreted by a shell.
    EXPECT_EQ(Call(F_ExecuteProgram, {"touch", "\"a;b\" c$(x) d|e", 1.0}).Real(), 0);
    EXPECT_TRUE(fs::exists(work / "a;b"));
    EXPECT_TRUE(fs::exists(work / "c$(x)"));
    EXPECT_TRUE(fs::exists(work / "d|e"));
    EXPECT_EQ(Call(F_ExecuteProgram, {"warpline-no-such-program", "", 1.0}).Real(), -1);
    EXPECT_NE(Trace().find("Cannot execute warpline-no-such-program\n"), std::string::npos);
    // A program given with a folder must lie in the save area or the program folder.
    EXPECT_EQ(Call(F_ExecuteProgram, {"/usr/bin/touch", "x", 1.0}).Real(), -1);

    double count = Call(F_ParameterCount, {}).Real();
    EXPECT_GE(count, 1);
    // Index 0 is this process's own name and is non-empty. Index count is one past the last
    // argument, so it gives "".
    EXPECT_NE(Call(F_ParameterString, {0}).Text(), "");
    EXPECT_EQ(Call(F_ParameterString, {count}).Text(), "");
    ::setenv("WARPLINE_TEST_VALUE", "v=1", 1);
    EXPECT_EQ(Call(F_EnvironmentGetVariable, {"WARPLINE_TEST_VALUE"}).Text(), "v=1");
    ::unsetenv("WARPLINE_TEST_VALUE");
    // An unset variable gives "".
    EXPECT_EQ(Call(F_EnvironmentGetVariable, {"WARPLINE_TEST_VALUE"}).Text(), "");
}

TEST(FileArguments, SplitByTheWindowsRules) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\\"b c\"", {"a\\b c"}},       // 2n backslashes: n, the quote counts
        {"a\\\"b", {"a\"b"}},               // 2n + 1: n and a literal quote
        {"a\\b", {"a\\b"}},                 // backslashes before other bytes stay
        {"\"a\"\"b\"", {"a\"b"}},           // "" inside quotes
        {"x;y $(z)", {"x;y", "$(z)"}},
    };
    // Empty text gives no words, and runs of spaces or tabs separate words. For "a\\\\\"b c\"",
    // two backslashes become one and the quote opens the group "b c".
    for (const Case& c : cases) EXPECT_EQ(File_SplitArguments(c.text), c.words) << c.text;
}
} // namespace
