/*
 * Tests zk::IniFile against real files in a temporary folder. Lookups ignore the case of sections
 * and keys and trim the names, and only the first section of a name and the first line of a key
 * count. Writes rewrite the file in place and keep every other line byte for byte. They end each
 * line with CRLF and store text in Windows-1250. Reading or deleting on a missing file creates
 * nothing, and writes that could not be read back, or that would replace a folder, are refused.
 */
#include "platform/text/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Turns the LF-only literals into the CRLF line ends the writer produces, so file contents can be
// compared byte for byte.
QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Written by hand: odd spacing and case, comments, garbage, a blank line
// with spaces, a second section of the same name, a value in quotes.
const char* const HandWritten = "; Zenkavo settings\n"
                                "  \n"
                                "[Main]\n"
                                "  Login =  jan.kowalski  \n"
                                "Haslo=   \"  sekret \"   \n"
                                ";Port=99\n"
                                "garbage line\n"
                                "Empty=\n"
                                "\tPort\t=\t8080\n"
                                "LOGIN = dup\n"
                                "\n"
                                "[ main ]  ; again\n"
                                "Login=second\n"
                                "Extra=7\n"
                                "[Other]\n"
                                "Flag=0x1F\n"
                                "Single='x'\n"
                                "; trailing comment\n";

class TextIniFile : public ::testing::Test {
protected:
    // Each test gets a fresh empty folder, removed with the fixture.
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/zenkavo.ini"; }
    // Hidden entries are listed too, so a temporary file left over from a rewrite would show up.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST_F(TextIniFile, ReadsAHandWrittenFile)
{
    zk::test::writeAll(path(), crlf(HandWritten));
    const zk::IniFile ini(path());
    EXPECT_EQ(ini.fileName(), path());
    // Names and the value are trimmed, and section and key match whatever their case.
    EXPECT_EQ(ini.readString("MAIN", "login", "x"), "jan.kowalski");
    // Surrounding double quotes are removed, and the spaces inside them are kept.
    EXPECT_EQ(ini.readString("main", "HASLO", "x"), "  sekret ");
    EXPECT_EQ(ini.readString("Other", "single", "x"), "x");
    EXPECT_EQ(ini.readString("main", "Empty", "x"), "");
    EXPECT_EQ(ini.readInteger("main", "port", 0), 8080); // ";Port=99" is a comment
    // An empty value is no number, so the default comes back.
    EXPECT_EQ(ini.readInteger("main", "empty", 5), 5);
    // A 0x prefix reads as hexadecimal: 0x1F is 31.
    EXPECT_EQ(ini.readInteger("other", "flag", 0), 31);
    EXPECT_FALSE(ini.readBool("other", "missing", false));
    EXPECT_TRUE(ini.readBool("other", "flag", false));
    // A line without '=' defines no key.
    EXPECT_EQ(ini.readString("main", "garbage line", "x"), "x");

    // The first occurrence of a key in the first section of a name counts.
    EXPECT_FALSE(ini.valueExists("main", "Extra"));
    EXPECT_TRUE(ini.valueExists("Main", "login"));
    EXPECT_TRUE(ini.sectionExists("OTHER"));
    EXPECT_FALSE(ini.sectionExists("Oth"));
    // Only the first section's keys are listed, each once, in file order and with the file's
    // spelling; the duplicate LOGIN line adds nothing.
    EXPECT_EQ(ini.readSection("main"), QStringList({"Login", "Haslo", "Empty", "Port"}));
    EXPECT_TRUE(ini.readSection("nowhere").isEmpty());
}

TEST_F(TextIniFile, RewritingKeepsEveryOtherLine)
{
    zk::test::writeAll(path(), crlf(HandWritten));
    zk::IniFile ini(path());
    // The old line is replaced whole, losing its spacing, and the duplicate LOGIN line below it
    // stays untouched.
    ASSERT_TRUE(ini.writeString("MAIN", "login", "nowak")); // in place, the file's spelling
    ASSERT_TRUE(ini.writeInteger("main", "Nowy", -3));      // after the section's last key
    ASSERT_TRUE(ini.writeBool("Nowa", "k", true));          // a new section at the end
    // Values are trimmed on write as well, so "  2  " is stored as 2.
    ASSERT_TRUE(ini.writeString("other", "Flag", "  2  "));

    const char* const expected = "; Zenkavo settings\n"
                                 "  \n"
                                 "[Main]\n"
                                 "Login=nowak\n"
                                 "Haslo=   \"  sekret \"   \n"
                                 ";Port=99\n"
                                 "garbage line\n"
                                 "Empty=\n"
                                 "\tPort\t=\t8080\n"
                                 "LOGIN = dup\n"
                                 "Nowy=-3\n"
                                 "\n"
                                 "[ main ]  ; again\n"
                                 "Login=second\n"
                                 "Extra=7\n"
                                 "[Other]\n"
                                 "Flag=2\n"
                                 "Single='x'\n"
                                 "; trailing comment\n"
                                 "[Nowa]\n"
                                 "k=1\n";
    EXPECT_EQ(zk::test::readAll(path()), crlf(expected));
    EXPECT_EQ(ini.readString("main", "login", ""), "nowak");
    EXPECT_EQ(ini.readInteger("MAIN", "nowy", 0), -3);
    // writeBool stored 1, which reads back as true.
    EXPECT_TRUE(ini.readBool("nowa", "K", false));
    EXPECT_EQ(files(), QStringList{"zenkavo.ini"}) << "no temporary file left behind";
}

TEST_F(TextIniFile, DeletesKeysAndSections)
{
    zk::test::writeAll(path(), crlf(HandWritten));
    zk::IniFile ini(path());
    ASSERT_TRUE(ini.deleteKey("main", "PORT"));
    EXPECT_FALSE(ini.valueExists("main", "port"));
    EXPECT_TRUE(ini.readString("main", "port", "").isEmpty());
    ASSERT_TRUE(ini.deleteKey("main", "Login")); // both lines of the key
    EXPECT_FALSE(ini.valueExists("main", "login"));
    // After both deletions, only Haslo and Empty remain in the first section.
    EXPECT_EQ(ini.readSection("main"), QStringList({"Haslo", "Empty"}));
    ASSERT_TRUE(ini.eraseSection("MAIN")); // both sections of that name
    EXPECT_FALSE(ini.sectionExists("main"));
    // Deleting from a section that does not exist still reports success.
    EXPECT_TRUE(ini.deleteKey("gone", "k"));
    // Erasing a section removes its header and every line under it up to the next header,
    // including comments, garbage and blank lines. Lines before the first header stay.
    EXPECT_EQ(zk::test::readAll(path()), crlf("; Zenkavo settings\n"
                                              "  \n"
                                              "[Other]\n"
                                              "Flag=0x1F\n"
                                              "Single='x'\n"
                                              "; trailing comment\n"));
}

TEST_F(TextIniFile, MissingFile)
{
    zk::IniFile ini(path());
    EXPECT_EQ(ini.readString("a", "b", "def"), "def");
    EXPECT_EQ(ini.readInteger("a", "b", 9), 9);
    EXPECT_FALSE(ini.sectionExists("a"));
    EXPECT_TRUE(ini.readSection("a").isEmpty());
    EXPECT_TRUE(ini.deleteKey("a", "b"));
    EXPECT_TRUE(ini.eraseSection("a"));
    EXPECT_TRUE(files().isEmpty()) << "reading or deleting creates no file";

    // This first write creates the file with trimmed names, and the value goes to disk in
    // Windows-1250.
    ASSERT_TRUE(ini.writeString(" Sekcja ", " klucz ", "wartość"));
    EXPECT_EQ(zk::test::readAll(path()), QByteArray("[Sekcja]\r\nklucz=warto\x9C\xE6\r\n"));

    zk::IniFile nowhere(dir.path() + "/no/such/folder/x.ini");
    // The writer makes no folders, so a write below a missing one fails.
    EXPECT_FALSE(nowhere.writeString("a", "b", "c"));
}

TEST_F(TextIniFile, PolishTextIsWindows1250OnDisk)
{
    zk::IniFile ini(path());
    const QString value = QStringLiteral(u"Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
    ASSERT_TRUE(ini.writeString(QStringLiteral(u"Użytkownik"), QStringLiteral(u"Imię"), value));
    // Case folding covers Polish letters: "UŻYTKOWNIK" finds the section written as "Użytkownik".
    EXPECT_EQ(ini.readString(QStringLiteral(u"UŻYTKOWNIK"), QStringLiteral(u"imię"), ""), value);
    const QByteArray bytes = zk::test::readAll(path());
    EXPECT_TRUE(bytes.contains("[U\xBFytkownik]\r\nImi\xEA=Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 "
                               "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\r\n"))
        << bytes.toHex().toStdString();
}

TEST_F(TextIniFile, LfOnlyFileWithoutFinalLineEnd)
{
    // LF line ends and a last line without any end are read as well.
    zk::test::writeAll(path(), "[a]\nx=1\n[b]\ny=2");
    zk::IniFile ini(path());
    EXPECT_EQ(ini.readString("b", "y", ""), "2");
    ASSERT_TRUE(ini.writeString("a", "z", "3"));
    // A rewrite turns every line end into CRLF and ends the last line too.
    EXPECT_EQ(zk::test::readAll(path()), QByteArray("[a]\r\nx=1\r\nz=3\r\n[b]\r\ny=2\r\n"));
}

TEST_F(TextIniFile, RefusesWritesThatCouldNotBeReadBack)
{
    zk::test::writeAll(path(), crlf("[s]\nk=1\n"));
    zk::IniFile ini(path());
    // Each refused name contains '=' or a line break, is empty, starts a key with ';' or '[', or
    // puts ']' in a section. None of these writes changes the file, as the check below confirms.
    EXPECT_FALSE(ini.writeString("s", "a=b", "v"));
    EXPECT_FALSE(ini.writeString("s", "", "v"));
    EXPECT_FALSE(ini.writeString("s", ";k", "v"));
    EXPECT_FALSE(ini.writeString("s", "[k", "v"));
    EXPECT_FALSE(ini.writeString("s]", "k", "v"));
    EXPECT_FALSE(ini.writeString("", "k", "v"));
    EXPECT_FALSE(ini.writeString("s", "k\nx", "v"));
    EXPECT_EQ(zk::test::readAll(path()), crlf("[s]\nk=1\n"));

    // A value's line breaks cannot inject lines.
    ASSERT_TRUE(ini.writeString("s", "k", "one\r\n[evil]\nx=1"));
    // CRLF and a lone LF each become a single space, so the value stays on one line.
    EXPECT_EQ(ini.readString("s", "k", ""), "one [evil] x=1");
    EXPECT_FALSE(ini.sectionExists("evil"));
}

TEST_F(TextIniFile, AFolderInPlaceOfTheFileIsNeverReplaced)
{
    // mkpath puts a folder where the ini file would be.
    QDir().mkpath(path());
    zk::IniFile ini(path());
    EXPECT_EQ(ini.readString("a", "b", "def"), "def");
    // The write fails rather than replace the folder.
    EXPECT_FALSE(ini.writeString("a", "b", "c"));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}
